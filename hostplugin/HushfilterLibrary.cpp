// The filter plug-in library that the host editor loads. Everything in it
// is hidden except the entry points, which the version script names; the
// process state, suites and pixel transfer come in whole from
// hostplugin_filter, so that the library's load and unload hooks run in
// the host's process.

#include "hostplugin/commands/entries/PSHiddenEntries.h"

#define HUSHFILTER_EXPORT extern "C" __attribute__((visibility("default")))

// The hidden filter: the target of the filter commands an automation run
// plays.
HUSHFILTER_EXPORT void PluginMainFilter(int16_t selector, void *record, intptr_t *data, int16_t *result)
{
    PSPluginMainFilter(selector, record, data, result);
}

// The selection entry: the target of the selection commands.
HUSHFILTER_EXPORT void PluginMainSelection(int16_t selector, PISelectionRecord *record, intptr_t *data,
                                           int16_t *result)
{
    PSPluginMainSelection(selector, record, data, result);
}
