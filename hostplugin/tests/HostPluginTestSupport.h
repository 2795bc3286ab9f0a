#pragma once

// What the plug-in tests share: a test host that is also the plug-in's
// current host for the length of a test, with the plug-in's process-wide
// suite cache emptied before and after.

#include "hostplugin/filter/PSProcessState.h"
#include "hostplugin/filter/PSSuites.h"
#include "hostplugin/testhost/THHost.h"

#include <memory>

// Empties the plug-in's suite cache without asking any host.
inline void resetPluginSuites()
{
    for (PSSuite *suite : {&gPSActionDescriptorSuite, &gPSActionReferenceSuite, &gPSActionControlSuite,
                           &gPSZStringSuite, &gPSHandleSuite, &gPSPropertySuite, &gPSUIHooksSuite,
                           &gPSChannelPortsSuite, &gPSAccessSuite}) {
        suite->table = nullptr;
        suite->status = 0;
    }
    PSSetBasicSuite(nullptr);
}

// An entry call's worth of plug-in state: the host's basic suite handed
// over, given back (and the cache emptied) at the end.
struct EntryCall {
    explicit EntryCall(THHost &host)
    {
        resetPluginSuites();
        PSSetBasicSuite(host.basicSuite());
    }
    ~EntryCall()
    {
        PSReleaseSuites();
        resetPluginSuites();
    }
};
