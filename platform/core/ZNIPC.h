#pragma once

// Reaching a running program's local request server.
//
// While its server listens, a program keeps an endpoint file: the port and
// a secret token made anew at every start, readable by the user only. A
// client reads it, connects to 127.0.0.1 at that port and sends the token
// in the kZNIPCTokenHeader header of every request; the server refuses
// requests without it. So only processes of the same user that can read
// the file can talk to the server.
//
// File: "<runtime folder>/<product>.ipc" (the runtime folder of the user's
// session, else the user's data folder), mode 0600, text lines
// "port=<n>", "token=<hex>" and "pid=<n>". Characters of the product name
// other than letters, digits, '.', '-' and '_' become '_'.

#include "platform/core/ZNHttpMessage.h"

#include <cstdint>

class QByteArray;
class QString;

enum : int {
    kZNIPCErrorNoEndpoint = 1016,  // no endpoint file, or one that is not safely the user's
    kZNIPCErrorRefused = 1003,     // the server answered with an error status (bad token, bad request)
};

// The header that carries the token: "X-Hushdesk-Token".
extern const CFStringRef kZNIPCTokenHeader;

QString ZNIPCEndpointFilePath(const QString &productName);
// 256 random bits from the system's generator, as 64 lower-case hex digits.
QByteArray ZNIPCCreateToken();
// Replaces the file atomically (written aside with mode 0600, then renamed
// over it). 0 or 1002.
int ZNIPCWriteEndpointFile(const QString &productName, uint16_t port, const QByteArray &token);
// 0, or kZNIPCErrorNoEndpoint when the file is missing, unreadable, not a
// plain file of this user, readable or writable by others, or incomplete.
int ZNIPCReadEndpointFile(const QString &productName, uint16_t *outPort, QByteArray *outToken);
// Removes the file only while it still holds this token, so that a server
// that stops does not take away the file of another one that replaced it.
void ZNIPCRemoveEndpointFile(const QString &productName, const QByteArray &token);

// Token comparison in time independent of where the two differ.
bool ZNIPCTokensEqual(const QByteArray &a, const QByteArray &b);
// Sets the token header of a request.
int ZNIPCSetRequestToken(ZNHttpMessageRef request, const QByteArray &token);

// Connects to the product's server: a new open stream (the caller releases
// it) whose socket has timeoutMs for reads and writes (0: no limit), and
// the token to send. kZNIPCErrorNoEndpoint or a socket error.
int ZNIPCConnect(const QString &productName, int timeoutMs, ZNStreamRef *outStream, QByteArray *outToken);
// One exchange on a connection: sets the token on the request, writes it
// and reads the reply into response. kZNIPCErrorRefused when the reply's
// status is not 2xx (the response holds it).
int ZNIPCExchange(ZNStreamRef stream, const QByteArray &token, ZNHttpMessageRef request, ZNHttpMessageRef response);
// Connect, one exchange, close.
int ZNIPCSendRequest(const QString &productName, ZNHttpMessageRef request, ZNHttpMessageRef response, int timeoutMs);
// The same for a request made of the uri, the command (may be null) and
// the parameters (may be null; values as ZNHttpMessageAddParamValue takes).
int ZNIPCSendRequest(const QString &productName, CFStringRef uri, CFStringRef cmd, CFDictionaryRef params,
                     int timeoutMs, ZNHttpMessageRef response);
