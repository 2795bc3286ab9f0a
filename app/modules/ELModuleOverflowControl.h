#pragma once

// The drop-down menu of the "More" button beside the module buttons: the
// personas of the edit and resize modules, the multi-image merges, export,
// print and, in the editions that share, a Share submenu.
//
// Persona entries click the matching module button; they exist only for
// the module buttons there are when the control is made. The other entries
// are numbered commands handed to the active module's overflow context,
// which also decides, each time the menu opens, which entries are shown and
// enabled. Without a context every entry is hidden and so is the button.
// GUI thread only.

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <string>

class ITYLModuleOverflowContext;
class QAction;
class QMenu;
class QToolButton;

class ELModuleOverflowControl : public QObject
{
    Q_OBJECT
public:
    // The command ids; each entry's action carries its id as its data.
    enum Command : int {
        kCommandDevelop = 0,
        kCommandLocalAdjustments = 1,
        kCommandReplaceSky = 2,
        kCommandPortrait = 3,
        kCommandEffects = 4,
        kCommandMergeToLayers = 5,
        kCommandMergeToHDR = 6,
        kCommandMergeToPanorama = 7,
        kCommandMergeToFocusStack = 8,
        kCommandMergeToTimeLapse = 9,
        kCommandResize = 10,
        kCommandRestore = 11,
        kCommandExport = 12,
        kCommandPrint = 13
    };

    // Builds the menu and sets it on the button; the menu goes when the
    // control or the button goes.
    explicit ELModuleOverflowControl(QToolButton *button, QObject *parent = nullptr);
    ~ELModuleOverflowControl() override;

    // The context is not owned; null hides everything. Validates at once.
    void setContext(ITYLModuleOverflowContext *context);
    ITYLModuleOverflowContext *context() const { return mContext; }

    QMenu *menu() const;
    // Null in editions without sharing.
    QMenu *shareMenu() const { return mShareMenu; }
    void setShareEnabled(bool enabled);
    // The entry of a command; null when this edition has none.
    QAction *commandAction(int commandID) const { return mCommands.value(commandID); }

public slots:
    void onValidateModuleOverflowMenu();
    void onActionTriggered();

private:
    void addModuleCommand(QMenu *menu, const QString &text, int commandID, const char *pluginID,
                          const char *personalityID);
    void addCommand(QMenu *menu, const QString &text, int commandID);
    // Clicks the module button of that module and personality; empty when
    // there is no such button.
    std::function<void()> getModuleCommand(const std::string &pluginID, const std::string &personalityID) const;
    void setButtonVisible(bool visible);

    QPointer<QMenu> mMenu;
    QMenu *mShareMenu = nullptr;
    QPointer<QToolButton> mButton;
    QMap<int, QAction *> mCommands;
    QAction *mPersonaSeparator = nullptr;
    QAction *mMergeSeparator = nullptr;
    QAction *mResizeSeparator = nullptr;
    ITYLModuleOverflowContext *mContext = nullptr;
};
