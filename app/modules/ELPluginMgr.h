#pragma once

// The module manager: builds the modules the host configuration allows and
// the module bundles found in the plug-ins folder, starts them against the
// main window's host interface, places their module buttons, keeps the
// buttons' enabled state, switches the active module and answers questions
// about it. Each module is an ELPlugin wrapping the module's plug-in
// interface. One manager for the program, made on first use and never
// destroyed; GUI thread only, no lock.

#include "app/modules/ELPluginFinishTexts.h"
#include "platform/tyl/ELPluginDeactivateInfo.h"
#include "platform/tyl/TYLDocumentInfo.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>
#include <string>

class ELPlugin;
class ELPluginSwitchInfo;
class ZNPhotoLocation;
class ZNQtPath;
class QButtonGroup;
class QSignalMapper;
class TYLHost;
class TYLPluginInterface;
class VemoToolbar;
class ZNExploreKey;
class ZNExploreService;

class ELPluginMgr : public QObject
{
    Q_OBJECT
public:
    // A module given as a plain description instead of a module object (for
    // modules whose object has not come yet, and for tests). addPlugin wraps
    // it in a module that describes itself from the record and runs its
    // actions.
    struct Personality
    {
        std::string id;
        QString displayName;
    };
    struct PluginInfo
    {
        std::string id;
        QString displayName;
        QList<Personality> personalities;
        // The extension (no dot) of the module's preset files; empty when it
        // has none.
        QString documentExtension;
        // Buttons made elsewhere that switch to the module.
        struct ModuleButton
        {
            QPointer<QAbstractButton> button;
            std::string pluginID;
            std::string personalityID;
        };
        QList<ModuleButton> moduleButtons;

        // What the module does for the main window's footer buttons and
        // menus; an empty one means the module does not offer it.
        struct Actions
        {
            std::function<void()> resetAll;
            std::function<void()> syncAllPhotoSettings;
            // Whether the module's menu item (an ELPluginMgr::MenuItem) is
            // enabled.
            std::function<bool(int menuItem)> menuItemEnabled;
            // Told the action (a FinishResult) of every deactivation.
            std::function<void(int result)> finish;
        } actions;
    };

    // Results a module finishes with: the deactivation's action.
    enum FinishResult : int { kFinishCancel = ELPluginDeactivateInfo::kActionCancel,
                              kFinishDone = ELPluginDeactivateInfo::kActionDone };
    // Menu items the main window asks modules about.
    enum MenuItem : int { kMenuItemSyncAll = 16 };
    // Exit modes of a deactivation.
    enum ExitMode : int { kExitNone = 0, kExitFinish = 1, kExitQuit = 3, kExitShutdown = 4 };

    // What a switch needs of the main window beyond the host interface: its
    // module pages, the footer's finish and photo-command buttons, the
    // widgets that need a document, the filmstrip and the shortcuts. The
    // main window fills it in at start-up; an unset entry does nothing (or
    // answers "not closing", "no page known", "filmstrip expanded").
    struct ModuleWindow
    {
        std::function<bool()> isClosing;
        // The TYLPluginEnvironment whose page shows; -1 when unknown.
        std::function<int()> currentEnvironment;
        std::function<void(int environment)> showEnvironmentPage;
        std::function<void(bool)> setResetAllButtonVisible;
        std::function<void(bool)> setSyncAllButtonVisible;
        // The Cancel button's tool tip, then the Done button's.
        std::function<void(const QString &closeToolTip, const QString &saveToolTip)> setCloseSaveToolTips;
        std::function<void(bool)> setCloseSaveButtonsVisible;
        std::function<void()> updateModuleButtonsEnabled;
        std::function<void(bool)> setRightBumperShown;
        // Drops shortcuts the module being left registered but did not
        // unregister.
        std::function<void()> verifyUnregisteredAboutToTriggerShortcuts;
        std::function<void(bool)> setFilmstripExpanded;
    };

