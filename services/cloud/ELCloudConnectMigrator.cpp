#include "services/cloud/ELCloudConnectMigrator.h"

#include "platform/qtcore/IZNHostConfig.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

// The previous version keeps no cloud-sync data on this system, so a
// migration has nothing to move; it is counted and succeeds.

namespace {
constexpr int kErrNoObjectGiven = 1026;
std::atomic<ELCloudConnectMigrator *> gShared{nullptr};
}

void ELCloudConnectMigrator::create(int firstLaunch, const IZNHostConfig *hostConfig)
{
    auto *migrator = new ELCloudConnectMigrator;
    migrator->mFirstLaunch = firstLaunch;
    migrator->mHostConfig = hostConfig;
    // A replaced migrator may still be used by a queued migration, so it is
    // kept; there is one per start.
    gShared = migrator;
}

ELCloudConnectMigrator *ELCloudConnectMigrator::sharedInstance()
{
    return gShared;
}

int ELCloudConnectMigrator::migrate(bool async, bool &done)
{
    done = false;
    ELCloudConnectMigrator *migrator = gShared;
    if (!migrator)
        return kErrNoObjectGiven;
    if (!migrator->mHostConfig || !migrator->mHostConfig->hasCloudSync()) {
        done = true;
        return 0;
    }
    if (async && QCoreApplication::instance()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [migrator] { migrator->runMigration(); },
                                  Qt::QueuedConnection);
        return 0;
    }
    done = true;
    return migrator->runMigration();
}

int ELCloudConnectMigrator::runMigration()
{
    ++mMigrations;
    return 0;
}
