#pragma once

// What a preview view shows of its photo: the magnification (0 = fit), the
// zoom stop it came from, the photo point at the centre of the view and the
// view's size in pixels. Views hand it to each other to keep in step.

#include "platform/core/ZNGeometry.h"
#include "platform/qtcore/services/types/ZNPreviewZoomStop.h"

#include <QtCore/QMetaType>

struct ZNPreviewScene {
    float magnification = 0;
    ZNPreviewZoomStop zoomStop = kZNPreviewZoomFit;
    ZNPointF center;
    ZNSize viewSize;

    friend bool operator==(const ZNPreviewScene &a, const ZNPreviewScene &b)
    {
        return a.magnification == b.magnification && a.zoomStop == b.zoomStop && a.center == b.center
            && a.viewSize == b.viewSize;
    }
};

Q_DECLARE_METATYPE(ZNPreviewScene)