    // Ending an editing run with Done or Cancel (finishEditing).
    struct FinishEditingRequest
    {
        // kFinishCancel or kFinishDone.
        int action = ELPluginDeactivateInfo::kActionDone;
        // Passed on to the deactivation; kExitQuit activates no module.
        int exitMode = 1;
        // Confirm a Cancel when the module asks for that.
        bool ask = true;
    };
    struct FinishEditingOutcome
    {
        int code = 0;
        // Another module (or none) is active afterwards.
        bool changed = false;
        // The user chose not to cancel.
        bool keptEditing = false;
    };

    static ELPluginMgr *sharedInstance();
    ~ELPluginMgr() override;

    // Kept until clear(); a window given before startupPlugins stays when
    // start-up runs again.
    void setModuleWindow(ModuleWindow window) { mWindow = std::move(window); }

    // Start-up, in this order; each returns 0 or the code that ends it.
    // Takes the catalog service.
    int initialize();
    // The modules the host configuration allows, in their fixed order, then
    // the module bundles of the plug-ins folder when the configuration
    // allows plug-ins; nothing when modules are already listed. 0.
    int createBuiltInPlugins();
    // Starts every module against the host and places the buttons of those
    // that started in the module toolbar (or the host's utility well, as
    // the product says). Either may be null: the modules then start without
    // a host, and the buttons stay unplaced. Running it again once modules
    // were started starts a fresh set of them. Returns the first failure
    // other than a cancel (1007), else 0.
    int startupPlugins(TYLHost *host = nullptr, VemoToolbar *moduleToolbar = nullptr);
    bool isStarted() const { return mStarted; }

    // The folder module bundles are loaded from: the product's user support
    // folder "Plugins".
    static QString pluginsFolder();
    // Loads every "*.tylplugin" file of the folder, in name order, and
    // appends the ones that load; a refused bundle is logged with its
    // reason. Returns how many were added.
    int loadPluginBundles(const QString &folder);

    // Appends a module object and completes it as a built-in module; an
    // owned one is deleted with its wrapper, a shared one outlives it.
    // Returns its wrapper.
    ELPlugin *addBuiltInPlugin(TYLPluginInterface *module, bool owned = true);
    // Appends a described module; one whose id is already known replaces
    // that module in place.
    void addPlugin(const PluginInfo &info);
    // Forgets every module (the active one is deactivated first) and the
    // host; start-up may then run again. The shared browse module stays.
    void clear();
    const QList<ELPlugin *> &plugins() const { return mPlugins; }
    // The modules that started and have a module button, by display name.
    const QList<ELPlugin *> &startedPlugins() const { return mStartedPlugins; }
    bool hasPlugin(const std::string &id) const;
    // The first module, in list order, whose own id is the id or that has a
    // personality of that (non-empty) id; null when none has.
    ELPlugin *pluginWithID(const std::string &id) const;
    // The preset extension of every module that has one, lower case, in
    // module order.
    QStringList pluginPresetExtensions() const;
    QStringList pluginDocumentExtensions() const { return pluginPresetExtensions(); }

