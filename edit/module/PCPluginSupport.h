#pragma once

// What the edit module object's source files share: its result codes, its
// name in the event log and the analytics key conversion.

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QString>

namespace pcplugin {

constexpr int kErrNoData = 1003;
constexpr int kErrNoDocument = 1006;
constexpr int kErrCancelled = 1007;
constexpr int kErrNotLoaded = 1016;
constexpr int kErrMissing = 1026;
constexpr int kErrNothingOpen = 1059;
constexpr int kErrNoProfile = 1062;

// The edit module's file, for its event log.
constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCPlugin";

// Logs a failure other than a cancel; returns the code.
inline int logFailure(int code, int line)
{
    return ZNLogFailure(code, kLogSource, line);
}

inline QString feature(CFStringRef name)
{
    return ZNCFStringToQString(name);
}

} // namespace pcplugin
