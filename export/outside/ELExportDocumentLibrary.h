#pragma once

// What export uses of the document and image-format library: documents
// and their bounds, names and paths, layers, metadata, and the writers'
// file type ids with their extensions. Export reaches the library only
// through this header.

#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNMetaData.h"

#include <QtCore/QString>

namespace ELExportDocumentLibrary {

// The extension the writer prefers for a file type id, without the dot;
// empty for a type the library does not write.
inline QString preferredExtension(int fileType)
{
    return ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(fileType));
}

} // namespace ELExportDocumentLibrary