    // Makes the module of that id (or of that personality id) active with
    // the personality (empty: the one named by the id, else the one it ran
    // last). The active module is asked and deactivated first; the same
    // module only changes personality. 0, or 1006 when no module has that
    // id or the module failed to start (nothing changes, logged), 1007 when
    // the active module stays, or the failure of the module's activation
    // (it is active all the same).
    int activatePlugin(const std::string &id, const std::string &personalityID = std::string());
    // Switches with a request (see ELPluginSwitchInfo): its photos that are
    // not files are dropped with a warning; the module being left is asked
    // and deactivated, then the target is activated. A request that names
    // no module (empty id) leaves no module active. 0 once the switch was
    // carried out or tried (a module that refuses to be left, or fails to
    // activate, included); 1006 when the id names no module or a module
    // that failed to start, and 1059 when none of the request's photos is a
    // file: nothing is switched then.
    int switchToPlugin(ELPluginSwitchInfo &request);
    // Switches to the module named by the setting HostPluginID2026. 0.
    int switchToStartModule();
    // Opens one photo, alone, in the edit module (the resize module in the
    // resize product) with the personality (empty: the product's default).
    // The photo is found in the catalog first: 1036 without a catalog,
    // 1026 without a location or catalog item, or the catalog's failure.
    // 0 once the switch was requested.
    int openPhotoInModule(ZNPhotoLocation *location, const std::string &personalityID, bool saveIntermediateFiles);
    // Opens a catalog key (an invalid one: no photo) in the active module in
    // place of its document. 0 and nothing without an active module or
    // when the module takes no photos; else as the next.
    int openPhotoInActivePlugin(const ZNExploreKey &key);
    // Closes the active module's document and opens the location there:
    // 1003 without an active module, 1025 when it has a document it cannot
    // replace, else the module's code.
    int openPhotoLocationInActivePlugin(ZNPhotoLocation *location);
    // Adds to the request the photos the active module hands to its target,
    // and where the target returns to. 0 or the module's failure.
    int collectSwitchPhotos(ELPluginSwitchInfo &request);
    // The target's preset, photos and first flag, before the module being
    // left is asked; 0, or the failure that stops the switch.
    int prepareRunInfo(ELPluginSwitchInfo &request, ELPlugin *target);
    // Asks, deactivates and (with activate) activates request.mPlugin; the
    // action (0: Done) and exit mode go to the deactivation. The code of
    // preparing the target's run information.
    int performSwitch(ELPluginSwitchInfo &request, int action, int exitMode, bool activate);
    // The Done and Cancel texts of the active module for the request; the
    // active run remembers the module it returns to, and its run
    // information is filled from the request.
    ELPluginFinishTexts prepareFinishTexts(ELPluginSwitchInfo &request);
    // The texts of the last activation.
    const ELPluginFinishTexts &finishTexts() const { return mFinishTexts; }

    // Deactivates the active module, telling it the next module's id. The
    // module's code is returned; 1007 in the noise-reduction product keeps
    // the module's run as it was.
    int deactivatePlugin(const std::string &nextPluginID, ELPluginDeactivateInfo &info);
    // Deactivates the active module with action Done and no next module.
    void deactivatePlugin();

    // Ends the active module's editing run: asks before a Cancel when asked
    // to and the module wants it, deactivates it with the action and makes
    // the module the run returns to active (none for exit mode kExitQuit,
    // during a host catalog's session, or when the run returns nowhere).
    FinishEditingOutcome finishEditing(const FinishEditingRequest &request);
    // Exit mode 1, asking on.
    FinishEditingOutcome finishEditing(int action);
    // The footer's Done and Cancel: finishEditing(result).
    void finishPlugin(int result);

    // The footer's requests to the active module; each does nothing (or
    // answers false) without an active module.
    void resetAll();
    void syncAllPhotoSettings();
    bool menuItemEnabled(int menuItem) const;

    ELPlugin *activePlugin() const { return mActivePlugin; }
    std::string activePluginID() const;
    std::string activePersonalityID() const { return mActivePersonalityID; }
    std::string previousPluginID() const;
    bool activePluginHasDocument() const;
    std::optional<TYLDocumentInfo> currentDocumentInfo() const;
    // The flag last given with the module view mode to the host.
    bool viewModeFlag() const { return mViewModeFlag; }
    // Some module, active or not, has a document open.
    bool anyModuleHasDocument() const;
    // The active or the next module edits a single photo.
    bool isEditingSingleImage() const;
    // The active module's editing must be finished before photos are opened
    // elsewhere.
    bool activePluginIsModal() const;
    // Hands each module the preset files whose suffix is its (lower-case)
    // preset extension.
    void importPresetFiles(const QList<ZNQtPath> &paths);
    bool hasActiveDocument() const { return activePluginHasDocument(); }

    // The display name of the module with that id, or of the first
    // personality with it, searched as pluginWithID does; "???" when nothing
    // matches.
    QString displayNameForID(const std::string &id) const;

