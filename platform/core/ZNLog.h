#pragma once

// The process log. Until a file logger is added, lines go to standard error;
// afterwards to the file as well. Every function is thread-safe; a line is
// written whole or not at all.
//
// Formats are printf formats with one addition: "%@" takes a reference-counted
// value (CFTypeRef) and prints its description (a string prints as itself,
// null prints "(null)").

#include "platform/corefoundation/CFBase.h"

#include <QtCore/qcontainerfwd.h>  // declares QStringList (an alias, so no plain forward declaration)

#include <cstdarg>

class QString;

// Logs "Event <code> (<file>:<line>)". The file is reduced to its base name.
void ZNLogEvent(int code, const char *file = nullptr, int line = 0);
#define ZN_LOG_EVENT(code) ZNLogEvent((code), __FILE__, __LINE__)
// The same for a result code: 0 and 1007 (the user cancelled, never an
// error) are not logged. Returns the code.
int ZNLogFailure(int code, const char *file = nullptr, int line = 0);
#define ZN_LOG_FAILURE(code) ZNLogFailure((code), __FILE__, __LINE__)

void ZNLog(const char *format, ...);
void ZNLogV(const char *format, va_list args);
// Same as ZNLog; the name says the format and its strings are UTF-8.
void ZNLogUTF8(const char *format, ...);
// level: 0 error, 1 warning, 2 notice, 3 info, 4 debug. The line is prefixed
// with the source name and, when non-zero, the code.
void ZNLogWithParams(int level, const char *source, int code, const char *format, ...);
void ZNLogWithParams(int level, CFStringRef source, int code, const char *format, ...);

// Writes the text as it is (no formatting; a newline is added when missing).
void ZNLogNoArgs(CFStringRef text);
// An error record "Error <code> in <domain> (<file>:<line>)", the file
// reduced to its base name.
void ZNLogError(const char *domain, int code, const char *file = nullptr, int line = 0);
void ZNLogError(CFStringRef domain, int code, const char *file = nullptr, int line = 0);

// A style record for ZNLogWithStyle: twelve flag bytes whose meaning is the
// caller's; the log writes the text the same way whatever they hold.
struct ZNLogStyle {
    unsigned char flags[12];
};
ZNLogStyle ZNLogGetDefaultLogStyle();
void ZNLogWithStyle(const ZNLogStyle &style, CFStringRef text);
void ZNLogWithStyle(const ZNLogStyle &style, const char *utf8Text);

// Whether debug assertions stop the process; the log only remembers it.
void ZNLogSetDebugAssert(bool enabled);
bool ZNLogGetDebugAssert();

// Adds a file that receives every later line (appended). Returns 0, or the
// error code 1002 when the file cannot be opened.
int ZNLogAddFileLogger(CFURLRef url);
int ZNLogAddFileLogger(const QString &path);
void ZNLogRemoveFileLoggers();

// An in-memory sink for tests: while capturing, every line is also kept.
namespace ZNLogCapture {
void start();
void stop();
QStringList lines();
void clear();
}
