#pragma once

// The process error mode of the Windows API, which decides whether the
// system shows its own boxes for critical errors and missing media. Linux has
// no such boxes, so the mode is only remembered: SetErrorMode stores the new
// flags and returns the previous ones, GetErrorMode returns what is stored.
// Both are thread-safe.

using UINT = unsigned int;

enum : UINT {
    SEM_FAILCRITICALERRORS = 0x0001,
    SEM_NOGPFAULTERRORBOX = 0x0002,
    SEM_NOALIGNMENTFAULTEXCEPT = 0x0004,
    SEM_NOOPENFILEERRORBOX = 0x8000
};

UINT SetErrorMode(UINT mode);
UINT GetErrorMode();
