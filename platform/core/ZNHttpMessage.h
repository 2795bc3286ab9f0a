#pragma once

// HTTP-style messages of the local request protocol: a request (a uri, a
// command and named parameters) or a response (a status), each with at most
// one content. Messages are reference counted (created with one reference)
// and used by one thread at a time. "Get" results are owned by the message
// and stay valid until the message changes or is released; "Copy" results
// belong to the caller.
//
// Wire form (HTTP/1.1 framing, one message after the other on a stream):
//
//   POST /<uri>[?<query>] HTTP/1.1       request line (a response starts
//                                        with "HTTP/1.1 <status> <reason>")
//   Content-Type: <type>                 only when there is a body
//   Content-Length: <bytes>              always; there is no chunked form
//   <other headers>                      e.g. the local server's token
//   <empty line>
//   <body>                               exactly Content-Length bytes
//
// Lines end with CR LF (a bare LF is accepted on reading). Header names are
// compared without regard to case. The header block (start line, headers
// and the empty line) may be at most kZNHttpMaxHeaderBytes long, the body
// at most kZNHttpMaxBodyBytes.
//
// The body has one of two forms:
// - Message form, Content-Type "application/x-plist" (kZNHttpContentTypeMessage):
//   an XML property list whose root is a dictionary with the optional keys
//   "params" (a dictionary: the parameters, the command under "cmd") and
//   "content" (the content: a dictionary, or data for binary content). It is
//   written whenever a message has parameters or a content and no raw
//   content.
// - Raw form, any other Content-Type (for instance "application/json"): the
//   body is the raw content as it is. The parameters of such a request
//   travel in the query string of its request line, percent-encoded
//   ("?cmd=status&id=4&arg=a&arg=b"): strings, numbers and booleans as text
//   and an array as the key repeated; a response with raw content carries no
//   parameters.
// On reading, parameters of the query string (strings; a repeated key gives
// an array) are merged below those of the body. The uri is the percent-
// decoded path without its leading "/".
//
// Values are those of the property-list model (strings, numbers, booleans,
// dates, data, arrays, dictionaries with string keys).

#include "platform/core/ZNStream.h"

#include <cstdint>

// The same handle type the Qt layers pass around.
typedef struct __ZNHttpMessage *ZNHttpMessageRef;

enum : int {
    kZNHttpErrorMalformed = 1005,     // not a message of this protocol (start line, header, body form)
    kZNHttpErrorTooLarge = 1013,      // header block or body over its limit
    kZNHttpErrorTruncated = kZNSocketErrorConnectionReset,  // the stream ended inside a message
    kZNHttpErrorNoMessage = kZNSocketErrorClosed,           // the stream ended before a message began
};

constexpr int kZNHttpMaxHeaderBytes = 16 * 1024;
constexpr int64_t kZNHttpMaxBodyBytes = 64 * 1024 * 1024;
// The most a message may be allowed with ZNHttpMessageSetLimits.
constexpr int64_t kZNHttpMaxBodyBytesAllowed = int64_t(2) * 1024 * 1024 * 1024;

// "application/x-plist" and "application/json".
extern const CFStringRef kZNHttpContentTypeMessage;
extern const CFStringRef kZNHttpContentTypeJson;
// "application/x-znbplist": the message form in the binary property-list
// encoding (ZNBinaryPlist.h), in which data are raw bytes. Read always;
// written by messages set to it with ZNHttpMessageSetBinaryForm.
extern const CFStringRef kZNHttpContentTypeBinaryMessage;

// A request with the uri and the command (the parameter "cmd"); either may
// be null, which makes an empty request to read into.
ZNHttpMessageRef ZNHttpMessageCreateRequest(CFStringRef uri, CFStringRef cmd);
// An empty response with status 200, to fill or to read into.
ZNHttpMessageRef ZNHttpMessageCreateResponse();
ZNHttpMessageRef ZNHttpMessageRetain(ZNHttpMessageRef message);
void ZNHttpMessageRelease(ZNHttpMessageRef message);

bool ZNHttpMessageIsRequest(ZNHttpMessageRef message);
// Request: the uri (empty string when none) and the method ("POST" unless
// read otherwise).
CFStringRef ZNHttpMessageGetUri(ZNHttpMessageRef message);
CFStringRef ZNHttpMessageGetMethod(ZNHttpMessageRef message);
// Response: the status code (200 by default).
int ZNHttpMessageGetStatus(ZNHttpMessageRef message);
int ZNHttpMessageSetStatus(ZNHttpMessageRef message, int status);

