#include "platform/qtcore/services/ZNNDCommviDiravaMgr.h"

#include "platform/qtcore/services/ZNNDServiceParams.h"

// Thin stand-in: the thread runs an empty event loop; it does not listen to
// the settings service or copy any preset yet.

ZNNDCommviDiravaMgr::ZNNDCommviDiravaMgr(ZNNDServiceParams *params) : mParams(params)
{
    if (mParams)
        mParams->AddRef();
}

ZNNDCommviDiravaMgr::~ZNNDCommviDiravaMgr()
{
    shutdown();
    if (mParams)
        mParams->Release();
}

int ZNNDCommviDiravaMgr::shutdown()
{
    if (isRunning()) {
        quit();
        wait();
    }
    return 0;
}

void ZNNDCommviDiravaMgr::run()
{
    exec();
}
