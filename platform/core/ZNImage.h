#pragma once

// Pixel images of the core library.
//
// An image has bounds (a rectangle whose origin need not be (0, 0)), a depth
// of 8 or 16 bits (unsigned integers) or 32 bits (float, 0 to 1 is the
// displayable range), 1 to 5 planes with the transparency plane, when there
// is one, last, and a colour model. Its pixels are one packed, interleaved
// buffer: row bytes = width x planes x bytes per sample, no padding.
// Coordinates passed to the functions below are in the image's bounds, not
// relative to its origin.
//
// Images are reference counted (atomically: any thread may retain and
// release). Pixel access is not locked: concurrent readers are fine, a
// writer must not share a region with anyone else.
//
// Result codes: 0; 1005 a null handle, an empty rectangle, a rectangle not
// inside the image, a plane range past the image, an unsupported parameter;
// 1025 a depth, model or mode this library does not know; 1029 a pixel
// count whose byte size overflows; 1003 out of memory; 1002 a failure of
// the underlying library. A failing call changes nothing and hands out
// nothing.

#include "platform/core/ZNColor.h"
#include "platform/core/ZNGeometry.h"
#include "platform/core/ZNProgressRef.h"

#include <cstddef>
#include <cstdint>

struct ZNImage;
typedef ZNImage *ZNImageRef;

// Colour models (the "colour-space type").
enum : int {
    kZNImageModelNone = 0,
    kZNImageModelGray = 1,
    kZNImageModelRGB = 2,
    kZNImageModelCMYK = 3,
    kZNImageModelBitmap = 4,
    kZNImageModelIndexed = 5,
    kZNImageModelMultichannel = 6,
    kZNImageModelDuotone = 7,
    kZNImageModelLab = 8,
};

// The planes of a colour model without transparency (1 for the one-plane
// and the unknown models).
inline int ZNImageModelColorPlanes(int model)
{
    return model == kZNImageModelRGB || model == kZNImageModelLab ? 3 : model == kZNImageModelCMYK ? 4 : 1;
}

// ZNImageWrite2 option: the target has a transparency plane that the
// written plane range leaves out; the written pixels become opaque.
enum : int { kZNImageOptionTargetTransparency = 64 };

// How an image was made, as ZNImageGetCreateParams gives it and
// ZNImageCreateWithParams3 takes it. transparency is 0 or 1 (the last plane
// is then alpha); flag is the caller's storage hint, recorded only.
struct ZNImageCreateParams {
    ZNRect bounds;
    int depth = 8;
    int planes = 3;
    int colorSpace = kZNImageModelRGB;
    int transparency = 0;
    int flag = 0;
};

// Parameters of the image aligner (which comes with the HDR and focus-stack
// builders): motion model, pyramid levels, iterations per level, the
// convergence step and the working depth (-1: the images' own).
struct ZNImageAlignParams {
    int motionType = 1;
    int pyramidLevels = 4;
    int iterations = 50;
    double epsilon = 0.001;
    int depth = -1;
};

// --- Making images -------------------------------------------------------

int ZNImageCreateWithParams2(const ZNRect &bounds, int depth, int planes, int colorSpace, int transparency, int flag,
                             ZNImageRef *outImage);
// Without transparency, flag 0.
int ZNImageCreateWithParams2(const ZNRect &bounds, int depth, int planes, int colorSpace, ZNImageRef *outImage);
int ZNImageCreateWithParams3(const ZNImageCreateParams &params, ZNImageRef *outImage);
int ZNImageGetCreateParams(ZNImageRef image, ZNImageCreateParams *outParams);

// Wraps the caller's packed interleaved buffer (which must hold
// width x height x planes x depth / 8 bytes) without copying it. The buffer
// stays the caller's until ZNImageSetFreeCB hands it over.
int ZNImageCreateMemory(const ZNRect &bounds, int depth, int planes, int colorSpace, int transparency, void *pixels,
                        ZNImageRef *outImage);
// Called once, with the wrapped buffer and refCon, when the image goes (or
// when an in-place conversion replaces the buffer). A later call replaces
// the callback.
typedef void (*ZNImageFreeCB)(void *pixels, void *refCon);
int ZNImageSetFreeCB(ZNImageRef image, ZNImageFreeCB callback, void *refCon);

ZNImageRef ZNImageRetain(ZNImageRef image);
void ZNImageRelease(ZNImageRef image);

// --- What an image is -----------------------------------------------------
// Null images give empty bounds and zeros.

