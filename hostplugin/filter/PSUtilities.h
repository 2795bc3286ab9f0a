#pragma once

// Small services of the plug-in's entry code and controller: log lines in
// the plug-in's style, the build and launch banner, the host document's
// XMP document identifier, a file reference of a host descriptor and the
// UTF-16 text of a host handle. Host thread, except that PSLogLine may be
// called from any thread.

#include "platform/filterplugin/FilterPluginAPI.h"
#include "platform/os/ZNOSVersion.h"

#include <cstdint>
#include <string>

// The longest line PSLogLine writes, in bytes; a longer line is cut at a
// character boundary.
inline constexpr size_t kPSLogLineMax = 4096;
// The most bytes of a descriptor's "Path" text.
inline constexpr size_t kPSMaxPathBytes = 1024;
// PSReadHandleText's result for an empty handle or one that cannot be
// locked.
inline constexpr int32_t kPSErrHandleText = -30900;

// printf-style; one line to the log.
void PSLogLine(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// "===== <name> (<system> <major>.<minor>.<build>[ <service pack>], <configuration>) Built <date> <time>,
// Launched <ctime text>". The name is taken as text, never as a format.
std::string PSFormatBuildBanner(const char *name, const ZNOSVersionInfo &system, const char *configuration,
                                const char *buildDate, const char *buildTime, const char *launchTime);
// The banner of this build and system at the current time, written with
// PSLogLine.
void PSLogBuildBanner(const char *name);

// The identifier of the host document's XMP packet ("xmpd"): the text
// between the DocumentID tags after its last ':'; empty when there is none.
void PSGetXMPDocumentID(PIFilterRecord *record, std::string &outID);
// The identifier in an XMP packet of size bytes (the search stays inside).
std::string PSXMPDocumentIDFromPacket(const char *packet, size_t size);

// True when the descriptor names a file: its file-system path is appended
// to outPath and outType is its "Type" (0 without one). Raises PSSuiteError
// when the descriptor suite cannot be had.
bool PSReadFileReference(PIActionDescriptor descriptor, std::string &outPath, int32_t &outType);

// The handle's size / 2 UTF-16 units (an odd last byte dropped); 0 or
// kPSErrHandleText. Raises PSSuiteError when the handle suite cannot be
// had.
int32_t PSReadHandleText(PIHandle handle, std::u16string &outText);
