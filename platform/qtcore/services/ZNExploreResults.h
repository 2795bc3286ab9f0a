#pragma once

// Result codes of the catalog service. Every operation returns 0 or one of
// these; out values are empty (null items, invalid keys) on failure.

namespace ZNExploreResult {
enum : int {
    kOK = 0,
    kCannotOpen = 1002,        // the catalog's folder or database file cannot be made or opened
    kBadArgument = 1005,       // an argument the operation cannot use (a version without its photo, ...)
    kMissingItem = 1006,       // the key names no item of the catalog
    kCancelled = 1007,
    kNotSupported = 1025,      // not an image or video file, or a format whose metadata cannot be read
    kNoObject = 1026,          // an empty key, path or item was given
    kFileNotFound = 1059,      // nothing exists at the path
    kNoService = 1063,         // the service is shut down or shutting down
    kCorruptImage = 1068,      // the file claims to be an image but cannot be read as one
    kNotAPhoto = 1076,         // the item or path is of another kind than the operation needs
    kCatalogDamaged = 1082,    // the database is damaged and was not recovered
    kCatalogTooNew = 1084,     // the database was made by a newer version of the program
    kWriteFailed = 1085        // a database statement failed; the database is as it was before the call
};
}
