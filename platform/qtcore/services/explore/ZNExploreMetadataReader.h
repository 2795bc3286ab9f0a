#pragma once

// Reads the metadata of image files (EXIF, IPTC and XMP, and an XMP
// sidecar beside the file) into catalog metadata properties. Safe to call
// from several threads at once; never throws.

class QString;
class ZNExploreMetadataProperties;

namespace ZNExploreMetadataReader {

// Fills props from the file at path. 0; 1059 when nothing is there; 1025
// when the file's format carries no metadata we can read (props are left
// alone); 1068 when the file claims to be an image (by its extension) but
// cannot be read as one: empty, truncated before its image header, or not
// an image at all.
int read(const QString &path, ZNExploreMetadataProperties &props);

// The XMP sidecar of the file at path ("name.xmp" or "name.ext.xmp"), or an
// empty string when it has none.
QString sidecarPath(const QString &path);

} // namespace ZNExploreMetadataReader
