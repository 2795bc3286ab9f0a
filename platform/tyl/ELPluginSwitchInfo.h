#pragma once

// A request to change the active module: the target module (or one of its
// personalities), the photos to open there, a preset, a filter-stack path,
// the module to return to when editing finishes and the flags the target's
// run receives. Callers build it on the stack and hand it to
// ELPluginMgr::switchToPlugin; the manager works on the caller's object.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/tyl/TYLRunInfoPhoto.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <string>

class ELPlugin;
class TYLDocContextMap;
class TYLPreset;
class ZNExploreKey;
class ZNPhotoLocation;

class ELPluginSwitchInfo
{
public:
    ELPluginSwitchInfo() = default;
    explicit ELPluginSwitchInfo(const std::string &pluginID);
    ELPluginSwitchInfo(const ELPluginSwitchInfo &) = delete;
    ELPluginSwitchInfo &operator=(const ELPluginSwitchInfo &) = delete;
    ~ELPluginSwitchInfo();

    // Appends a photo made from the location and the two flags.
    void addPhoto(ZNPhotoLocation *location, bool first, bool second);
    void addPhoto(const TYLRunInfoPhoto &photo) { mPhotos.append(photo); }
    // Turns catalog keys into photos (both flags false), in key order. 0,
    // or the catalog's failure with nothing appended.
    int addPhotosFromKeys(const QList<ZNExploreKey> &keys);
    void clearPhotos() { mPhotos.clear(); }
    // A folder the target shows (the browse module opens it).
    void addBrowseFolder(const ZNQtPath &folder) { mPaths.append(folder); }

    // Takes a reference to the preset and gives up the one held.
    void setPreset(TYLPreset *preset);
    TYLPreset *preset() const { return mPreset; }
    // The same for the document contexts the module being left hands over.
    void setDocContextMap(TYLDocContextMap *map);
    TYLDocContextMap *docContextMap() const { return mDocContextMap; }

    // A plug-in id or a personality id; the manager resolves both.
    std::string mPluginID;
    std::string mPersonalityID;
    std::string mReturnPluginID;
    // The filter-stack position the target shows (a pane or group).
    QString mStackPath;
    // The resolved target; set by the manager.
    ELPlugin *mPlugin = nullptr;
    // 1 standalone editing, 2 a host's round trip.
    int mFinishMode = 1;
    // The calling host: 2 Lightroom, 6 Capture One, 7 none.
    int mHostKind = 7;
    bool mAllowCropAndTransform = true;
    bool mAllowExport = true;
    bool mRunFlagC = true;
    bool mAllowTextTool = true;
    bool mRunFlagE = true;
    bool mRunFlagF = false;
    QList<TYLRunInfoPhoto> mPhotos;
    QList<ZNQtPath> mPaths;
    // Only the target's personality changes.
    bool mSwitchPersonality = false;
    // Set by the module being left: look the target up again by mPluginID.
    bool mRetarget = false;
    // Without a known return module, editing returns to the start module.
    bool mReturnToStartModule = true;
    // The module being left exports nothing on the way out.
    bool mSkipExport = false;

private:
    TYLPreset *mPreset = nullptr;
    TYLDocContextMap *mDocContextMap = nullptr;
};
