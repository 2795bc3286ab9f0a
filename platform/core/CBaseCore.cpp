#include "platform/core/CBaseCore.h"

CBaseCore::~CBaseCore() = default;

int CBaseCore::AddRef()
{
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int CBaseCore::Release()
{
    const int left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}
