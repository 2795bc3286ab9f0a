#pragma once

// The module manager: the module plug-ins in the order they were loaded,
// and which of them is active with which personality. A personality is a
// variant of a module with an id and display name of its own (the resize
// module's restore personality, for one).
//
// This is the part of the manager the rest of the program asks about; the
// loading, hosting and activation of module bundles build on it. Used on
// the GUI thread only; no lock.

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>

#include <functional>
#include <string>

class ELPluginMgr
{
public:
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
        // The extension (no dot) of the module's own document files; empty
        // when it has none.
        QString documentExtension;
        // The buttons that switch to the module, one per personality that
        // has one plus the module's own. The module toolbar owns the
        // widgets; an entry whose button is gone holds null.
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
            // Ends the module's work with a finish result.
            std::function<void(int result)> finish;
        } actions;
    };

    // Results a module finishes with.
    enum FinishResult : int { kFinishCancel = 1, kFinishDone = 2 };
    // Menu items the main window asks modules about.
    enum MenuItem : int { kMenuItemSyncAll = 16 };

    // The one manager, made on first use.
    static ELPluginMgr *sharedInstance();

    // The start-up of the manager, in this order; each returns 0 or the code
    // that ends start-up. The built-in modules register themselves with
    // addPlugin as their areas come in; these steps keep the order and
    // remember that the manager has started.
    int initialize();
    int createBuiltInPlugins();
    int startupPlugins();
    bool isStarted() const { return mStarted; }

    // Appends a loaded module; a module with an id already known replaces
    // that entry in place.
    void addPlugin(const PluginInfo &info);
    // Forgets every module and the active one.
    void clear();
    const QList<PluginInfo> &plugins() const { return mPlugins; }
    bool hasPlugin(const std::string &id) const;
    // The first module, in load order, whose own id is the id or that has a
    // personality of that (non-empty) id; null when none has. Valid until
    // the list of modules changes.
    const PluginInfo *pluginWithID(const std::string &id) const;
    // The document extension of every loaded module that has one, lower
    // case, in load order.
    QStringList pluginDocumentExtensions() const;

    // Makes the module of that id active with the personality (empty: its
    // own). 0, or 1006 when no module has that id (nothing changes).
    int activatePlugin(const std::string &id, const std::string &personalityID = std::string());
    void deactivatePlugin();

    // The footer's requests to the active module; each does nothing (or
    // answers false) without an active module or when the module does not
    // offer it.
    void resetAll();
    void syncAllPhotoSettings();
    bool menuItemEnabled(int menuItem) const;
    void finishPlugin(int result);

    // The active module's id; empty when none is active.
    std::string activePluginID() const { return mActivePluginID; }
    // The personality the active module runs; empty without a module.
    std::string activePersonalityID() const { return mActivePersonalityID; }

    // Goes through the modules in load order; the first whose own id is the
    // id gives its display name, the first with a personality of that
    // (non-empty) id gives the personality's. "???" when nothing matches.
    QString displayNameForID(const std::string &id) const;

private:
    ELPluginMgr() = default;

    QList<PluginInfo> mPlugins;
    std::string mActivePluginID;
    std::string mActivePersonalityID;
    bool mInitialized = false;
    bool mStarted = false;
};