ZNRect ZNImageGetBounds(ZNImageRef image);
int32_t ZNImageGetWidth(ZNImageRef image);
int32_t ZNImageGetHeight(ZNImageRef image);
int ZNImageGetDepth(ZNImageRef image);
int ZNImageGetNumPlanes(ZNImageRef image);
// Bytes of one sample of one plane: 1, 2 or 4.
int ZNImageGetPlaneBytes(ZNImageRef image);
// Bytes from one pixel to the next, and from one row to the next.
int ZNImageGetColumnBytes(ZNImageRef image);
int64_t ZNImageGetRowBytes(ZNImageRef image);
int ZNImageGetColorSpaceType(ZNImageRef image);
bool ZNImageGetTransparency(ZNImageRef image);
// Marks the last plane as transparency (or not); the pixels stay. 1005 for
// a one-plane image.
int ZNImageSetTransparency(ZNImageRef image, int transparency);
// The caller's kind tag (recorded).
int ZNImageSetType(ZNImageRef image, int type);
int ZNImageGetType(ZNImageRef image);
// The plane window a caller last set with ZNImageAdjustBounds (0 and
// planes - 1 until then). Reading and writing are not limited by it.
int ZNImageGetLoPlane(ZNImageRef image);
int ZNImageGetHiPlane(ZNImageRef image);

// Moves the image to bounds of the same size (1005 otherwise) and records
// the plane window; the pixels do not change. A plane of -1 means the last.
int ZNImageAdjustBounds(ZNImageRef image, const ZNRect &bounds, int loPlane, int hiPlane);
// Moves the origin (null: to (0, 0)).
int ZNImageAdjustOrigin(ZNImageRef image, const ZNPoint *origin = nullptr);

// --- Reading and writing --------------------------------------------------
// Interleaved samples of planes first..last of rect, row after row.
// lastPlane -1 is the image's last plane. rowBytes -1 or 0 means packed
// (rect width x plane count x plane bytes); a smaller explicit value is
// 1005.

int ZNImageRead2(ZNImageRef image, const ZNRect &rect, int firstPlane, int lastPlane, void *buffer, int64_t rowBytes,
                 int option);
int ZNImageWrite2(ZNImageRef image, const ZNRect &rect, int firstPlane, int lastPlane, const void *buffer,
                  int64_t rowBytes, int option);
int ZNImageRead(ZNImageRef image, const ZNRect &rect, int firstPlane, int lastPlane, void *buffer, int64_t rowBytes);
int ZNImageWrite(ZNImageRef image, const ZNRect &rect, int firstPlane, int lastPlane, const void *buffer,
                 int64_t rowBytes);

// The packed buffer itself (its row bytes: ZNImageGetRowBytes), pixel (x, y)
// of the bounds at row y - bounds.y, column x - bounds.x. Null for a null
// image. Every lock is paired with an unlock; while locked the buffer is
// never replaced.
void *ZNImageLockBuffer(ZNImageRef image);
void ZNImageUnlockBuffer(ZNImageRef image);

// Row access for per-pixel loops. The pointers stay valid while the access
// object lives (it holds a lock on the image).
class ZNImageAccess
{
public:
    explicit ZNImageAccess(ZNImageRef image);
    ~ZNImageAccess();
    ZNImageAccess(const ZNImageAccess &) = delete;
    ZNImageAccess &operator=(const ZNImageAccess &) = delete;

    // The first byte of pixel (left, row), or null when row or the span
    // left..left + width - 1 is not inside the bounds.
    const uint8_t *ReadRow(int32_t row, int32_t left, int32_t width) const;
    uint8_t *ReadWriteRow(int32_t row, int32_t left, int32_t width);

protected:
    ZNImageRef mImage = nullptr;
    uint8_t *mBase = nullptr;
};

// Rectangle reads that may reach past the bounds: outside pixels repeat
// the nearest edge pixel.
class ZNImageAccessWrapping : public ZNImageAccess
{
public:
    explicit ZNImageAccessWrapping(ZNImageRef image);
    ~ZNImageAccessWrapping();
    // All planes of rect, packed; null for an empty rect or a null image.
    // The result stays valid until the next call or the object's end.
    const uint8_t *ReadRect(const ZNRect &rect, int64_t *outRowBytes);

private:
    uint8_t *mScratch = nullptr;
    size_t mScratchSize = 0;
};

// --- Filling --------------------------------------------------------------

// Every sample of every plane to value, a fraction of full scale clamped
// to 0..1 (so 255 and 1.0 both mean white).
int ZNImageFill(ZNImageRef image, double value);
// Planes first..last (-1: last) get the colour: colour planes take its
// components in order, the transparency plane its alpha.
int ZNImageFillColor(ZNImageRef image, const ZNColor &color, int firstPlane, int lastPlane);
// Every plane 0: black and fully transparent.
int ZNImageFillTransparent(ZNImageRef image);
// Squares of size pixels, alternately white and (red, green, blue), opaque.
int ZNImageFillCheckerboard(ZNImageRef image, int size, float red, float green, float blue);

// --- Copies and conversions (each hands out a new image) -----------------

