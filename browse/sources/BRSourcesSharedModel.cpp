#include "browse/sources/BRSourcesSharedModel.h"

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

int BRSourcesSharedModel::stop()
{
    m_stopped = true;
    return 0;
}
