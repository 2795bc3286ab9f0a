#pragma once

// Crash reporting. Once the service runs, a fatal signal (segmentation
// fault, bus error, abort, illegal instruction, arithmetic fault) calls the
// registered crash callback on the crashing thread and, with the user's
// consent, writes a small text report into the local report folder; then
// the signal takes its default course. Nothing is ever sent anywhere.
//
// Every function returns 0 unless said; all run on the main thread except
// the crash path.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>

typedef void (*ZNCrashReportCrashCB)(void *context);

int ZNCrashReportSetUserName(CFStringRef name);
int ZNCrashReportSetUserEmail(CFStringRef email);
int ZNCrashReportSetProductInformation(CFStringRef productName, CFStringRef productVersion, CFStringRef edition);
// Adds the process's facts (platform, Qt version, process id) to the report.
int ZNCrashReportSetMetaData();
int ZNCrashReportStartup(CFStringRef productName, int buildMode, int editionType, int hostKind, bool consent);
int ZNCrashReportSetCrashCB(ZNCrashReportCrashCB callback, void *context);
// Installs the fatal-signal handlers. 1002 when the report folder cannot
// be made (consent given only).
int ZNCrashReportStartService();
// Removes the handlers and forgets the callback.
int ZNCrashReportShutdown();
bool ZNCrashReportIsServiceRunning();

// Runs the crash path without crashing: calls the callback and writes a
// report marked as a test. Returns 0, or 1002 when the report cannot be
// written (no report is written without consent).
int ZNCrashReportTestCrash();

// Where reports go; by default "CrashReports" in the application's local
// data folder. Set it before the service starts.
void ZNCrashReportSetReportFolder(const QString &folder);
QString ZNCrashReportReportFolder();
