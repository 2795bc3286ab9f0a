#pragma once

// The preview service's renderer of the application: each preview that no
// cache holds is loaded and rendered by an ELPhotoBuilder, with the photo's
// stored settings, then brought to 8-bit sRGB and turned upright. The
// application registers it with the preview service at start-up.
//
// A file whose pixels the builder cannot bring to sRGB (a CMYK photo) is
// decoded by the service's default renderer instead.

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"

class ELPhotoBuilderRenderer : public IZNPreviewRenderer
{
public:
    int render(const ZNPreviewSvcParams &params, ZNProgressRef progress, QImage &out,
               QSize *outDocumentSize) override;

    // The builder's rendered picture as an upright 8-bit sRGB QImage
    // (RGB32, or ARGB32 with transparency). 1025 for colour models other
    // than RGB and grey.
    static int toDisplayImage(ZNImageRef image, ZNColorProfileRef profile, int orientation, QImage &out);
};
