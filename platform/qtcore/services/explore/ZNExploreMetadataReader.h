#pragma once

// Reads the metadata of image files (EXIF, IPTC and XMP, and an XMP
// sidecar beside the file) into catalog metadata properties, through the
// document library's metadata reader. Safe to call from several threads at
// once; never throws.

class QString;
class ZNExploreMetadataProperties;
struct ZNMetaData;

namespace ZNExploreMetadataReader {

// Fills props from the file at path. 0; 1059 when nothing is there; 1025
// when the file's format carries no metadata we can read (props are left
// alone); 1068 when the file claims to be an image (by its extension) but
// cannot be read as one: empty, truncated before its image header, or not
// an image at all.
int read(const QString &path, ZNExploreMetadataProperties &props);

// The values of a metadata object in catalog form: every property the
// object has a value for is set in props (the others are left alone). The
// camera orientation is the object's orientation. 0, or 1005 for a null
// object.
int fromMetaData(ZNMetaData *metaData, ZNExploreMetadataProperties &props);

// The XMP sidecar of the file at path ("name.xmp" or "name.ext.xmp"), or an
// empty string when it has none.
QString sidecarPath(const QString &path);

} // namespace ZNExploreMetadataReader
