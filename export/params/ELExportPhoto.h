#pragma once

// One photo of an export: where it comes from (catalog key, location, an
// open document or its controller), its metadata and the settings archives
// of the modules that edited it. It answers what the runner and the dialog
// ask of a photo: its source path, its file name, its size before the
// export's own resizing, and whether edit or resize settings apply.
//
// Held by shared pointer. The location, document, metadata, controller and
// settings data it holds are counted references, released when it ends.

#include "files/rename/ELRenameEngine.h"
#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <memory>

struct ZNDoc;
typedef ZNDoc *ZNDocRef;
class ELExportParams2;
class ZNCoreStackDocCtrlr;
class ZNExploreMetadataProperties;
class ZNPhotoLocation;

class ELExportPhoto
{
public:
    ELExportPhoto() = default;
    ~ELExportPhoto();
    ELExportPhoto(const ELExportPhoto &) = delete;
    ELExportPhoto &operator=(const ELExportPhoto &) = delete;

    ZNExploreKey key;            // may be invalid for files outside the catalog
    bool isCurrent = false;      // its list's current photo
    int catalogValue = 0;
    bool useModuleSettings = false;
    ZNRect cropRect;             // when not empty, the photo's output size
    ZNRect outputRect;           // the last computed output size
    int layerCount = 0;          // layers of the open document, for the context

    // Each takes a reference to the new object and releases the old one.
    ZNPhotoLocation *location() const { return mLocation; }
    void setPhotoLocation(ZNPhotoLocation *location);
    ZNDocRef doc() const { return mDoc; }
    void setDoc(ZNDocRef doc);
    ZNCoreStackDocCtrlr *docCtrlr() const { return mDocCtrlr; }
    void setDocCtrlr(ZNCoreStackDocCtrlr *controller);
    ZNExploreMetadataProperties *metadata() const { return mMetadata; }
    void setMetadata(ZNExploreMetadataProperties *metadata);

    // Module settings, one entry per plug-in id: a second entry for the
    // same id replaces the first. The data is retained.
    void setPluginSettings(const QByteArray &pluginId, CFDataRef data);
    // The data stored under exactly this id (not retained), or null.
    CFDataRef pluginSettings(const QByteArray &pluginId) const;
    void clearPluginSettings();
    bool hasPluginSettings() const { return !mModuleSettings.isEmpty(); }
    int pluginSettingsCount() const { return int(mModuleSettings.size()); }
    // The first entry of the edit module or the resize module (the stored
    // id starts with the module's id); data is not retained.
    bool developSettings(QByteArray &pluginId, CFDataRef &data) const;
    bool resizeSettings(QByteArray &pluginId, CFDataRef &data) const;

    // DNG output always develops; else edit settings or an edit document.
    bool hasDevelopSettings(const ELExportParams2 &preset) const;
    bool isResizePhoto(const ELExportParams2 &preset) const;

    // The photo's file: the catalog's path for the key, else the
    // location's, else the document's. 0 with an empty path when none is
    // known; the catalog's failure otherwise.
    int sourcePath(ZNQtPath &path) const;
    // The catalog name of the key, else of the location's key or its file
    // name, else the controller's document file name, else the document's.
    QString fileName() const;
    // The catalog's metadata of the key (a copy). 0 or the catalog's code.
    int loadMetadata();
    // {0, 0, width, height} from the metadata, else the document's bounds.
    bool imageSize(ZNRect &rect) const;
    // The pixel size the photo renders at before the export resizes it;
    // false with an empty output when it cannot be known.
    bool outputSize(ZNRect &rect);

    // The naming context of the photo: its catalog item and its output
    // size, for the naming templates.
    void prepareRenameInfo(ELRenameEngine::RenameEngineContext &context);

    static QString itemName(const ZNExploreKey &key);
    static int itemPath(const ZNExploreKey &key, ZNQtPath &path);

private:
    bool findSettings(const char *modulePrefix, QByteArray &pluginId, CFDataRef &data) const;

    ZNPhotoLocation *mLocation = nullptr;
    ZNDocRef mDoc = nullptr;
    ZNExploreMetadataProperties *mMetadata = nullptr;
    ZNCoreStackDocCtrlr *mDocCtrlr = nullptr;
    QList<QPair<QByteArray, CFDataRef>> mModuleSettings;
};

// The photos of one export in order, with the photo that was current where
// the export started.
class ELExportPhotoList
{
public:
    QList<std::shared_ptr<ELExportPhoto>> photos;

    // A new list holding the same photos.
    static std::shared_ptr<ELExportPhotoList> fromPhotos(const QList<std::shared_ptr<ELExportPhoto>> &photos);
    void append(const std::shared_ptr<ELExportPhoto> &photo);
    int count() const { return int(photos.size()); }
    std::shared_ptr<ELExportPhoto> photoAt(int index) const;
    // The current photo; without one the first; null for an empty list.
    std::shared_ptr<ELExportPhoto> currentPhoto() const;
    // The first photo with the key becomes current; an unknown key changes
    // nothing.
    void setCurrentPhoto(const ZNExploreKey &key);

private:
    std::shared_ptr<ELExportPhoto> mCurrent;
};
