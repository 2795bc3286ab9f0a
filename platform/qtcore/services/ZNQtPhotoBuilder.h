#pragma once

// The photo builder: turns a photo file or catalog item into a document
// (through the document library's readers; camera raws through the raw
// provider or, without one, their embedded preview), finds the photo's
// stored settings in the settings service under the preferred key, renders
// the photo with them, and makes preview-service parameters for it.
//
// A builder is used by one thread at a time and is cheap to make; callers
// make one wherever they need it, on any thread, set the public switches,
// load, then read the results below.
//
// Settings are applied by the settings renderer that the editing layer
// installs (setSettingsRenderer). Until one is installed, render gives the
// photo's composite as it was read and says so once in the log.
//
// Result codes: 0; 1005 a missing argument; 1016 nothing loaded (or no
// image to render); 1026 an empty path or invalid key; 1063 no catalog for
// a key; 1007 cancelled through the progress; the readers' and services'
// codes otherwise (see ZNImageFormatRead.h). Failures other than 1007 are
// written to the event log where they arise.

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <functional>

class ZNExploreMetadataProperties;
class ZNImageCacheCollection;
class ZNNDPresetWrapper;
class ZNPhotoLocation;
class ZNPreviewSvcParams;

class ZNQtPhotoBuilder
{
public:
    // Which reader gave the last load its pixels.
    enum ImageFormatImplementation : int {
        kImplementationNone = 0,
        kImplementationDocument = 1,       // the document library's decoder of the format
        kImplementationRawProvider = 2,    // the raw engine developed the sensor data
        kImplementationRawEmbedded = 3,    // a camera raw shown through its embedded preview
    };
    // Preview-parameter render flag: the photo's settings leave it as shot
    // (settingsArchiveFlag), so a preview of the file itself is right.
    static constexpr int kRenderFlagAsShot = 0x100;
    // The preview size a builder asks for when the caller names none.
    static constexpr int kDefaultPreviewSide = 2048;

    // The raw reference-image request: (catalog key, longest side wanted
    // (0: full size), preview types (kZNImageFormatPreview*), image out).
    // 0 and a new image for the caller, or an error code.
    using RawRefImageLoader = std::function<int(const ZNExploreKey &key, int maxSide, int previewTypes,
                                                ZNImageRef *outImage)>;

    // What the settings renderer is given: the photo's document, the
    // settings archive, the threads it may use and whether 16-bit output
    // is wanted. It answers 0 and a new image with its profile (one
    // reference each; the profile may be null for sRGB), or an error code.
    struct RenderRequest {
        ZNDocRef doc = nullptr;
        CFDataRef settings = nullptr;
        int threadCount = 0;
        bool output16Bit = false;
        bool applyLensCorrection = false;
        ZNProgressRef progress = nullptr;
    };
    using SettingsRenderer = std::function<int(const RenderRequest &request, ZNImageRef *outImage,
                                               ZNColorProfileRef *outProfile)>;
    // Installs the renderer for every builder of the process (empty: none).
    static void setSettingsRenderer(SettingsRenderer renderer);
    static bool hasSettingsRenderer();

    ZNQtPhotoBuilder();
    ZNQtPhotoBuilder(const ZNQtPhotoBuilder &) = delete;
    ZNQtPhotoBuilder &operator=(const ZNQtPhotoBuilder &) = delete;

    // ---- Virtual operations, in this order.
    virtual ~ZNQtPhotoBuilder();
    // Image-format options for reading the photo: the threads, the
    // requested preview types and size of the current load. One reference
    // for the caller.
    virtual int makeOptions(ZNImageFormatOptionsRef *outOptions);
    // The flattened picture of a document: its composite, else its bottom
    // layer's image, else its best preview. A new reference for the caller.
    virtual int mergeLayers(ZNDocRef doc, ZNImageRef *outImage);
    // The settings of the photo named by pathString (a catalog GUID or a
    // file path) under the preferred key, earlier releases' keys included;
    // *outSettings gets a new reference or stays null when the photo has
    // none. Without a settings service the photo has none.
    virtual int loadPhotoSettings(const QString &pathString, ZNNDPresetWrapper **outSettings);
    // Fills params for the photo at path (see makeParams).
    virtual int makeParamsInternal(const ZNQtPath &path, ZNPreviewSvcParams &params);
    // The disk-cache collection of a catalog item's previews; this layer
    // has none to offer (1003).
    virtual int createCacheCollection(const ZNExploreKey &key, ZNImageCacheCollection **outCollection);
    // The archive flag of the loaded settings: true when the photo has
    // none or they leave it as shot.
    virtual int settingsArchiveFlag(bool *outFlag);

