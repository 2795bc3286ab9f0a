#include "hostplugin/commands/entries/PSHiddenEntries.h"

#include "hostplugin/commands/filterapi/CFilterAPI.h"
#include "hostplugin/filter/CDocBuilder.h"
#include "hostplugin/filter/PSProcessState.h"
#include "hostplugin/filter/PSSuites.h"
#include "hostplugin/filter/PSUtilities.h"

#include <new>

namespace {

CDocBuilder *blockIn(intptr_t *data)
{
    if (!*data)
        *data = reinterpret_cast<intptr_t>(new CDocBuilder);
    return reinterpret_cast<CDocBuilder *>(*data);
}

int16_t hostResult(int32_t result) { return int16_t(result); }

}  // namespace

void PSPluginMainFilter(int16_t selector, void *record, intptr_t *data, int16_t *result) noexcept
{
    // Suites an enclosing automation call acquired are given back, so
    // this call works with its own; the enclosing call gets its basic
    // suite back at the end.
    PSReleaseSuites();
    PIBasicSuite *const enclosing = PSGetBasicSuite();
    PIBasicSuite *basic = nullptr;
    if (record) {
        basic = selector == kPIFilterSelectorAbout ? static_cast<PIAboutRecord *>(record)->sSPBasic
                                                   : static_cast<PIFilterRecord *>(record)->sSPBasic;
    }
    PSSetBasicSuite(basic);

    int32_t outcome = 0;
    try {
        if (selector != kPIFilterSelectorAbout && data && record) {
            CDocBuilder *block = blockIn(data);
            block->filterRecord = static_cast<PIFilterRecord *>(record);
            if (selector == kPIFilterSelectorStart) {
                outcome = PSExecuteFilterCommand(block);
            } else if (selector == kPIFilterSelectorFinish) {
                PSLogBuildBanner("RemotePluginProxy [Finish]");
                delete block;
                *data = 0;
            }
        }
    } catch (const std::bad_alloc &) {
        outcome = kPIErrMemFull;
    } catch (...) {
        outcome = -1;
    }

    if (result)
        *result = hostResult(outcome);
    PSReleaseSuites();
    PSSetBasicSuite(enclosing);
}

void PSPluginMainSelection(int16_t selector, PISelectionRecord *record, intptr_t *data, int16_t *result) noexcept
{
    int32_t outcome = 0;
    try {
        if (record && data) {
            CDocBuilder *block = blockIn(data);
            block->filterRecord = nullptr;
            block->selectionRecord = record;
            // The nested call leaves its basic suite in place.
            PSSetBasicSuite(record->sSPBasic);
            if (selector == kPISelectionSelectorExecute)
                outcome = PSExecuteFilterCommand(block);
        }
    } catch (const std::bad_alloc &) {
        outcome = kPIErrMemFull;
    } catch (...) {
        outcome = -1;
    }
    if (result)
        *result = hostResult(outcome);
}
