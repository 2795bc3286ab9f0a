#pragma once

// The fixed zoom stops of a preview view.

#include "platform/qtcore/services/types/ZNFourCharCode.h"

#include <QtCore/QMetaType>

enum ZNPreviewZoomStop : uint32_t {
    kZNPreviewZoom100 = ZNFourCharCode("z100"),
    kZNPreviewZoomActual = ZNFourCharCode("zAct"),
    kZNPreviewZoom50 = ZNFourCharCode("z50p"),
    kZNPreviewZoom25 = ZNFourCharCode("z25p"),
    kZNPreviewZoomFit = ZNFourCharCode("zFit")
};

Q_DECLARE_METATYPE(ZNPreviewZoomStop)