    // Recomputes every module button's enabled state (see
    // ELModuleButtonRules).
    void updateModuleButtons(bool enable, int allowPersonalities);
    bool moduleSwitchAllowed() const { return mModuleSwitchAllowed; }
    QButtonGroup *moduleButtonGroup() const { return mButtonGroup; }
    // The browse module's first module button, or null.
    QAbstractButton *browseModuleButton() const;

    void setShortcutsBlocked(bool blocked) { mShortcutsBlocked = blocked; }
    bool shortcutsBlocked() const { return mShortcutsBlocked; }

    // Quitting: every module prepares, then the active one is deactivated
    // and the modules that ask for it are shut down.
    void prepareForApplicationQuit();
    void shutdownPlugins();

signals:
    void pluginDeactivated(ELPluginDeactivateInfo inInfo);
    void pluginAboutToSwitch(ELPlugin *inPlugin);
    void pluginSwitched(ELPlugin *inPlugin);
    // After every update of the module buttons; the main window updates its
    // right-bottom utility well.
    void moduleButtonsUpdated();

public slots:
    // A module button's key (its personality id, else its plug-in id), or
    // any module or personality id.
    void switchToPluginSlot(const QString &inPluginOrPersonalityID);

private:
    struct ActiveContext
    {
        ELPlugin *plugin = nullptr;
        std::string returnPluginID;
        bool editSingleImage = false;
        bool saveIntermediateFiles = false;

        void set(ELPlugin *inPlugin)
        {
            *this = ActiveContext();
            plugin = inPlugin;
        }
        void clear() { *this = ActiveContext(); }
        // Copies both flags, then clears only the other's single-image flag.
        void takeFlags(ActiveContext &other)
        {
            editSingleImage = other.editSingleImage;
            saveIntermediateFiles = other.saveIntermediateFiles;
            other.editSingleImage = false;
        }
    };

    ELPluginMgr();
    static void logFailure(int code, const char *file, int line);
    void appendPlugin(ELPlugin *plugin);
    void addModuleButton(QAbstractButton *button, const std::string &pluginID, const std::string &personalityID);
    void addUtilityModuleButton(QAbstractButton *button, const std::string &pluginID,
                                const std::string &personalityID, int index);
    void mapButton(QAbstractButton *button, const std::string &pluginID, const std::string &personalityID);
    void checkActiveModuleButton();
    void completeSwitch(ELPluginSwitchInfo &request);
    void activateCurrentPlugin(ELPluginSwitchInfo &request);
    // The rest of the active run's information, from the request and the
    // finish texts.
    void fillActiveRunInfo(ELPluginSwitchInfo &request, const ELPluginFinishTexts &texts);
    void updateModuleViewMode(ELPluginSwitchInfo &request);
    int switchPersonality(ELPluginSwitchInfo &request);
    bool windowIsClosing() const { return mWindow.isClosing && mWindow.isClosing(); }
    // The module named by the setting HostPluginID2026.
    static std::string startModuleID();

    QList<ELPlugin *> mPlugins;
    QSignalMapper *mSignalMapper = nullptr;
    // Button key -> (plug-in id, personality id).
    QHash<QString, std::pair<std::string, std::string>> mPersonalities;
    QButtonGroup *mButtonGroup = nullptr;
    ELPlugin *mActivePlugin = nullptr;
    std::string mActivePersonalityID;
    ELPlugin *mPreviousPlugin = nullptr;
    TYLHost *mHost = nullptr;
    QPointer<VemoToolbar> mModuleToolbar;
    bool mModuleSwitchAllowed = false;
    QList<ELPlugin *> mStartedPlugins;
    ActiveContext mActiveContext;
    ActiveContext mPendingContext;
    bool mShortcutsBlocked = false;
    bool mInitialized = false;
    bool mStarted = false;
    // What the module activated (or switched personality) by the last
    // switch answered.
    int mLastActivationCode = 0;
    ZNExploreService *mCatalog = nullptr;
    ModuleWindow mWindow;
    ELPluginFinishTexts mFinishTexts;
    bool mViewModeFlag = false;
};