// Parameters. Adding a key that exists replaces its value. 0, or 1026 when
// the message, key or value is missing.
int ZNHttpMessageAddParamString(ZNHttpMessageRef message, CFStringRef key, CFStringRef value);
int ZNHttpMessageAddParamInt(ZNHttpMessageRef message, CFStringRef key, int32_t value);
// The parameter key with an array value (for instance the arguments of a
// hand-over).
int ZNHttpMessageAddParams(ZNHttpMessageRef message, CFStringRef key, CFArrayRef values);
int ZNHttpMessageAddParamValue(ZNHttpMessageRef message, CFStringRef key, CFTypeRef value);
// All parameters (never null for a valid message).
CFDictionaryRef ZNHttpMessageGetParams(ZNHttpMessageRef message);
CFTypeRef ZNHttpMessageGetParam(ZNHttpMessageRef message, CFStringRef key);
// The parameter when it is a string, else null; GetParamCmd reads "cmd".
CFStringRef ZNHttpMessageGetParamString(ZNHttpMessageRef message, CFStringRef key);
CFStringRef ZNHttpMessageGetParamCmd(ZNHttpMessageRef message);
// A number, a boolean or a decimal string as an integer; defaultValue when
// the parameter is missing or is none of these.
int32_t ZNHttpMessageGetParamInt(ZNHttpMessageRef message, CFStringRef key, int32_t defaultValue = 0);
// The parameter as an array for the caller: a copy of an array, or a
// single value wrapped in one; null when missing.
CFArrayRef ZNHttpMessageGetParamAsArrayCopy(ZNHttpMessageRef message, CFStringRef key);

// Content. SetContent takes a dictionary (copied) or data (binary content);
// null removes the content. The SetContent... forms with a key set one
// entry of the dictionary content, making it when needed. Each replaces a
// raw content.
int ZNHttpMessageSetContent(ZNHttpMessageRef message, CFTypeRef content);
int ZNHttpMessageSetContentValue(ZNHttpMessageRef message, CFStringRef key, CFTypeRef value);
int ZNHttpMessageSetContentInt(ZNHttpMessageRef message, CFStringRef key, int32_t value);
int ZNHttpMessageSetContentString(ZNHttpMessageRef message, CFStringRef key, CFStringRef value);
// Raw content: the bytes as they are, sent with the content type (null:
// "application/octet-stream"). SetContentJson is the JSON form.
int ZNHttpMessageSetRawContent(ZNHttpMessageRef message, CFDataRef bytes, CFStringRef contentType);
int ZNHttpMessageSetContentJson(ZNHttpMessageRef message, CFDataRef utf8Json);
// The dictionary content; for raw JSON content whose top level is an
// object, that object. Null otherwise.
CFDictionaryRef ZNHttpMessageGetContent(ZNHttpMessageRef message);
// The raw content, or the binary content of the message form; null
// otherwise.
CFDataRef ZNHttpMessageGetRawContent(ZNHttpMessageRef message);
// The content type the body has (as read, or as it would be written); null
// without a body.
CFStringRef ZNHttpMessageGetRawContentType(ZNHttpMessageRef message);

// Further headers. Content-Type, Content-Length and Transfer-Encoding are
// the message's own and cannot be set (1009); a name that is not a header
// token or a value with a line break gives kZNHttpErrorMalformed. A null
// value removes the header. GetHeader gives null when absent.
int ZNHttpMessageSetHeader(ZNHttpMessageRef message, CFStringRef name, CFStringRef value);
CFStringRef ZNHttpMessageGetHeader(ZNHttpMessageRef message, CFStringRef name);

// Writes the whole message (a small one in one write). 0, the stream's
// error, or kZNHttpErrorMalformed / kZNHttpErrorTooLarge when the message
// cannot be put in the wire form (parameters of a raw-content request that
// are not text, a body over the limit).
int ZNHttpMessageWrite(ZNHttpMessageRef message, ZNStreamRef stream);
// Reads one message of the message's kind (a request reads a request line,
// a response a status line), replacing everything the message held. 0,
// kZNHttpErrorNoMessage when the stream ended cleanly before it,
// kZNHttpErrorTruncated when it ended inside it, kZNHttpErrorMalformed,
// kZNHttpErrorTooLarge, or the stream's error (kZNSocketErrorTimedOut).
// After an error the stream's position inside the message is undefined.
int ZNHttpMessageRead(ZNHttpMessageRef message, ZNStreamRef stream);
// The two halves of ZNHttpMessageRead, for a reader that looks at the
// headers (for instance to refuse a request) before taking in the body.
// ReadBody uses the Content-Length and Content-Type that ReadHeader read.
int ZNHttpMessageReadHeader(ZNHttpMessageRef message, ZNStreamRef stream);
int ZNHttpMessageReadBody(ZNHttpMessageRef message, ZNStreamRef stream);

// Writes the message form in the binary encoding instead of XML (kept
// across reads). 0, or 1026 without a message.
int ZNHttpMessageSetBinaryForm(ZNHttpMessageRef message, bool binary);
// Limits of the header block and the body for later reads and writes of
// this message (kept across reads): a peer that has not proved itself gets
// small ones, a connection that carries pixels or whole files a larger
// body. The declared length is checked before anything is allocated.
// Header 64..kZNHttpMaxHeaderBytes, body 0..kZNHttpMaxBodyBytesAllowed;
// kZNHttpErrorMalformed outside them.
int ZNHttpMessageSetLimits(ZNHttpMessageRef message, int maxHeaderBytes, int64_t maxBodyBytes);
// After ZNHttpMessageReadHeader: the body length the header declared (0
// without one); -1 otherwise.
int64_t ZNHttpMessageGetDeclaredBodyLength(ZNHttpMessageRef message);
