#pragma once

// Turns a photo document into an editable stack document: the photo's
// pixels become the layers' base pixels (16-bit, in the working space,
// upright by the photo's orientation handled in the stack), the stacks
// start as the edition's default ones, and stored develop settings, when
// given, are loaded over them.
//
// Two ways to use it: the static makeDocCtrlr forms for a document in hand,
// or a builder object that callers configure (the public options below, a
// document, settings, progress) and then ask for a controller
// (createDocCtrlr) or to fill in a controller made before the load
// (fillInDocCtrlr). A builder is used by one thread at a time.
//
// Result codes: 0; 1026 a missing document or out argument; 1005 a document
// without pixels; 1025 a colour model other than grey or RGB; 1007
// cancelled through the cancel progress.

#include "platform/core/ZNGeometry.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/corefoundation/CFBase.h"

struct ZNDoc;
typedef ZNDoc *ZNDocRef;
struct ZNImage;
typedef ZNImage *ZNImageRef;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;
class QString;
class ZNCoreStackDocCtrlr;
class PCStackDocCtrlr;

struct ZNCoreStackBuilderParams {
    // <= 0: one per processor.
    int maxCPUs = 0;
    bool useGPU = false;
    bool useBasePixelTextures = false;
};

class ZNCoreStackDocBuilder
{
public:
    // ---- Options, set directly by the callers before building.
    //
    // Photoshop files: open the merged composite instead of the layers
    // (read by the program's loader, which passes it to the photo builder).
    bool compositeOnly = false;
    // Built for the noise-reduction product; recorded for the loaders (the
    // stacks are the same).
    bool hushlineProduct = false;
    // Raw photos get lens correction in their new stacks.
    bool applyLensCorrection = false;
    // <= 0: one per processor.
    int threadCount = 0;
    bool useGPU = false;
    bool useBasePixelTextures = false;
    // optionA: a layered document keeps its layers, each its own stack
    // layer with its name, visibility, opacity, blend and pixel mask (off:
    // the document's composite becomes one layer).
    bool optionA = false;
    // optionB: a native document's layers restore their stacks from the
    // smart items they carry (off: they start with the default stack and
    // only the photo settings apply).
    bool optionB = false;
    // optionC: the layers are turned upright by the document's metadata
    // orientation (off: the pixels are shown as stored).
    bool optionC = false;
    // optionD: without settings given through setPhotoSettings, the
    // document's own stored photo settings are loaded.
    bool optionD = false;
    // The load mode of a document handed over by a host editor, and whether
    // it is mode 1: the host sent a flattened picture, which opens as one
    // layer whatever optionA says.
    int loadMode = 0;
    bool loadModeIsOne = false;

    // ---- Outputs.
    //
    // The settings did not apply (they do not load, or they describe a
    // different number of layers): the stacks are the default ones and the
    // stored settings must be reset.
    bool resetSettings = false;
    // Settings migrated from another application went straight into a
    // given controller (set by the program's loader).
    bool migratedSettings = false;

    ZNCoreStackDocBuilder();
    virtual ~ZNCoreStackDocBuilder();
    ZNCoreStackDocBuilder(const ZNCoreStackDocBuilder &) = delete;
    ZNCoreStackDocBuilder &operator=(const ZNCoreStackDocBuilder &) = delete;

    // Retains; null clears.
    void setDoc(ZNDocRef doc);
    ZNDocRef doc() const { return mDoc; }
    // The settings archive (a document archive) to load over the default
    // stacks; retained, null clears.
    void setPhotoSettings(CFDataRef settings);
    CFDataRef photoSettings() const { return mSettings; }
    // The canvas at 100 % that the caller expects (an empty rectangle: the
    // document's bounds).
    void setCanvasRect100(const ZNRect &rect) { mCanvasRect100 = rect; }
    ZNRect canvasRect100() const { return mCanvasRect100; }

    // Progress. The cancel progress (retained; may be null) stops a build
    // with 1007; setProgress is the same. The display progress (retained)
    // is shown to the user: beginDisplayProgress starts a stage for the
    // load, completeLoadPixelsDisplayProgress ends the pixel part,
    // endDisplayProgress ends the stage. Both may be null.
    void setCancelProgress(ZNProgressRef progress);
    void setProgress(ZNProgressRef progress) { setCancelProgress(progress); }
    ZNProgressRef cancelProgress() const { return mCancelProgress; }
    void setDisplayProgress(ZNProgressRef progress);
    ZNProgressRef displayProgress() const { return mDisplayProgress; }
    void beginDisplayProgress();
    void completeLoadPixelsDisplayProgress();
    void endDisplayProgress(bool success);
    bool isCancelled() const;

    // The document is one the editor takes: 8 or 16 bits per sample, RGB.
    // False without a document. (The static forms still open grey photos,
    // spread to RGB.)
    bool isValidDepthAndColor() const;
    // Only part of a layered file could be read (document status 1: it
    // holds elements this program cannot keep).
    bool isPartiallyLoaded() const;

    // A new edit-module controller for the document (one reference for the
    // caller), with the photo settings loaded.
    int createDocCtrlr(PCStackDocCtrlr **outDocCtrlr);
    // Gives a controller made before the load (no layers, or layers without
    // pixels) the document's layers and settings. A controller that already
    // has layers keeps them and its stacks, and they only get their pixels
    // and masks when the counts agree (else 1001).
    int fillInDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr);

    // A new edit-module document controller for the photo document (one
    // reference for the caller). settings (may be null) is a document
    // archive to load over the default stack; settings that do not load are
    // logged and the photo opens with the default stack.
    static int makeDocCtrlr(ZNDocRef doc, CFDataRef settings, const ZNCoreStackBuilderParams &params,
                            ZNProgressRef progress, ZNCoreStackDocCtrlr **outDocCtrlr);
    // Reads the photo file and makes its document controller.
    static int makeDocCtrlrFromPath(const QString &path, const ZNCoreStackBuilderParams &params,
                                    ZNProgressRef progress, ZNCoreStackDocCtrlr **outDocCtrlr);

    // The working-space base pixels of an image in its profile (null: sRGB):
    // 16-bit RGB, with the transparency plane when it has one. A new image.
    static int createBasePixels(ZNImageRef image, ZNColorProfileRef profile, int threads, ZNImageRef *outBase);

    // Renders a document with a settings archive (null: the default stacks)
    // the way the photo builder's settings renderer does: the controller of
    // createDocCtrlr, rendered whole in sRGB at 8 bits (16 with
    // output16Bit). The settings apply to the upright picture; the result
    // is turned back to the file's stored orientation, as the photo
    // builder's pictures are (its callers turn them upright by the
    // metadata). outProfile (may be null) gets sRGB.
    static int renderDocWithSettings(ZNDocRef doc, CFDataRef settings, int threads, bool output16Bit,
                                     ZNProgressRef progress, ZNImageRef *outImage, ZNColorProfileRef *outProfile);
    // Installs renderDocWithSettings as the photo builder's settings renderer
    // for the whole process.
    static void installSettingsRenderer();

private:
    int buildLayers(ZNCoreStackDocCtrlr *docCtrlr, bool keepExisting);
    int applySettings(ZNCoreStackDocCtrlr *docCtrlr, bool restoredFromItems);

    ZNDocRef mDoc = nullptr;
    CFDataRef mSettings = nullptr;
    ZNRect mCanvasRect100;
    ZNProgressRef mCancelProgress = nullptr;
    ZNProgressRef mDisplayProgress = nullptr;
};
