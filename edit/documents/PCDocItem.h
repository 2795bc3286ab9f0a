#pragma once

// One photo the editor opens: what the catalog knows of it, its file and
// backup session, a quick preview that can be shown at once, the stored
// photo settings to apply, the controller built before the full load (the
// proxy, which the load fills in) and, once the load has ended, the loaded
// document and controller.
//
// The document manager creates and initialises items, keeps one reference
// in its table and stores a load's results in them (under its lock, on the
// thread that completes the load); the module object reads them on the GUI
// thread once it has heard of the load's end. Reference counted; created
// with one reference.
//
// Codes: 0; 1026 no catalog service or no location; 1005 the catalog record
// is not a photo; 1006 no metadata; 1016 no preview image; 1007 cancelled;
// anything else comes from the call that failed and is logged unless 1007.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/stack/ZNCoreStackPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <string>

class ELImageDataProvider;
class PCBackupMgr;
class PCStackDocCtrlr;
class ZNCoreStackDocCtrlr;
class ZNExploreMetadataProperties;
class ZNExplorePhoto;
class ZNExploreService;
class ZNPhotoLocation;
class ZNPreviewSvc;

class PCDocItem : public CBaseCore
{
public:
    // The size of the quick preview of a JPEG or a fast raw.
    static constexpr int kQuickPreviewSide = 800;
    // What the probe of a layered file asks the reader for: its structure.
    static constexpr int kProbePreviewTypes = 256;

    PCDocItem();

    // Fills the item from the catalog record of the location's key.
    int init(ZNExploreService *explore, ZNPhotoLocation *location);
    // The quick preview: the preview service's cached thumbnail or composite,
    // else the photo builder's previews (800 x 800 for a JPEG or a fast
    // raw), else the unavailable image. 0 with an image, else 1016.
    int loadPreviewImage(ZNPreviewSvc *previews, const QColor &background);
    // A view data provider for the preview, sized to the full photo (one
    // reference for the caller). 0 and no provider without a preview.
    int createImageDataProvider(ELImageDataProvider **outProvider);
    // Builds the proxy controller: layers and settings, without pixels.
    int buildDocCtrlr();

    // The placeholder shown for a photo that cannot be read (one reference
    // for the caller).
    static ZNImageRef unavailableImage();
    // True when the data are absent, or they load and (for an expected
    // count of 0 or more) describe exactly that many layers.
    static bool settingsMatch(CFDataRef data, int expectedLayers);

    // ---- Backup session of the photo.
    bool hasBackup() const;
    // Not retained for the caller.
    CFDataRef backupData() const;
    ZNQtPath backupDocPath() const;
    // Deletes both backup files and drops the backup settings.
    void discardBackup();
    // The user chose to go on with the backup: its settings become the
    // document's, and its files stay until the document has been saved
    // once, so that the recovered edit never lives in memory only.
    void useBackup();
    bool backupInUse() const { return mBackupInUse; }
    // The document was saved: a backup that was in use is no longer
    // needed, and its files go.
    void documentSaved();

    // Gives the loaded controller the item's path when it has none.
    void fixDocPath();
    void startLoadTimer() { mLoadTimer.start(); }
    qint64 loadElapsed() const { return mLoadTimer.isValid() ? mLoadTimer.elapsed() : 0; }

    // ---- Setters: each retains the new value and releases the old one.
    void setDoc(ZNDocRef doc);
    void setDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr);
    void setProxyDocCtrlr(PCStackDocCtrlr *docCtrlr);
    void setSettingsData(CFDataRef data);
    void setStackPath(const ZNCoreStackPath &path) { mStackPath = path; }

    // ---- What the item knows (pointers not retained for the caller).
    const ZNExploreKey &key() const { return mKey; }
    const QString &guid() const { return mGuid; }
    const ZNQtPath &path() const { return mPath; }
    int itemType() const { return mItemType; }
    QSize size() const { return QSize(mWidth, mHeight); }
    int orientation() const { return mOrientation; }
    const QString &make() const { return mMake; }
    const QString &model() const { return mModel; }
    bool isFastRaw() const { return mFastRaw; }
    ZNExplorePhoto *photo() const { return mPhoto; }
    ZNExploreMetadataProperties *metadata() const { return mMetadata; }
    ZNPhotoLocation *location() const { return mLocation; }
    ZNImageRef previewImage() const { return mPreviewImage; }
    ZNDocRef doc() const { return mDoc; }
    ZNCoreStackDocCtrlr *docCtrlr() const { return mDocCtrlr; }
    PCStackDocCtrlr *proxyDocCtrlr() const { return mProxyDocCtrlr; }
    CFDataRef settingsData() const { return mSettingsData; }
    ZNCoreStackPath stackPath() const { return mStackPath; }

    int jobId() const { return mJobId; }
    void setJobId(int id) { mJobId = id; }
    qint64 loadStage() const { return mLoadStage; }
    void setLoadStage(qint64 stage) { mLoadStage = stage; }
    bool isAddAsLayer() const { return mAddAsLayer; }
    void setAddAsLayer(bool addAsLayer) { mAddAsLayer = addAsLayer; }
    bool lrMigrated() const { return mMigrated; }
    void setLrMigrated(bool migrated) { mMigrated = migrated; }
    bool hasNewerEdits() const { return mNewerEdits; }
    void setNewerEdits(bool newer) { mNewerEdits = newer; }
    bool hasSettingsProblem() const { return mSettingsProblem; }
    void setSettingsProblem(bool problem) { mSettingsProblem = problem; }
    const std::string &settingsType() const { return mSettingsType; }
    void setSettingsType(const std::string &type) { mSettingsType = type; }

protected:
    ~PCDocItem() override;

    // The photo builder's previews of the photo, no larger than size (an
    // empty size: the builder's own); a seam for tests.
    virtual int loadBuilderPreviews(const QSize &size, ZNDocRef *outDoc);

private:
    int probeLayers(int *outLayers, bool *outRead);
    int buildLayersFromFile(PCStackDocCtrlr *docCtrlr);
    int openStructure(ZNDocRef *outDoc) const;
    bool hasSettingsToMigrate() const;
    bool layeredFile() const { return mPath.isZNPhoto() || mPath.isPhotoshop(); }
    void setPreviewImage(ZNImageRef image);

    int mWidth = 0;
    int mHeight = 0;
    ZNExploreKey mKey;
    QString mGuid;
    ZNExplorePhoto *mPhoto = nullptr;
    ZNExploreMetadataProperties *mMetadata = nullptr;
    int mItemType = 0;
    ZNQtPath mPath;
    int mOrientation = 1;
    ZNImageRef mPreviewImage = nullptr;
    ZNDocRef mDoc = nullptr;
    ZNCoreStackDocCtrlr *mDocCtrlr = nullptr;
    ZNPhotoLocation *mLocation = nullptr;
    bool mFastRaw = false;
    QString mMake;
    QString mModel;
    qint64 mLoadStage = 0;
    QElapsedTimer mLoadTimer;
    int mJobId = -1;
    PCStackDocCtrlr *mProxyDocCtrlr = nullptr;
    CFDataRef mSettingsData = nullptr;
    bool mAddAsLayer = false;
    bool mMigrated = false;
    ZNCoreStackPath mStackPath;
    bool mNewerEdits = false;
    PCBackupMgr *mBackupMgr = nullptr;
    bool mSettingsProblem = false;
    bool mBackupInUse = false;
    std::string mSettingsType;
};
