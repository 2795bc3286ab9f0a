#pragma once

// The request pattern every bridge client follows: a request with uri
// "plugin_proxy" and the command, filled by the caller; written; the
// response read only when the write succeeded; both released in every
// case. Messages use the binary form, so pixels travel as raw bytes, and
// the large body limit of a connection whose peer proved the token.

#include "platform/core/ZNHttpMessage.h"

#include <functional>

namespace bridge {

// Makes a request or response of the bridge (binary form, bridge limits).
ZNHttpMessageRef createRequest(CFStringRef cmd);
ZNHttpMessageRef createResponse();

// 0 with *outResponse set (the caller releases it; may be null when the
// caller wants only the result), or the write or read error.
int exchange(ZNStreamRef stream, CFStringRef cmd, const std::function<void(ZNHttpMessageRef)> &fill,
             ZNHttpMessageRef *outResponse);
// The answer's dictionary content when it has one whose "result" is 0 or
// absent; null otherwise.
CFDictionaryRef answerDictionary(ZNHttpMessageRef response);
// The answer's own error: its "result" (0 when absent or without content).
int answerResult(ZNHttpMessageRef response);

using Fill = std::function<void(ZNHttpMessageRef)>;
// A fill that makes content the request's content (retained by the request).
Fill withContent(CFTypeRef content);

// The three ways a client takes an answer; the answer is released in every
// case, and a write or read error comes back as it is.
// The answer's own "result".
int request(ZNStreamRef stream, CFStringRef cmd, const Fill &fill = nullptr);
// What read makes of the whole answer.
int request(ZNStreamRef stream, CFStringRef cmd, const Fill &fill,
            const std::function<int(ZNHttpMessageRef)> &read);
// What read makes of the answer's dictionary (see answerDictionary);
// kErrorNoContent without one.
int requestDictionary(ZNStreamRef stream, CFStringRef cmd, const Fill &fill,
                      const std::function<int(CFDictionaryRef)> &read);

} // namespace bridge
