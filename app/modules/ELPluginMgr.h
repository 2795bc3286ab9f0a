#pragma once

// The module manager: builds the modules the host configuration allows and
// the module bundles found in the plug-ins folder, starts them against the
// main window's host interface, places their module buttons, keeps the
// buttons' enabled state, switches the active module and answers questions
// about it. Each module is an ELPlugin wrapping the module's plug-in
// interface. One manager for the program, made on first use and never
// destroyed; GUI thread only, no lock.

#include "platform/tyl/ELPluginDeactivateInfo.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>

#include <functional>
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

    static ELPluginMgr *sharedInstance();
    ~ELPluginMgr() override;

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
    // id (nothing changes), 1007 when the active module stays, or the
    // failure of the module's activation (it is active all the same).
    int activatePlugin(const std::string &id, const std::string &personalityID = std::string());
    // Switches with a request (see ELPluginSwitchInfo): its photos that are
    // not files are dropped with a warning; the module being left is asked
    // and deactivated, then the target (none: no module stays active) is
    // activated. 0 once the switch was carried out or tried (a module that
    // refuses to be left, or fails to activate, included); 1059 when none
    // of the request's photos is a file, and nothing is switched.
    int switchToPlugin(ELPluginSwitchInfo &request);
    // Switches to the module named by the setting HostPluginID2026. 0.
    int switchToStartModule();
    // Opens one photo, alone, in the edit module (the resize module in the
    // resize product) with the personality (empty: the product's default).
    // The photo is found in the catalog first: 1036 without a catalog,
    // 1026 without a location or catalog item, or the catalog's failure.
    // 0 once the switch was requested.
    int openPhotoInModule(ZNPhotoLocation *location, const std::string &personalityID, bool saveIntermediateFiles);
    // Adds to the request the photos the active module hands to its target,
    // and where the target returns to. 0 or the module's failure.
    int collectSwitchPhotos(ELPluginSwitchInfo &request);

    // Deactivates the active module, telling it the next module's id. The
    // module's code is returned; 1007 in the noise-reduction product keeps
    // the module active.
    int deactivatePlugin(const std::string &nextPluginID, ELPluginDeactivateInfo &info);
    // Deactivates the active module with action Done and no next module.
    void deactivatePlugin();

    // The footer's requests to the active module; each does nothing (or
    // answers false) without an active module.
    void resetAll();
    void syncAllPhotoSettings();
    bool menuItemEnabled(int menuItem) const;
    // Ends the work of the active module with the result (Done or
    // Cancel): the module is deactivated with that action and the module
    // the run returns to (the start module unless the run named another)
    // becomes active; without one no module stays active.
    void finishPlugin(int result);

    ELPlugin *activePlugin() const { return mActivePlugin; }
    std::string activePluginID() const;
    std::string activePersonalityID() const { return mActivePersonalityID; }
    std::string previousPluginID() const;
    bool activePluginHasDocument() const;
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
    void appendPlugin(ELPlugin *plugin);
    void addModuleButton(QAbstractButton *button, const std::string &pluginID, const std::string &personalityID);
    void addUtilityModuleButton(QAbstractButton *button, const std::string &pluginID,
                                const std::string &personalityID, int index);
    void mapButton(QAbstractButton *button, const std::string &pluginID, const std::string &personalityID);
    void checkActiveModuleButton();
    void prepareRunInfo(ELPluginSwitchInfo &request);
    int performSwitch(ELPluginSwitchInfo &request, int action, int exitMode, bool activate);
    void completeSwitch(ELPluginSwitchInfo &request);
    int switchPersonality(ELPluginSwitchInfo &request);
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
};
