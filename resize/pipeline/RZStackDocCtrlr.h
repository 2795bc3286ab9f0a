#pragma once

// The resize module's document controller: a stack document of its own
// kind, and the question other areas ask of a photo's stored resize
// settings: the size it comes out at.

#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"

// The settings of a resize document for one image rectangle.
struct RZResizeSettings {
    ZNRectF outputRect;   // the document's rectangle after resizing
};

class RZStackDocCtrlr : public ZNCoreStackDocCtrlr
{
public:
    RZStackDocCtrlr() = default;

    // Builds the resize document's settings from the module's settings
    // archive for the image rectangle. Until the resize pipeline reads its
    // archives this answers 1025 (logged), so callers report no size
    // rather than a wrong one.
    static int createFromItem(CFDataRef settings, const ZNRectF &imageRect, RZResizeSettings &out);

protected:
    ZNCoreStackDocCtrlr *createEmpty() const override { return new RZStackDocCtrlr; }
};
