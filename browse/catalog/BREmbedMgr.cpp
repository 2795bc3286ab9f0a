#include "browse/catalog/BREmbedMgr.h"

#include "platform/qtcore/ZNConfig.h"

#include <QtCore/QFile>

// The queue's tables come with the embedding work itself; for now opening
// makes sure the database file can be made and kept where it belongs.

namespace {
constexpr int kErrNotMade = 1002;
constexpr int kErrNoObjectGiven = 1026;
}

BREmbedMgr *BREmbedMgr::sharedInstance()
{
    static BREmbedMgr *instance = new BREmbedMgr;
    return instance;
}

void BREmbedMgr::applyDebugConfig(ZNConfig *config)
{
    if (config)
        m_logLevel = config->valueInt(QStringLiteral("embed_mgr"), QStringLiteral("log_level"), 0);
}

int BREmbedMgr::openDatabase(const ZNQtPath &path, ZNBackgroundTaskMgr *taskMgr)
{
    if (path.isEmpty())
        return kErrNoObjectGiven;
    QFile file(path.path());
    if (!file.open(QIODevice::ReadWrite))
        return kErrNotMade;
    m_databasePath = path;
    m_taskMgr = taskMgr;
    m_running = true;
    return 0;
}
