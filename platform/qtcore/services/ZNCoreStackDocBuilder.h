#pragma once

// Turns a photo document into an editable stack document: the photo's
// pixels become the layer's base pixels (16-bit, in the working space,
// upright by the photo's orientation handled in the stack), the stack
// starts as the edition's default one, and stored develop settings, when
// given, are loaded over it.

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

struct ZNCoreStackBuilderParams {
    // <= 0: one per processor.
    int maxCPUs = 0;
    bool useGPU = false;
    bool useBasePixelTextures = false;
};

class ZNCoreStackDocBuilder
{
public:
    // A new edit-module document controller for the photo document (one
    // reference for the caller). settings (may be null) is a document
    // archive to load over the default stack; settings that do not load are
    // logged and the photo opens with the default stack. 1026 null doc or
    // out argument, 1005 a document without pixels, 1025 a colour model
    // other than grey or RGB, 1007 cancelled.
    static int makeDocCtrlr(ZNDocRef doc, CFDataRef settings, const ZNCoreStackBuilderParams &params,
                            ZNProgressRef progress, ZNCoreStackDocCtrlr **outDocCtrlr);
    // Reads the photo file and makes its document controller.
    static int makeDocCtrlrFromPath(const QString &path, const ZNCoreStackBuilderParams &params,
                                    ZNProgressRef progress, ZNCoreStackDocCtrlr **outDocCtrlr);

    // The working-space base pixels of an image in its profile (null: sRGB):
    // 16-bit RGB, with the transparency plane when it has one. A new image.
    static int createBasePixels(ZNImageRef image, ZNColorProfileRef profile, int threads, ZNImageRef *outBase);
};
