#pragma once

// The non-destructive settings service: the edit settings of every photo,
// their sidecars, and the presets. One shared service exists from the first
// sharedInstanceAddRef until shutdown; afterwards sharedInstanceAddRef
// gives null. Reference counted.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"

#include <QtCore/QList>
#include <QtCore/QMutex>

class ZNExploreService;

class ZNNDService : public CBaseCore {
public:
    // Plug-in ids of the modules, as byte strings.
    static const char *const kZNTYLPluginIDBrowse;
    static const char *const kZNTYLPluginIDBrowseLight;
    static const char *const kZNTYLPluginIDDevelop;
    static const char *const kZNTYLPluginIDEmpty;
    static const char *const kZNTYLPluginIDExactoEffects;
    static const char *const kZNTYLPluginIDExactoLayers;
    static const char *const kZNTYLPluginIDExactoMask;
    static const char *const kZNTYLPluginIDExactoPortrait;
    static const char *const kZNTYLPluginIDExactoResize;
    static const char *const kZNTYLPluginIDExport;
    static const char *const kZNTYLPluginIDHDR;
    static const char *const kZNTYLPluginIDHome;
    static const char *const kZNTYLPluginIDHushline;
    static const char *const kZNTYLPluginIDLocalAdjustments;
    static const char *const kZNTYLPluginIDProcess;
    static const char *const kZNTYLPluginIDReplaceSky;
    static const char *const kZNTYLPluginIDResize;
    static const char *const kZNTYLPluginIDRestore;
    // The extension of a photo's settings sidecar file, dot included.
    static const char *const kSidecarExtension;

    static ZNNDService *sharedInstanceAddRef();
    static int shutdown();
    // Lets sharedInstanceAddRef make a service again after shutdown, for
    // tests that start and stop the application more than once.
    static void resetForTesting();

    ~ZNNDService() override;

    // Keeps a reference on both.
    int initialize(ZNExploreService *exploreService, ZNNDServiceParams *params);
    bool isInitialized() const;
    ZNNDServiceParams *params() const;

    int ingestPresets(bool firstLaunch);
    int deleteAllSidecarMetadata();
    int updateFromSidecarByPhotoPath(const ZNQtPath &path, int flags);
    int updateCorruptSettings(const QList<ZNNDServiceParams::BadPhotoSetting> &settings);

private:
    ZNNDService() = default;

    mutable QMutex mMutex;
    ZNExploreService *mExploreService = nullptr;
    ZNNDServiceParams *mParams = nullptr;
};
