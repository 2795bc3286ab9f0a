#pragma once

// Symbols of the raw engine that the program may call.
#if defined(RAWKIT_BUILDING)
#define RAWKIT_EXPORT __attribute__((visibility("default")))
#else
#define RAWKIT_EXPORT
#endif
