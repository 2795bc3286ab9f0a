#pragma once

// The "/camera" requests of the local server (tethered shooting driven by
// another program): a JSON object in, a JSON object with "success" out.
// Shared by the browse module, which takes the requests, and the
// tethered-shooting pane, which answers them.

#include "platform/qtcore/services/types/ZNHttpMessageRef.h"

class QJsonObject;

enum class BRCameraRequestBody {
    kObject,   // a JSON object, ready to be answered
    kNone,     // no body: nothing to answer (the reply gets the fallback)
    kRefused,  // the refusal is in the response and has been logged
};

// Reads the request's body. The content type must be "application/json"
// exactly (case-sensitive, no parameters), and the body one JSON object.
BRCameraRequestBody BRCameraRequestReadBody(ZNHttpMessageRef request, QJsonObject &outRequest,
                                            QJsonObject &outResponse);

// Writes the response as the reply's indented JSON content; a response
// without "success" is answered as an unknown error. 0, or the message's
// error.
int BRCameraRequestWriteReply(ZNHttpMessageRef reply, QJsonObject response);
