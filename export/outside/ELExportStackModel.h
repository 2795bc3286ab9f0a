#pragma once

// What export asks of the edit module's stack model: the rectangle a photo
// develops to under a stored settings archive, without building its pixels.

#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFBase.h"

namespace ELExportStackModel {

// The rectangle that the image rectangle becomes under the settings
// archive (after its crop). 0, or the archive's load failure (1026 no
// archive, 1005 a malformed one).
int availableSettingsArchive(CFDataRef settings, const ZNRectF &imageRect, ZNRectF &developed);

// A float rectangle in whole pixels, each field rounded to nearest.
ZNRect integerRect(const ZNRectF &rect);

} // namespace ELExportStackModel
