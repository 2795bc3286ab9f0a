#pragma once

// The styles of one tool or pane, kept as presets of a style category of
// the settings service: the style menu (the styles, then the update, save
// and delete commands), the save, update and delete interactions, and
// whether the client's settings still match its current style. A client
// embeds one manager and calls setup once; the manager never interprets
// style data itself. GUI thread only.

#include "platform/qtcore/services/IZNStylesMgr.h"
#include "presets/styles/ZNStyleEntry.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <string>

class ZNNDService;

class ZNStylesMgr : public QObject, public IZNStylesMgr
{
    Q_OBJECT

public:
    // Action data of the three menu commands.
    static const char *const kUpdateStyleCommand;
    static const char *const kSaveStyleCommand;
    static const char *const kDeleteStyleCommand;

    ZNStylesMgr();
    ~ZNStylesMgr() override;

    // 1005 (logged) for an empty category id or name; the manager then
    // keeps no service.
    int setup(IZNStyleMgrDelegate *delegate, const ZNStyleMgrSetupInfo &info) override;
    // Rebuilds the menu: user styles, a separator, built-in styles, a
    // separator, then the commands the set-up asked for.
    int fillStyleMenu(QMenu *menu) override;
    void setParentWidget(QWidget *parent) override { mParentWidget = parent; }
    bool isSaveStyleCommand(const QString &command) const override;
    bool isDeleteStyleCommand(const QString &command) const override;
    bool isUpdateStyleCommand(const QString &command) const override;
    int doSaveStyle() override;
    int doDeleteStyle() override;
    // 0 and nothing happens when the client has no current style.
    int doUpdateStyle() override;
    int saveStyle(ZNNDPresetWrapper *preset, bool flag) override;
    void refreshStyleState() override;
    ZNNDPresetWrapper *styleCopy(const QString &uuid) override;
    ZNNDPresetWrapper *createStyle(const QString &name, CFDataRef data) override;
    // 1006 (logged) for an empty name or uuid or no data.
    int createFactoryStyle(const QString &name, const QString &uuid, CFDataRef data,
                           ZNNDPresetWrapper *&preset) override;
    bool hasStyleNamed(const QString &name) override;

    // The styles of the category, built-in ones first, each group in
    // natural order of the names, ignoring case. 0 or the service's error.
    virtual int collectStyles(QList<ZNStyleEntry> &styles);
    // Puts the entry at its sorted place: before the first entry that is
    // not less than it.
    static void insertSorted(QList<ZNStyleEntry> &styles, const ZNStyleEntry &entry);

    bool isModified() const { return mModified; }
    bool hasService() const { return mService != nullptr; }
    QString categoryID() const { return mCategoryID; }

signals:
    void valueChanging(QString inUUID);
    void valueChanged(QString inUUID);

private:
    QWidget *mParentWidget = nullptr;
    QString mCategoryID;
    QString mCategoryName;
    std::string mPluginID;
    bool mShowUpdate = true;
    bool mShowSave = true;
    bool mShowDelete = true;
    ZNNDService *mService = nullptr;
    bool mModified = false;
    IZNStyleMgrDelegate *mDelegate = nullptr;
};
