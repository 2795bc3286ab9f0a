#include "edit/documents/PCDocMgr.h"

PCDocMgr::PCDocMgr(QObject *parent)
    : QObject(parent)
{
    static const int registered = qRegisterMetaType<PCDocMsg>("PCDocMsg");
    Q_UNUSED(registered);
}

int PCDocMgr::initialize(TYLHost *host)
{
    mHost = host;
    return 0;
}

void PCDocMgr::shutdown()
{
    cancelLoads();
    mHost = nullptr;
}

bool PCDocMgr::isLoading(const ZNExploreKey &) const
{
    return false;
}
