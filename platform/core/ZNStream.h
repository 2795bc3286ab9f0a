#pragma once

// Byte streams: over a socket (blocking, with the socket's time-outs) and
// over memory. A stream is reference counted (created with one reference)
// and used by one thread at a time. Results are 0 or an error code; a
// socket stream passes on the socket's codes (ZNSocket.h).

#include "platform/core/ZNSocket.h"

#include <cstdint>

typedef struct __ZNStream *ZNStreamRef;

// A stream over the socket, which it retains. Reads are buffered; writes go
// straight to the socket.
ZNStreamRef ZNStreamCreateForSocket(ZNSocketRef socket);
// A memory stream holding a copy of data (null: empty), positioned at its
// start. Writes replace bytes from the position on and extend the data.
ZNStreamRef ZNStreamCreateForData(CFDataRef data);

ZNStreamRef ZNStreamRetain(ZNStreamRef stream);
void ZNStreamRelease(ZNStreamRef stream);

// A socket stream connects its socket when it is not open yet (ZNSocketOpen)
// and closes it on ZNStreamClose. A memory stream needs neither: both
// return 0.
int ZNStreamOpen(ZNStreamRef stream);
int ZNStreamClose(ZNStreamRef stream);

// Reads up to length bytes, waiting until all have come or the stream has
// ended: *outRead < length only at the end of the stream (the result is
// still 0). A socket time-out or reset is returned as such; bytes read
// before it are counted in *outRead.
int ZNStreamRead(ZNStreamRef stream, void *buffer, uint64_t length, uint64_t *outRead);
int ZNStreamWrite(ZNStreamRef stream, const void *bytes, uint64_t length);
// The string's UTF-8 bytes, without terminator.
int ZNStreamWriteString(ZNStreamRef stream, CFStringRef string);

// 0 as soon as a read would not wait (buffered bytes, data on the socket or
// its end), kZNSocketErrorTimedOut after timeoutMs (< 0: no limit). Memory
// streams never wait.
int ZNStreamWaitForData(ZNStreamRef stream, int timeoutMs);

// The bytes of a memory stream, owned by the stream and valid until its next
// write; null for a socket stream.
CFDataRef ZNStreamGetData(ZNStreamRef stream);
// The position of a memory stream; setting it past the end is refused
// (1025 also for socket streams, which cannot be positioned).
int ZNStreamSetPos(ZNStreamRef stream, int64_t position);
int64_t ZNStreamGetPos(ZNStreamRef stream);

// The socket of a socket stream (owned by the stream), or null.
ZNSocketRef ZNStreamGetSocket(ZNStreamRef stream);
