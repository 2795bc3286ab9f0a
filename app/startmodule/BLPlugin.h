#pragma once

// The start module as the module manager sees it: the module plug-in
// object of the single-purpose editions. At startup it makes the start
// page and registers it with the host; while active it puts its File and
// Help menus into the main window's menu bar.

#include "platform/tyl/TYLPluginBase.h"

#include <QtCore/QPointer>

class QMenu;

class BLPlugin : public TYLPluginBase
{
    Q_OBJECT
public:
    explicit BLPlugin(QObject *parent = nullptr);
    ~BLPlugin() override;

    int describe(TYLPluginInfo &info) override;
    int startup(TYLHost *host, TYLSettings *settings) override;
    int shutdown() override;
    int activate(TYLRunInfo &runInfo) override;
    int deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info) override;

    // Made on the first activation, kept for the next ones.
    QMenu *fileMenu() const;
    QMenu *helpMenu() const;

public slots:
    void openSlot();
    void exitSlot();

private:
    void buildFileMenu();
    void buildHelpMenu();

    QPointer<QMenu> mFileMenu;
    QPointer<QMenu> mHelpMenu;
};
