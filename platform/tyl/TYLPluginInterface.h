#pragma once

// The module plug-in interface: everything the module manager asks of a
// module. Built-in modules implement it through TYLPluginBase; a module
// bundle (a shared library with the ".tylplugin" suffix) exports two C
// functions, GetAPIVersion returning kTYLPluginAPIVersion and
// CreateInstance returning a new module, and is loaded only when the
// version matches. The interface is header-only so that a bundle needs
// nothing of the program but its headers.
//
// Result codes: 0 success, 1007 cancelled by the user, other codes errors.

#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/tyl/TYLDocumentInfo.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <optional>
#include <string>
#include <vector>

class ELPluginDeactivateInfo;
class ELPluginSwitchInfo;
class TYLDocContextMap;
class TYLHost;
class TYLPluginInfo;
class TYLRunInfo;
class TYLSettings;
class ZNPhotoLocation;

// The only interface version the program loads bundles of.
inline constexpr int kTYLPluginAPIVersion = 326;
inline constexpr char kTYLPluginBundleSuffix[] = "tylplugin";
inline constexpr char kTYLCreateInstanceSymbol[] = "CreateInstance";
inline constexpr char kTYLGetAPIVersionSymbol[] = "GetAPIVersion";

class TYLPluginInterface;
extern "C" {
typedef TYLPluginInterface *(*TYLCreateInstanceFunction)();
typedef int (*TYLGetAPIVersionFunction)();
}

// Declares a bundle's entry points: TYL_PLUGIN_ENTRY TYLPluginInterface
// *CreateInstance() { ... }
#define TYL_PLUGIN_ENTRY extern "C" Q_DECL_EXPORT

class TYLPluginInterface
{
public:
    virtual ~TYLPluginInterface() = default;

    // Fills the information the module describes itself with.
    virtual int describe(TYLPluginInfo &info) = 0;
    // Once, before the first activation. The host outlives the module; the
    // settings store (may be null) belongs to the caller.
    virtual int startup(TYLHost *host, TYLSettings *settings) = 0;
    // Once, before the application quits, for modules that ask for it.
    virtual int shutdown() { return 0; }
    // Before the main window closes.
    virtual void prepareForApplicationQuit() {}

    virtual int activate(TYLRunInfo &runInfo) = 0;
    // Whether the module may be left now; the module may fill the info.
    virtual bool shouldDeactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info)
    {
        Q_UNUSED(runInfo);
        Q_UNUSED(info);
        return true;
    }
    // The form the module manager asks with: the module also sees the switch
    // request and may change it (another target, with the request's
    // mRetarget set, or other photos). A module that has nothing to change
    // overrides the form above.
    virtual bool shouldDeactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info, ELPluginSwitchInfo &request)
    {
        Q_UNUSED(request);
        return shouldDeactivate(runInfo, info);
    }
    // 1007 keeps the module active when the edition allows it.
    virtual int deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info) = 0;

    // Whether the active module can change to another of its personalities
    // without being deactivated.
    virtual int canSwitchPersonality(const std::string &personalityID, bool &allowed)
    {
        Q_UNUSED(personalityID);
        allowed = true;
        return 0;
    }
    // Shows the personality named by the run information.
    virtual int switchPersonality(TYLRunInfo &runInfo)
    {
        Q_UNUSED(runInfo);
        return 0;
    }

    // The catalog keys the module hands over when the user switches modules.
    virtual int filesToOpenOnSwitch(QList<ZNExploreKey> &keys)
    {
        keys.clear();
        return 0;
    }
    // The same with the document contexts of those keys: contexts is set to
    // a new map that the caller releases, or to null.
    virtual int filesToOpenOnSwitch(QList<ZNExploreKey> &keys, TYLDocContextMap *&contexts)
    {
        contexts = nullptr;
        return filesToOpenOnSwitch(keys);
    }
    // The open document; no value while none is open.
    virtual std::optional<TYLDocumentInfo> currentDocumentInfo() { return std::nullopt; }
    // Saves the open document before it is replaced.
    virtual int save() { return 0; }
    // While active: closes the open document (exitMode as in
    // ELPluginDeactivateInfo) and opens another photo in its place. 1059
    // from closeDoc2 means there was nothing to close.
    virtual int closeDoc2(TYLRunInfo &runInfo, int exitMode)
    {
        Q_UNUSED(runInfo);
        Q_UNUSED(exitMode);
        return 0;
    }
    virtual int openDoc2(ZNPhotoLocation *location, TYLRunInfo &runInfo)
    {
        Q_UNUSED(location);
        Q_UNUSED(runInfo);
        return 0;
    }

    // Preset files whose suffix is the module's preset extension.
    virtual void importPresets(const QStringList &paths) { Q_UNUSED(paths); }
    // The footer's requests.
    virtual void resetAll() {}
    virtual void syncAllPhotoSettings() {}
    // Whether a menu item of the main window is enabled for this module.
    virtual bool menuItemEnabledState(int menuItem)
    {
        Q_UNUSED(menuItem);
        return false;
    }
    // Turns the photos of the keys a quarter to the right (clockwise) or
    // left; what that means for each photo is the module's business. 1025
    // for a module that does not turn photos.
    virtual int rotate(const std::vector<ZNExploreKey> &keys, bool clockwise)
    {
        Q_UNUSED(keys);
        Q_UNUSED(clockwise);
        return 1025;
    }
};
