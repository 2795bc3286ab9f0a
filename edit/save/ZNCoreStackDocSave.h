#pragma once

// Writes a layered document to disk and registers the result with the
// catalog, the settings service and the preview cache; also stores a
// photo's edit settings alone (saveNDE), writes edit backups, asks for a
// file name and saves there, and builds reduced "proxy" documents in
// memory.
//
// A short-lived value object: construct one per document, set the public
// settings, call one operation, read savedPath / docKey, destroy it (the
// pixel memos would hand a second document the first one's pixels).
// Every operation works on its own copy of the caller's document
// controller, so a save never changes the caller's document, except that
// a successful saveNDE marks it as having stored settings.
//
// Results: 0; 1007 cancelled (never logged); 1026 a missing controller,
// host or location; 1005 a proxy scale outside (0, 1]; 1002 a written file
// the catalog cannot find; 1063 no catalog or settings service; any other
// code comes from the file, document or service call that failed and has
// been logged.
//
// Files are written to a uniquely named "temp" file in the target's folder
// and moved over the target in one rename. When registering a written
// file fails, a new target is deleted and an overwritten one gets its old
// contents back (the old file is kept aside in the same folder until the
// registration succeeded): a failed save never costs the user both files.
//
// Called on the GUI thread. Without a caller progress the write runs on
// the global thread pool while the calling thread shows the modal
// progress; the worker only touches this object and its private copy.

#include "platform/core/ZNProgressRef.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

struct ZNDoc;
typedef ZNDoc *ZNDocRef;
struct ZNImage;
typedef ZNImage *ZNImageRef;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;
class QWidget;
class TYLHost;
class ZNCoreStackCreateImageParams;
class ZNCoreStackDocCtrlr;
class ZNPhotoLocation;

class ZNCoreStackDocSave : public QObject
{
    Q_OBJECT

public:
    // The file type of the native layered document.
    static constexpr int kFileTypeNative = 10;
    // The source name the catalog and the settings service are told.
    static constexpr const char *kSourceName = "ZNCoreStackDocSave";

    ZNCoreStackDocSave();
    ~ZNCoreStackDocSave() override;
    ZNCoreStackDocSave(const ZNCoreStackDocSave &) = delete;
    ZNCoreStackDocSave &operator=(const ZNCoreStackDocSave &) = delete;

    // Writes doc to the target path derived from path (targetPathFor).
    // host may be null only with a progress: the file is then written
    // without catalog registration or cache pixels. With progress the
    // write runs on this thread; without, under the modal "Saving" progress
    // (cancel possible). On success mTargetPath and mSavedPath hold the
    // path written, mKey the catalog key (invalid without registration).
    int saveFile(TYLHost *host, ZNQtPath &path, ZNCoreStackDocCtrlr *doc, ZNProgressRef progress);
    // Asks for a native-document file name ("Save ZNPhoto") and writes doc
    // there; an empty answer is 1007 and writes nothing. progress is
    // ignored (the save shows its own).
    int saveFileProxy(TYLHost *host, ZNCoreStackDocCtrlr *doc, ZNProgressRef progress);
    // Stores only doc's edit settings with its photo in the settings
    // service (with the photo's sidecar), the cache pixels in the preview
    // cache and the stored settings' id as "LastPhotoSetting". inBackground:
    // the work runs on the pool under an indeterminate "Saving Settings"
    // progress without cancel. Only on success doc is marked hasArchive.
    int saveNDE(TYLHost *host, ZNCoreStackDocCtrlr *doc, bool inBackground);
    // Writes doc as a native document to exactly path (no catalog work),
    // under the modal "Saving Backup" progress: through a temporary file
    // beside it, so an interrupted write leaves the previous file whole.
    // host may be null (the progress has no parent window then).
    int saveBackup(TYLHost *host, ZNCoreStackDocCtrlr *doc, const ZNQtPath &path);
    // Loads the photo at location and gives a native document scaled by
    // scale (0 < scale <= 1) as data in *out (one reference for the
    // caller), turned by the photo's orientation (6 and 8 swap width and
    // height). threads <= 0: one per processor. builderFlag is handed to
    // the document builder.
    int createProxyData(ZNPhotoLocation *location, float scale, int threads, bool builderFlag, ZNProgressRef progress,
                        CFDataRef *out);