    // ---- Loading.
    // Reads the photo file (key may be invalid) and its settings.
    int load(const ZNQtPath &path, const ZNExploreKey &key);
    // The same from a location (its path, key and GUID).
    int loadFromInfo(ZNPhotoLocation *location);
    // A document of the photo's previews no larger than size (an empty
    // size: defaultPreviewSize), read for showing: a raw's embedded
    // preview, another file scaled on reading. The settings are found as
    // for load. *outDoc gets a new reference; progress may be null; flags
    // are preview types added to the best preview.
    int loadPreviews(const ZNExploreKey &key, const QSize &size, ZNDocRef *outDoc, ZNProgressRef progress,
                     int flags);
    // The same for a file that the catalog may not know (key may be
    // invalid; an empty guid is asked of the catalog for a valid key).
    int loadPreviews(const ZNQtPath &path, const ZNExploreKey &key, const QString &guid, const QSize &size,
                     ZNDocRef *outDoc, ZNProgressRef progress, int flags);
    // Photos of the cloud-sync catalog: this edition has no cloud
    // connection, so only a local original loads (as loadFromKey).
    int loadWithCloudConnect(const ZNExploreKey &key, const ZNExploreKey &cloudKey);

    // ---- Rendering the loaded photo with its settings.
    // A new flattened document (one reference): the rendered picture as
    // its one layer and composite, with the photo's profile, metadata
    // (orientation kept) and path.
    int render(ZNDocRef *outDoc);
    // The rendered picture and its colour profile (new references; the
    // profile may be null for sRGB). Pixels are not turned upright.
    int render(ZNImageRef *outImage, ZNColorProfileRef *outProfile);

    // ---- Preview-service parameters (one new object for the caller).
    // From a catalog key: its file and GUID come from the catalog.
    int makeParams(const ZNExploreKey &key, ZNPreviewSvcParams **outParams);
    // From a file; forPreview asks for the preview types of showing
    // (raws: their embedded preview) rather than the full picture.
    int makeParams(const ZNQtPath &path, bool forPreview, ZNPreviewSvcParams **outParams);

    // ---- State.
    void setDoc(ZNDocRef doc);
    ZNDocRef doc() const { return document; }
    // Retained; null forgets them.
    void setPhotoSettings(ZNNDPresetWrapper *settings);
    ZNNDPresetWrapper *photoSettingsObject() const { return photoSettings; }
    void setProgress(ZNProgressRef progress);
    ZNProgressRef progress() const { return mProgress; }
    // The settings key to read; empty: the settings service's current key.
    void setPrefferedSettingsKey(const QByteArray &key) { mPreferredKey = key; }
    void setPreferredSettingsKey(const QByteArray &key) { mPreferredKey = key; }
    const QByteArray &preferredSettingsKey() const { return mPreferredKey; }
    const ZNQtPath &path() const { return mPath; }
    const ZNExploreKey &exploreKey() const { return mKey; }
    const QString &guid() const { return mGuid; }
    bool isRaw() const;
    // Whether the photo at path has settings stored under the preferred key
    // (earlier releases' keys included).
    int nonDestructiveSettingsExist(const ZNQtPath &path, bool *outExists);
    // A raw's reference image: the picture its camera embedded, no larger
    // than maxSide (0: as stored). A new image for the caller.
    static int loadRawRefImage(const ZNQtPath &path, int maxSide, ZNImageRef *outImage);
    // The reference image of the loaded raw through rawRefImageLoader when
    // one is set, else from its file (loadRawRefImage).
    int rawRefImage(int maxSide, ZNImageRef *outImage);

    // ---- Set by callers before loading.
    int threadCount = 0;              // decoders and renderer; 0: their own choice
    bool output16Bit = false;         // render keeps 16 bits instead of 8
    bool applyLensCorrection = false; // raws: the setting "ApplyLensCorrectionToRaw"
    bool useSandbox = false;          // decode in a separate process (recorded; decoders run in process)
    bool compositeOnly = false;       // layered files: only their flattened picture
    bool loadMetadata = true;         // fill metadataProperties
    RawRefImageLoader rawRefImageLoader;

    // ---- Read after a load.
    ZNDocRef document = nullptr;                              // retained
    ZNExploreMetadataProperties *metadataProperties = nullptr; // retained; null when none
    ZNNDPresetWrapper *photoSettings = nullptr;               // retained; the settings found, or null
    bool migrated = false;                                    // the settings were migrated while loading
    ImageFormatImplementation implementation = kImplementationNone;
    QSize defaultPreviewSize{kDefaultPreviewSide, kDefaultPreviewSide};

protected:
    // The id the settings service knows the loaded photo by: its GUID,
    // else its path.
    QString settingsId() const;

private:
    int readDocument(ZNImageFormatOptionsRef options, ZNProgressRef progress, ZNDocRef *outDoc);
    int finishLoad(ZNDocRef doc);
    // Reads the photo set by reset with these preview kinds and size (an
    // empty size: none asked) and makes it the loaded document.
    int loadDocument(int previewTypes, const QSize &requestedSize, ZNProgressRef progress);
    // The settings of the photo set by reset.
    int reloadSettings();
    void reset(const ZNQtPath &path, const ZNExploreKey &key, const QString &guid);

    ZNQtPath mPath;
    ZNExploreKey mKey;
    QString mGuid;
    QByteArray mPreferredKey;
    ZNProgressRef mProgress = nullptr;
    int mPreviewTypes = kZNImageFormatPreviewFull;
    QSize mRequestedSize;
};
