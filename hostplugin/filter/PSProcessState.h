#pragma once

// Values the filter plug-in keeps for the whole process that loaded it.
// The entry points set the basic suite and the plug-in reference at every
// call from the host, a run sets the host's identity; the suites, the run
// description and the layer views read them. Nothing frees them: they live
// from load to unload, and a value set by one entry call stays for the
// next.
//
// No lock guards them: every entry call comes on the host's thread, and
// nested calls arrive inside an enclosing entry call on that same thread.

#include "platform/filterplugin/FilterPluginAPI.h"

#include <cstdint>

// The host's basic suite of the current entry call, or null.
PIBasicSuite *PSGetBasicSuite();
void PSSetBasicSuite(PIBasicSuite *basicSuite);

// The plug-in library's own module handle: the address it is loaded at
// (set when the library is loaded), never null once loaded.
void *PSGetModuleHandle();
// The file the module handle was loaded from (empty when unknown).
const char *PSGetModuleFileName();

// The host's reference to this plug-in ("self"), or null.
PIPluginRef PSGetPluginRef();
void PSSetPluginRef(PIPluginRef pluginRef);

// Set once the framework has been opened in this process.
void **PSGetFrameworkFlag();

// The host's four-character signature (0 until a run sets it).
uint32_t PSGetHostSignature();
void PSSetHostSignature(uint32_t signature);

// The host application's name: at most kPSHostNameMax bytes of UTF-8 (a
// longer name is cut at a character boundary); null clears it.
inline constexpr int kPSHostNameMax = 127;
const char *PSGetHostName();
void PSSetHostName(const char *name);
