#pragma once

// Copies between Qt images and the core library's pixel images. Pixels are
// copied as they are (no colour management); QImage rows are padded, so
// every copy goes row by row through the scanlines.
//
// QImage to image (bounds at (0, 0), colour never premultiplied):
//  - Grayscale8 -> one grey plane, 8 bits; Grayscale16 -> the same, 16 bits;
//  - other formats of up to 8 bits a channel (including indexed and mono)
//    -> RGB, 8 bits, with a transparency plane when the format has alpha;
//  - 16-bit, 10-bit and floating-point formats -> RGB, 16 bits, with a
//    transparency plane when the format has alpha (floats clamp to 0..1);
//  - Alpha8 (no colour at all) and null images -> null.
//
// Image to QImage:
//  - grey 8/16 bits -> Grayscale8/Grayscale16;
//  - RGB 8 bits -> RGB888, with transparency RGBA8888;
//  - RGB 16 bits -> RGBX64 (opaque), with transparency RGBA64;
//  - grey with transparency -> RGBA8888/RGBA64 with equal colour channels;
//  - 32-bit float -> as 16 bits, clamped to 0..1;
//  - other colour models, plane layouts, and null images -> a null QImage.

#include "platform/core/ZNImage.h"

#include <QtGui/QImage>

class ZNQtImageUtils
{
public:
    // A new image for the caller to release, or null.
    static ZNImageRef createZNImageFromQImage(const QImage &image);
    // A QImage of the image's pixels, or a null QImage.
    static QImage createQImageFromZNImage(ZNImageRef image);
};
