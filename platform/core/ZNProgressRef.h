#pragma once

// The core library's reference-counted progress handle, as the services
// pass it through (they never look inside it).

typedef struct __ZNProgress *ZNProgressRef;
