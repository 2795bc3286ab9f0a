#pragma once

// The manager of image-editor filter plug-ins. Filters that run out of
// process are run by a separate runner program, which asks the application
// for the run's details and pixels over the local server (uri
// "run_photoshop_plugin"). GUI thread only.

#include "platform/qtcore/services/types/ZNHttpMessageRef.h"

class PCPhotoshopPluginMgr
{
public:
    static PCPhotoshopPluginMgr *sharedInstance();

    // One request of the runner program. Without a command nothing happens
    // (0). "get_run_info" without a prepared run is logged and gives 1006;
    // the document and tile commands without one give 1006 quietly, since a
    // runner left over from an ended run may still ask; "run_completed"
    // without one is ignored (0). The reply stays empty in each of these
    // cases.
    int handleServerRequest(ZNHttpMessageRef request, ZNHttpMessageRef reply);

private:
    PCPhotoshopPluginMgr() = default;
};
