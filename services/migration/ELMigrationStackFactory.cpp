#include "services/migration/ELMigrationStackFactory.h"

#include "platform/qtcore/ZNConfig.h"

#include <atomic>

namespace {
// Written by the options callback, read by migration jobs; a momentarily
// stale level only changes which debug lines are written.
std::atomic<int> gLogLevel{0};
std::atomic<int> gCallbackID{0};
} // namespace

void ELMigrationStackFactory::registerLogLevelCallback()
{
    if (gCallbackID.load())
        return;
    gCallbackID = ZNConfig::sharedInstance()->registerCallback(QStringLiteral("ELMigrationStackFactory"),
                                                               [](ZNConfig *config) { readLogLevel(config); });
}

void ELMigrationStackFactory::readLogLevel(ZNConfig *config)
{
    if (config)
        gLogLevel = config->valueInt(QStringLiteral("LrMigration"), QStringLiteral("LrMigration_LogLevel"), gLogLevel);
}

int ELMigrationStackFactory::logLevel()
{
    return gLogLevel;
}