    ZNExploreKey docKey() const { return mKey; }
    ZNQtPath savedPath() const { return mSavedPath; }

    void setProxyJpegQuality(int quality) { mProxyJpegQuality = quality; }
    void setProxyCompressType(int type) { mProxyCompressType = type; }
    void setJpegQuality(int quality) { mJpegQuality = quality; }
    // Retains the new profile, releases the old one.
    void setColorProfile(ZNColorProfileRef profile);

    // The path saveFile writes for the requested path. Native documents:
    // a path with the native extension is overwritten, unless the document
    // is a catalog version (keyIsVersion), which gets a unique name beside
    // it; another extension becomes "<base>.znphoto" beside it, made
    // unique when that exists. Other types keep the path, except a raw
    // photo other than DNG, which takes the type's preferred extension.
    static ZNQtPath targetPathFor(const ZNQtPath &requested, int fileType, bool keyIsVersion);

    // The composite of the document's stack section ("original_image",
    // "full_stack") at 100 %, 16-bit in the working space; rendered once
    // per object (a new reference in *out).
    int createCompositePixels(const QString &section, ZNImageRef *out);
    // The whole edited picture fitted into the preview cache's size,
    // 8-bit sRGB; rendered once per object (a new reference in *out).
    int createCachePixels(ZNImageRef *out);

    // Replaces the save dialog (tests): given the parent, caption,
    // proposed path and filter, the chosen path or empty for a cancel.
    // Null restores the dialog.
    using FileNameChooser =
        std::function<QString(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)>;
    static void setFileNameChooser(FileNameChooser chooser);

    // ---- Public settings (written by callers before a save).
    ZNCoreStackDocCtrlr *mDocCtrlr = nullptr;   // the private copy being written; retained
    TYLHost *mHost = nullptr;
    ZNExploreKey mKey;
    ZNQtPath mSavedPath;
    ZNQtPath mTargetPath;
    ZNDocRef mDoc = nullptr;                    // the last document written; retained
    ZNProgressRef mProgress = nullptr;          // the running operation's progress; not owned
    ZNImageRef mCachePixels = nullptr;
    ZNImageRef mCompositePixels = nullptr;
    int mProxyJpegQuality = 90;
    int mProxyCompressType = 202;
    bool mSmartPhoto = false;
    bool mMergeRawXmp = false;
    int mJpegQuality = 90;
    int mFileType = kFileTypeNative;
    ZNColorProfileRef mColorProfile = nullptr;
    double mDensity = 300.0;
    int mBitDepth = 16;
    int mCompressType = 0;
    bool mLayered = true;
    bool mRemoveTransparency = false;
    int mDensityUnit = 1;
    int mGraphicsEngine = 100;
    // A Photoshop document too large for its format is written in the large
    // format to the ".psb" name beside the target; a file already there is
    // replaced only when this is set (the user agreed to replace that name),
    // else the save fails with 1001 and writes nothing.
    bool mReplaceExistingLargeFormatFile = false;

private:
    // Copies doc into mDocCtrlr and takes its settings archive.
    int takeCopy(ZNCoreStackDocCtrlr *doc, CFDataRef *outArchive);
    // Runs work with mProgress set: directly with progress, else on the
    // pool under the modal progress titled title.
    int runWithProgress(ZNProgressRef progress, const QString &title, bool cancellable,
                        const std::function<int()> &work);
    int writeFile(const ZNQtPath &requested, CFDataRef archive);
    int renderPixels(const ZNCoreStackCreateImageParams &params, int renderMode, int depth, ZNColorProfileRef profile,
                     ZNImageRef *out);
    int buildDocToWrite(ZNDocRef *outDoc, CFDataRef archive);
    int registerInCatalog(const ZNQtPath &target, ZNDocRef doc, ZNImageRef pixels, CFDataRef archive);
    int updateCatalogItem();
    int saveSettings(CFDataRef archive);
    void storeCachePixels(const ZNExploreKey &key, const ZNQtPath &path, ZNImageRef pixels);
    void setDocCtrlr(ZNCoreStackDocCtrlr *copy);
    void setDoc(ZNDocRef doc);
};
