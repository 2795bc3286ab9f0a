#pragma once

// The core library's reference-counted HTTP-style message handle (a
// request or a response), as the services pass it through.

typedef struct __ZNHttpMessage *ZNHttpMessageRef;
