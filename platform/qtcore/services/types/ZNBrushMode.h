#pragma once

// The mode of a masking or retouching brush.

#include "platform/qtcore/services/types/ZNFourCharCode.h"

#include <QtCore/QMetaType>

enum ZNBrushMode : uint32_t {
    kZNBrushModePaintIn = ZNFourCharCode("ptIN"),   // reveals
    kZNBrushModePaintOut = ZNFourCharCode("pOUT"),  // conceals
    kZNBrushModeErase = ZNFourCharCode("eras")
};

Q_DECLARE_METATYPE(ZNBrushMode)
