#pragma once

// TCP sockets of the local request protocol, blocking with time-outs.
//
// Only the IPv4 loopback address is ever used: host names are not looked up
// ("localhost" is taken as 127.0.0.1, any other name is refused) and an
// address outside 127.0.0.0/8 is refused, so nothing made with these
// functions talks to another computer. Listening sockets bind 127.0.0.1.
//
// A socket is reference counted (created with one reference). One thread at
// a time reads or writes a socket; ZNSocketShutdown may be called from any
// thread to wake a thread blocked in it. Results are 0 or an error code; the
// codes of failed transfers follow the usual socket numbering below, so
// that callers can tell a time-out or a reset from a protocol error.

#include "platform/corefoundation/CFBase.h"

#include <cstddef>
#include <cstdint>

typedef struct __ZNSocket *ZNSocketRef;

enum : int {
    kZNSocketErrorAddressNotAvailable = 10049,  // no address set, or not a loopback address
    kZNSocketErrorConnectionAborted = 10053,    // shut down on this side
    kZNSocketErrorConnectionReset = 10054,      // the peer reset or closed in the middle of a transfer
    kZNSocketErrorNotConnected = 10057,
    kZNSocketErrorTimedOut = 10060,
    kZNSocketErrorConnectionRefused = 10061,
    kZNSocketErrorClosed = 10101,               // the peer closed the connection cleanly
};

// Nothing to prepare on this system; 0. Kept so that callers written for
// systems that need it stay unchanged.
int ZNSocketInitialize();

ZNSocketRef ZNSocketCreate();
ZNSocketRef ZNSocketRetain(ZNSocketRef socket);
// Closes the socket when the last reference goes.
void ZNSocketRelease(ZNSocketRef socket);

// The peer address: "localhost" (any case) or a dotted IPv4 loopback
// address, and the port. 0, 1026 without a socket or host,
// kZNSocketErrorAddressNotAvailable for any other host.
int ZNSocketSetAddressHostName(ZNSocketRef socket, CFStringRef host, uint16_t port);
// The address as opaque bytes, owned by the socket (valid until the address
// changes); null when none is set. Used to aim a second socket at the same
// peer with ZNSocketSetAddressData.
CFDataRef ZNSocketGetAddressData(ZNSocketRef socket);
int ZNSocketSetAddressData(ZNSocketRef socket, CFDataRef address);

// Time-outs of every later read and write (and of connecting, which uses
// the write time-out); 0 waits without limit, the default. Seconds, or
// milliseconds with the second form.
int ZNSocketSetTimeouts(ZNSocketRef socket, int readSeconds, int writeSeconds);
int ZNSocketSetTimeoutsMs(ZNSocketRef socket, int readMs, int writeMs);

// Connects to the address set. A socket that is already open is closed and
// connected anew. 0, kZNSocketErrorConnectionRefused, kZNSocketErrorTimedOut
// or kZNSocketErrorAddressNotAvailable.
int ZNSocketOpen(ZNSocketRef socket);
int ZNSocketClose(ZNSocketRef socket);
bool ZNSocketIsOpen(ZNSocketRef socket);
// Ends both directions of an open socket without closing it: a read or wait
// blocked in another thread returns at once. Any thread.
void ZNSocketShutdown(ZNSocketRef socket);
// Ends only the reading direction the same way: blocked and later reads
// return kZNSocketErrorConnectionAborted, writes still go out. Any thread.
void ZNSocketShutdownInput(ZNSocketRef socket);

// Reads what has arrived, at most length bytes, waiting up to the read
// time-out for the first byte. *outRead is 0 when the peer has closed (the
// result is still 0).
int ZNSocketRead(ZNSocketRef socket, void *buffer, size_t length, size_t *outRead);
// Writes all bytes, waiting up to the write time-out each time the peer
// does not take them.
int ZNSocketWrite(ZNSocketRef socket, const void *bytes, size_t length);
// Waits until something can be read (data or the peer's close). timeoutMs
// < 0 waits without limit. 0 or kZNSocketErrorTimedOut.
int ZNSocketWaitReadable(ZNSocketRef socket, int timeoutMs);

// Server side. Listens on 127.0.0.1 at the port (0: a free port). 0, or
// 1002 when the port cannot be bound.
int ZNSocketListen(ZNSocketRef socket, uint16_t port);
// Waits up to timeoutMs (< 0: without limit) for a connection and returns
// it as a new open socket. kZNSocketErrorTimedOut, or
// kZNSocketErrorConnectionAborted once the listener was shut down.
int ZNSocketAccept(ZNSocketRef listener, int timeoutMs, ZNSocketRef *outSocket);
// The local port (of a listener: the one it listens on) and the peer's
// port; 0 when not open.
uint16_t ZNSocketGetLocalPort(ZNSocketRef socket);
uint16_t ZNSocketGetPeerPort(ZNSocketRef socket);
// The IPv4 address (host byte order) and port of this end and of the
// peer's end; false when the socket is not open.
bool ZNSocketGetLocalAddress(ZNSocketRef socket, uint32_t *outAddress, uint16_t *outPort);
bool ZNSocketGetPeerAddress(ZNSocketRef socket, uint32_t *outAddress, uint16_t *outPort);
// Whether a read would return at once (data has arrived or the peer has
// closed), without waiting. Any thread.
bool ZNSocketHasInput(ZNSocketRef socket);
// Waits up to timeoutMs (< 0: without limit) until at least one of the
// sockets can be read (data, the peer's close, or on a listener a
// connection) and sets outReadable[i] for each. 0 or kZNSocketErrorTimedOut.
// No other thread may close these sockets meanwhile.
int ZNSocketWaitAnyReadable(const ZNSocketRef *sockets, size_t count, int timeoutMs, bool *outReadable);
