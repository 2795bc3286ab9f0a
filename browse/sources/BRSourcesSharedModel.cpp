#include "browse/sources/BRSourcesSharedModel.h"

// The sources and their scanning come with the browse module; starting and
// stopping only keep the state for now.

namespace {
BRSourcesSharedModel *gShared = nullptr;
}

BRSourcesSharedModel *BRSourcesSharedModel::shared()
{
    return gShared;
}

BRSourcesSharedModel *BRSourcesSharedModel::create()
{
    if (!gShared)
        gShared = new BRSourcesSharedModel;
    return gShared;
}

int BRSourcesSharedModel::start()
{
    m_running = true;
    m_stopped = false;
    return 0;
}

int BRSourcesSharedModel::stop()
{
    m_running = false;
    m_stopped = true;
    return 0;
}
