#pragma once

// The hidden filter and selection entries: the targets of the events the
// command interface plays in automation. The host lends its filter
// (selection) record for one command; the entry's data slot keeps a
// CDocBuilder block between calls.
//
// record: the filter record (for selector 0 the host's about record), or
// the selection record. data: the entry's data slot. result: the host
// status of the call. Neither entry lets an exception out.

#include "platform/filterplugin/FilterPluginAPI.h"

#include <cstdint>

// The library exports them as PluginMainFilter and PluginMainSelection
// (HushfilterLibrary.cpp); the code lives here so that tests and a test
// host can call it in process.
void PSPluginMainFilter(int16_t selector, void *record, intptr_t *data, int16_t *result) noexcept;
void PSPluginMainSelection(int16_t selector, PISelectionRecord *record, intptr_t *data, int16_t *result) noexcept;
