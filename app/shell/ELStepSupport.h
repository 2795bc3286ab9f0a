#pragma once

// Small helpers shared by the start-up steps and their stops.

#include "platform/core/ZNLog.h"

class QString;
class ZNQtPath;

// A user's cancel: passed on, never logged.
constexpr int kELUserCancelled = 1007;

// Logs a failure code (never a cancel) at the caller's place and passes it on.
inline int elLogFailure(int code, const char *file, int line)
{
    return ZNLogFailure(code, file, line);
}
#define EL_LOGGED(expr) elLogFailure((expr), __FILE__, __LINE__)

// The configured product's name, and its per-user application-data folder
// (created when missing).
QString elProductName();
ZNQtPath elUserAppDataFolder();
