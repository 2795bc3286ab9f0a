#pragma once

#include "platform/corefoundation/CFBase.h"

class QString;
class TYLSettings;

// Application-wide utility operations.
namespace ELUtils {

// Reads the whole file into a new data object. 0 on success (the caller owns
// out), else the file's error code with out null; a short read is an error.
int readFileData(const QString &path, CFDataRef &out);

// A new INI settings store of the product (user scope; the product's
// preference folder and name as organisation and application), owned by the
// caller; null when the product registry has no such product.
TYLSettings *createProductSettings(CFStringRef productID);

} // namespace ELUtils
