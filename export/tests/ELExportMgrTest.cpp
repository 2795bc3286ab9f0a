#include "export/manager/ELExportMgr.h"
#include "export/share/ELShareImage.h"

#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

TEST(ELExportMgr, SetupTakesAClientIdAndFollowsTheLogLevelOption)
{
    auto *tasks = new ZNBackgroundTaskMgr;
    const int before = tasks->makeClientID();
    ZNConfig *config = ZNConfig::sharedInstance();
    config->setValueInt(QStringLiteral("export_mgr"), QStringLiteral("log_level"), 2);

    ELExportMgr *exports = ELExportMgr::sharedInstance();
    ASSERT_EQ(exports->setup(tasks), 0);
    EXPECT_EQ(exports->taskManager(), tasks);
    EXPECT_GT(exports->clientId(), before);
    EXPECT_EQ(ELExportMgr::exportRunMode(), 2);

    config->setValueInt(QStringLiteral("export_mgr"), QStringLiteral("log_level"), 0);
    config->broadcastConfigChange(QStringLiteral("export_mgr"));
    EXPECT_EQ(ELExportMgr::exportRunMode(), 0);

    // The export dialog's logging box overrides the option.
    ELExportMgr::setLogLevel(2);
    EXPECT_EQ(ELExportMgr::exportRunMode(), 2);
    ELExportMgr::setLogLevel(0);
    tasks->Release();
}

TEST(ELExportMgr, BackgroundThreadsDependOnTheActiveModule)
{
    const QByteArray browse = ZNNDService::kZNTYLPluginIDBrowse;
    const QByteArray edit = ZNNDService::kZNTYLPluginIDProcess;
    struct Case {
        QByteArray plugin;
        int processors;
        int threads;
    } cases[] = {{browse, 2, 2}, {browse, 16, 8}, {edit, 2, 1}, {edit, 16, 4}, {edit, 7, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(ELExportMgr::threadCountFor(c.plugin, c.processors), c.threads) << c.plugin.constData();

    ELExportMgr *exports = ELExportMgr::sharedInstance();
    exports->onPluginSwitched(browse);
    const int browseThreads = exports->backgroundThreadCount();
    exports->onPluginSwitched(QByteArray());
    EXPECT_EQ(exports->backgroundThreadCount(), browseThreads);
}

TEST(ELShareImage, ShareFolderLiesInTheApplicationData)
{
    const ZNQtPath folder = ELShareImage::shareTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.isFolder());
    EXPECT_EQ(folder.fileName(), QStringLiteral("TempShareFolder"));
    EXPECT_TRUE(folder.path().startsWith(QDir::homePath()));
    EXPECT_FALSE(QFileInfo::exists(folder.path()));
}
