#pragma once

// Making and freeing masks, for the layer that owns them.

#include "platform/document/ZNMask.h"

// A mask holding image (retained; may be null) with bounds.
ZNMaskRef ZNMaskCreateInternal(ZNImageRef image, const ZNRect &bounds);
// A mask like mask with a copy of its image (a shared image would let an
// edit of one document's mask show in the other); null when the copy fails.
ZNMaskRef ZNMaskCreateCopyInternal(ZNMaskRef mask);
void ZNMaskDestroyInternal(ZNMaskRef mask);
