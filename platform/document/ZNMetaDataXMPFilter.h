#pragma once

// Removing properties from an XMP packet: what an export strips from the
// source photo's packet before it goes into the written file, so that a
// category of values the user switched off does not come back through it.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QStringList>

// A new packet (one reference in *outXMP) without the properties whose
// exiv2 keys start with one of the prefixes ("Xmp.dc.subject",
// "Xmp.exif.GPS"); a structure or list goes with its members. 0, 1005 for
// a null packet or out argument, 1003 when xmp is not XMP.
int ZNMetaDataCreateXMPWithoutProperties(CFDataRef xmp, const QStringList &keyPrefixes, CFDataRef *outXMP);
