#pragma once

// The preview service: renders and caches the previews of catalog items for
// the grid, the detail view and the editor. One shared service; shutdown
// ends it for the rest of the process.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNGeometry.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <cstdint>

class IPreviewSvcMetadataTools;
class IZNPreviewSvcBadFileProvider;
class ZNConfig;

class ZNPreviewSvc {
public:
    // The advanced-options group of the service.
    static const char *const kConfigPreviewSvc;

    static ZNPreviewSvc *instance();
    static int shutdown();

    bool isShutdown() const;
    int initialize(const QString &productName, const QString &sRGBProfileName);
    bool isInitialized() const;

    // The settings key whose settings previews show; empty: the newest.
    void setPreferredNDESettingsKey(const QByteArray &key);
    QByteArray preferredNDESettingsKey() const;
    void setMagicSize(const ZNSize &size);
    ZNSize magicSize() const;
    // Keeps a reference.
    void setMetadataTools(IPreviewSvcMetadataTools *tools);
    // Not owned; must outlive the service.
    void setBadFilesProvider(IZNPreviewSvcBadFileProvider *provider);
    IZNPreviewSvcBadFileProvider *badFilesProvider() const;
    void setExclusionList(const QList<ZNQtPath> &paths);
    QList<ZNQtPath> exclusionList() const;

    // Reads the group kConfigPreviewSvc: "log_level".
    int loadConfig(ZNConfig *config);
    int logLevel() const;
    // In units of 1024 bytes.
    void setMemCacheSize(int64_t kibibytes);
    int64_t memCacheSize() const;
    // The most threads that previews of a client kind may use at once.
    void setFSMConfig(int clientKind, int maxThreads);
    int fsmConfig(int clientKind) const;

private:
    ZNPreviewSvc() = default;

    mutable QMutex mMutex;
    bool mShutdown = false;
    bool mInitialized = false;
    QString mProductName;
    QString mProfileName;
    QByteArray mPreferredKey;
    ZNSize mMagicSize;
    IPreviewSvcMetadataTools *mMetadataTools = nullptr;
    IZNPreviewSvcBadFileProvider *mBadFiles = nullptr;
    QList<ZNQtPath> mExclusions;
    int mLogLevel = 0;
    int64_t mMemCacheSize = 0;
    QMap<int, int> mFSMConfig;
};
