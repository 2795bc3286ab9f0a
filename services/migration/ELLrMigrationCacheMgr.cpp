#include "services/migration/ELLrMigrationCacheMgr.h"

#include <atomic>

namespace {
std::atomic<ELLrMigrationCacheMgr *> gManager{nullptr};
}

ELLrMigrationCacheMgr *ELLrMigrationCacheMgr::sharedInstance()
{
    return gManager.load();
}

void ELLrMigrationCacheMgr::setSharedInstance(ELLrMigrationCacheMgr *manager)
{
    gManager.store(manager);
}

bool ELLrMigrationCacheMgr::containsPath(const ZNQtPath &) const
{
    return false;
}

bool ELLrMigrationCacheMgr::containsPathString(const QString &) const
{
    return false;
}
