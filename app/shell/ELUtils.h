#pragma once

#include "platform/corefoundation/CFBase.h"

class QString;

// Application-wide utility operations.
namespace ELUtils {

// Reads the whole file into a new data object. 0 on success (the caller owns
// out), else the file's error code with out null; a short read is an error.
int readFileData(const QString &path, CFDataRef &out);

} // namespace ELUtils
