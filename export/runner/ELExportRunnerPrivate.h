#pragma once

// Helpers shared by the runner's stage files: the two logs and codes.

#include "export/runner/ELExportRunner.h"
#include "platform/core/ZNLog.h"

#include <QtCore/QCoreApplication>

namespace ELExportRunnerPrivate {

constexpr int kErrNotMade = 1002;
constexpr int kErrNothingToExport = 1003;
constexpr int kErrBadValue = 1005;
constexpr int kErrNoDocument = 1006;
constexpr int kErrCancelled = 1007;
constexpr int kErrNoPreset = 1016;
constexpr int kErrUnsupported = 1025;
constexpr int kErrNoData = 1026;
constexpr int kErrEmptyFolder = 1029;
constexpr int kErrNoDestination = 1034;
constexpr int kErrMissingFile = 1059;
constexpr int kErrNoCatalog = 1063;
constexpr int kErrOutOfSpace = 1079;
constexpr int kErrNoFolder = 1113;

// Writes the code to the event log under the runner's source name unless it
// is 0 or a cancel; returns it.
inline int logCode(int code, int line)
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, ELExportRunner::kLogSource, line);
    return code;
}
#define EL_RUNNER_LOG(code) ELExportRunnerPrivate::logCode((code), __LINE__)

// A user-log text through the translation of the plain QObject context.
inline QString userText(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

inline bool verbose(const ELExportSession &session, int level = 1)
{
    return session.verbosity >= level;
}

} // namespace ELExportRunnerPrivate