int ZNImageCreateCopy(ZNImageRef image, ZNImageRef *outImage);
// Without the transparency plane (a plain copy when there is none).
int ZNImageCreateCopyRemoveTransparency(ZNImageRef image, ZNImageRef *outImage);
// Images here always live in memory; both make a plain copy. (The file-
// backed tile store of the original library is left out.)
int ZNImageCreateMemImageFromImage(ZNImageRef image, ZNImageRef *outImage);
int ZNImageCreatFileImageFromImage(ZNImageRef image, ZNImageRef *outImage);
// The part of the image inside rect (clipped to the bounds; empty: 1005),
// keeping its position.
int ZNImageCreateSubImageFromImage(ZNImageRef image, const ZNRect &rect, ZNImageRef *outImage);
// A one-plane grey image of plane 0.
int ZNImageCreateMaskImageFromImage(ZNImageRef image, ZNImageRef *outImage);
// A copy in depth with the transparency of the flag (an added plane is
// opaque; a removed one is dropped), planes and model otherwise the same.
int ZNImageCreateNormalizedCopy(ZNImageRef image, int depth, int transparency, ZNImageRef *outImage);

// 8 <-> 16 exactly (x 257, rounded back); float clamps to 0..1 on the way
// to integers.
int ZNImageConvertToDepth(ZNImageRef image, int depth, ZNImageRef *outImage);
// In place: the image's buffer is replaced (1005 while it is locked).
int ZNImageConvertToDepth(ZNImageRef image, int depth);
// Converted, with an opaque transparency plane added when there is none.
int ZNImageConvertToDepthWithTransparency(ZNImageRef image, int depth, ZNImageRef *outImage);

// Turned a quarter clockwise; the bounds keep their origin.
int ZNImageRotate90CW(ZNImageRef image, ZNImageRef *outImage);
// Half the size (each side rounded up), every pixel the mean of its 2 x 2
// block.
int ZNImageCreateOneMip(ZNImageRef image, ZNImageRef *outImage);

// Tone curves on the colour planes, in place (transparency untouched):
enum : int {
    kZNImageGammaLinearToSRGB = 1,  // encode with the sRGB curve
    kZNImageGammaSRGBToLinear = 2,  // decode the sRGB curve
    kZNImageGamma22ToLinear = 3,    // decode a pure 2.2 gamma
    kZNImageGammaLinearTo22 = 4,    // encode with a pure 2.2 gamma
};
int ZNImageApplyGamma(ZNImageRef image, int kind);

// rect keeps its width (or, when it has none, its height) and takes the
// other side from the image's aspect ratio, rounded. 1005 when the image or
// both sides are empty.
int ZNImageCorrectApsectRatio(ZNImageRef image, ZNRect &rect);

// --- Blits and scaling ------------------------------------------------------
// Results never depend on the thread count.
//
// ZNImageBlit modes: 0 copies without scaling: sourceRect's pixels land at
// targetRect's origin, clipped to both images and to both rectangles; the
// other modes scale sourceRect (clipped to the source) onto targetRect
// (which must lie inside the target): 1 nearest neighbour, 2 bilinear,
// 3 bicubic, 4 area averaging (best for reductions). Both images need the
// same plane count; depths may differ.
int ZNImageBlit(ZNImageRef source, const ZNRect &sourceRect, ZNImageRef target, const ZNRect &targetRect, int mode);
int ZNImageBlit2(ZNImageRef source, const ZNRect &sourceRect, ZNImageRef target, const ZNRect &targetRect, int mode,
                 ZNProgressRef progress);
// quality: 0 nearest, 1 bilinear, 2 area, 3 bicubic, 4 Lanczos. threads <= 0
// means one per processor.
int ZNImageBlit3(ZNImageRef source, const ZNRect &sourceRect, ZNImageRef target, const ZNRect &targetRect,
                 int threads, int quality, ZNProgressRef progress);
// The image scaled by scale (each side at least 1 pixel, the origin scaled
// too) with ZNImageBlit3's quality.
int ZNImageCreateScaledImage2(ZNImageRef image, float scale, int threads, int quality, ZNImageRef *outImage);
// An unsharp-masked copy (radius 1 pixel, amount 50 %); the transparency
// plane is copied unchanged. mode is reserved (0).
int ZNImageCreateSharpendImage(ZNImageRef image, int threads, int mode, ZNImageRef *outImage);

// --- Diagnostics ------------------------------------------------------------

// Logs how many images are alive and their bytes.
void ZNImageDumpImageReport();
void ZNImageResetImageTracking();
// Recorded only; the per-object use log is left out.
void ZNImageSetLogObjectUse(bool enabled);
// Image dumps to a developer's folder are left out: logs the request.
int ZNImageDumpPathUTF8(ZNImageRef image, const char *name, int flags);
// Recorded only (every image is in memory here).
void ZNImageSetDefaultDataSourceType(int type);
int ZNImageGetDefaultDataSourceType();
