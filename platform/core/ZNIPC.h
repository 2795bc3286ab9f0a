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

// Connections that must not show the token on the wire (the host bridge's
// two connections) open with a challenge-response instead, in four
// messages of the usual framing, each without a body:
//   client: request "auth", headers Role ("command" or "message"), Nonce
//           (32 fresh random bytes, hex) and, for a message connection,
//           Pair (what the server gave the command connection);
//   server: 200 with its own Nonce and Proof = HMAC-SHA256(token,
//           "server" | role | client nonce | server nonce | pair), hex;
//   client: checks that proof (else it closes: the server lacks the token)
//           and sends request "auth" with Proof = HMAC-SHA256(token,
//           "client" | role | client nonce | server nonce | pair);
//   server: checks it (else 403 and close) and answers 200, giving a
//           command connection its Pair, a random id that only that
//           client learns.
// Both sides log a failed proof. The token itself never crosses.
extern const CFStringRef kZNIPCAuthUri;           // "auth"
extern const CFStringRef kZNIPCAuthRoleHeader;    // "X-Hushdesk-Role"
extern const CFStringRef kZNIPCAuthNonceHeader;   // "X-Hushdesk-Nonce"
extern const CFStringRef kZNIPCAuthProofHeader;   // "X-Hushdesk-Proof"
extern const CFStringRef kZNIPCAuthPairHeader;    // "X-Hushdesk-Pair"
enum ZNIPCRole : int { kZNIPCRoleCommand = 1, kZNIPCRoleMessage = 2 };
// "command", "message"; the role of such a text, 0 for any other.
QByteArray ZNIPCRoleName(int role);
int ZNIPCRoleFromName(const QByteArray &name);
// 32 random bytes as 64 lower-case hex digits; whether text is one.
QByteArray ZNIPCCreateNonce();
bool ZNIPCIsNonce(const QByteArray &text);
// A handshake header as Latin-1 bytes (empty when absent), and setting one.
QByteArray ZNIPCHeaderBytes(ZNHttpMessageRef message, CFStringRef name);
void ZNIPCSetHeaderBytes(ZNHttpMessageRef message, CFStringRef name, const QByteArray &value);
// side: 's' for the server's proof, 'c' for the client's.
QByteArray ZNIPCAuthProof(const QByteArray &token, char side, int role, const QByteArray &clientNonce,
                          const QByteArray &serverNonce, const QByteArray &pair);
// The client's half on a fresh open stream. inOutPair: filled for a
// command connection, given for a message connection. 0, the stream's
// error, or kZNIPCErrorRefused when either side failed its proof (logged).
int ZNIPCAuthenticateClient(ZNStreamRef stream, const QByteArray &token, int role, QByteArray *inOutPair);

QString ZNIPCEndpointFilePath(const QString &productName);
// 256 random bits from the system's generator, as 64 lower-case hex digits.
QByteArray ZNIPCCreateToken();
// Replaces the file atomically (written aside with mode 0600, then renamed
// over it). 0 or 1002.
int ZNIPCWriteEndpointFile(const QString &productName, uint16_t port, const QByteArray &token);
// 0, or kZNIPCErrorNoEndpoint when the file is missing, unreadable, not a
// plain file of this user, readable or writable by others, or incomplete.
int ZNIPCReadEndpointFile(const QString &productName, uint16_t *outPort, QByteArray *outToken);
// The same with the process id of the file's writer (0 when it has none).
int ZNIPCReadEndpointFile(const QString &productName, uint16_t *outPort, QByteArray *outToken, int32_t *outPID);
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
