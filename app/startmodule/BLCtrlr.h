#pragma once

// The start module's controller: where photos given to a single-purpose
// edition (open dialog, command line, second launches, drops, the sample
// photo, recent photos) turn into opened documents, by the edition's rules.
// It also keeps the recent photos, runs the HDR and batch flows of the
// editions that have them, and owns the fast-browse cache parameters under
// which those editions cache previews. One per process, GUI thread only.

#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/widgets/VemoFilmstripControllerFactory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <vector>

class BRModelAdaptor;
class TYLHost;
class ZNImageCacheCollection;
class ZNImageCacheParams;
class ZNPhotoLocation;
class ZNPreviewSvcEntry;
class ZNQtPath;
class ZNStandaloneEditFilmstripLeader;
class ZNStandaloneEditItemController;

class BLCtrlr : public QObject
{
    Q_OBJECT
public:
    ~BLCtrlr() override;

    // The one controller, made on first use.
    static BLCtrlr *sharedInstance();
    // Puts another controller in its place (null: back to the built-in
    // one); the caller keeps ownership. For tests.
    static void setSharedInstance(BLCtrlr *controller);
    // A controller of its own, for tests that need a fresh one.
    static BLCtrlr *createForTesting();

    // The module host; set by the module objects at their start-up.
    TYLHost *host = nullptr;
    // The edition's module id.
    QString pluginID;
    // The display profile last taken from the main window.
    QString displayProfileName;

    bool isHdrEdition() const;
    bool isHushlineEdition() const;
    bool isResizeEdition() const;
    bool isEffectsEdition() const;
    bool isPortraitEdition() const;
    bool isNimbraEdition() const;

    // ---- Opening.
    // Turns paths (folders: their supported photos, one level) into catalog
    // locations and opens them by the edition's rules.
    virtual void openFiles(const QStringList &paths);
    // The caller keeps the locations.
    void openLocations(const QList<ZNPhotoLocation *> &locations);
    void openHushlinePhotos(const QList<ZNPhotoLocation *> &locations);
    void openRecentPhoto(const ZNExploreKey &key);
    // The paths chosen in the open dialog; empty when cancelled.
    QStringList choosePhotos();
    void openPhotos();
    void openSamplePhoto();
    // Whether the start view takes a drop of these URLs.
    bool canOpenDroppedUrls(const QList<QUrl> &urls) const;

    // ---- Recent photos.
    void addToRecents(const ZNExploreKey &key);
    // The stored recent photos whose files still exist; the stored list
    // is pruned to them.
    std::vector<ZNExploreKey> validRecentPhotos();
    bool hasRecentPhotos();
    // Deletes the photo's files (after asking) and forgets it; false when
    // the deletion failed or was declined.
    bool deleteRecentPhoto(const ZNExploreKey &key);
    void showPhotoLocation(const ZNExploreKey &key);

    // ---- HDR and batch.
    void runHDR(const QList<ZNPhotoLocation *> &locations);
    int runHDRConduit(const QList<ZNQtPath> &paths, std::function<int(const QString &, const ZNExploreKey &)> callback);
    void deleteTemporaryLightroomFile();
    void batchHdr();
    void batchPortrait();
    void batchNimbra() {}

    // ---- Standalone editing (noise-reduction and resize editions).
    void createStandaloneEditControllers();
    static VemoFilmstripControllerFactory createStandaloneFilmstripController();
    BRModelAdaptor *standaloneEditModel() const;
    ZNStandaloneEditItemController *standaloneItemController() const { return mStandaloneItemController; }
    ZNStandaloneEditFilmstripLeader *standaloneFilmstripLeader() const { return mStandaloneFilmstripLeader; }
    void refreshStandaloneItem(const ZNExploreKey &key);

    // ---- Preview cache services.
    // A new parameter object per call (the caller owns it), or null when
    // the cache folder cannot be made.
    static ZNImageCacheParams *makeImageCacheParams();
    // The product's folder under the disk cache; empty for none.
    static QString productCacheFolder();
    const ZNImageCacheParams *imageCacheParams() const { return mImageCacheParams; }
    // One reference for the caller.
    ZNImageCacheCollection *fastCacheCollection() const;
    int makeSerial(const QString &key) const;
    QSet<QString> displayProfileNames() const;
    void onPreviewUpdated(ZNPreviewSvcEntry *entry);

    // ---- Other.
    void closeMainWindow();
    void exportPhotos() {}

    // The photo paths a list of paths stands for: files as given, folders
    // by their supported image files (files only, no links or hidden files,
    // by name, not descending).
    static QStringList expandFolders(const QStringList &paths);

signals:
    void updateRecentFileSignal(ZNExploreKey inExploreKey);
    void updateRecentFileLaterSignal(ZNExploreKey inExploreKey);

protected:
    BLCtrlr();

    // Where photos go: one photo to a module through the module manager,
    // several through a switch to the edition's module with all of them
    // (the filmstrip shown). Failures are logged. Tests watch these.
    virtual void openInModule(ZNPhotoLocation *location, const char *moduleID, bool saveIntermediate);
    virtual void switchWithPhotos(const QList<ZNPhotoLocation *> &locations);

private:
    // Batch results found in the catalog become recent photos.
    void addOutputsToRecents(const QList<ZNQtPath> &paths);
    BRModelAdaptor *createHdrModel();
    void destroyHdrModel();
    QWidget *dialogParent() const;

    BRModelAdaptor *mHdrModel = nullptr;
    ZNImageCacheParams *mImageCacheParams = nullptr;
    ZNExploreKey mTemporaryFileKey;
    ZNStandaloneEditItemController *mStandaloneItemController = nullptr;
    ZNStandaloneEditFilmstripLeader *mStandaloneFilmstripLeader = nullptr;
};
