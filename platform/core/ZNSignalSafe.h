#pragma once

// Output that is safe from a signal handler or a crash path: no allocation,
// no locks, only plain system calls.

#include <cstddef>

// Writes all length bytes of text to fd, going on after short writes; stops
// quietly at the first failed write, as there is no one to tell.
void ZNSignalSafeWriteAll(int fd, const char *text, size_t length);
