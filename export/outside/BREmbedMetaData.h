#pragma once

// Writing a catalog item's metadata into the item's own file (the copy an
// original export made). JPEG files get the values rewritten in place,
// TIFF-structured files (TIFF, DNG) get the values' XMP laid over theirs;
// other kinds keep their file as it is (the values reach them through the
// catalog and sidecars instead). The file is replaced in one step, so a
// failure leaves it as it was.

#include "platform/core/ZNProgressRef.h"

class ZNExploreBaseItem;

namespace BREmbedMetaData {

// 0; 1005 without an item or path; 1007 when the progress was cancelled
// before the write; the metadata writer's code otherwise.
int embedMetaData(ZNExploreBaseItem *item, ZNProgressRef progress);

} // namespace BREmbedMetaData
