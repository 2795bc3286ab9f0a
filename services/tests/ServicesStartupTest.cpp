#include "services/migration/ELMigrationStackFactory.h"
#include "services/publish/BRPublishController.h"

#include "platform/qtcore/ZNConfig.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <gtest/gtest.h>

TEST(BRPublishController, ErrorText)
{
    const ZNBackgroundTaskProgressError refused(QStringLiteral("Upload refused"), 1404, 2);
    EXPECT_EQ(BRPublishController::errorText({refused}), QStringLiteral("Error publishing: Upload refused (Code: 1404)"));
    EXPECT_EQ(BRPublishController::errorText({refused, refused, refused}),
              QStringLiteral("There were 3 errors publishing."));
}

// A finished job reports its errors from a task-manager thread; the box
// opens on the GUI thread.
TEST(BRPublishController, JobErrorsAreShownOnTheGuiThread)
{
    ASSERT_EQ(BRPublishController::init(), 0);
    QList<VemoMessageBoxRequest> asked;
    QThread *boxThread = nullptr;
    VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &request) {
        asked.append(request);
        boxThread = QThread::currentThread();
        return int(QMessageBox::Ok);
    });
    std::unique_ptr<QThread> job(QThread::create([] {
        emit BRPublishController::sharedInstance()->publishErrors(
            {ZNBackgroundTaskProgressError(QStringLiteral("No album"), 7, 2)});
    }));
    job->start();
    job->wait();
    QCoreApplication::processEvents();
    VemoMessageBox::setTestResponder(nullptr);

    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().title, QStringLiteral("Publish Error"));
    EXPECT_EQ(asked.first().text, QStringLiteral("Error publishing: No album (Code: 7)"));
    EXPECT_EQ(boxThread, QCoreApplication::instance()->thread());
}

TEST(ELMigrationStackFactory, LogLevelFollowsTheOptions)
{
    ZNConfig *config = ZNConfig::sharedInstance();
    ELMigrationStackFactory::registerLogLevelCallback();
    ELMigrationStackFactory::registerLogLevelCallback();
    config->setValueInt(QStringLiteral("LrMigration"), QStringLiteral("LrMigration_LogLevel"), 2);
    config->broadcastConfigChange(QStringLiteral("ELMigrationStackFactory"));
    EXPECT_EQ(ELMigrationStackFactory::logLevel(), 2);

    config->setValueInt(QStringLiteral("LrMigration"), QStringLiteral("LrMigration_LogLevel"), 0);
    ELMigrationStackFactory::readLogLevel(config);
    EXPECT_EQ(ELMigrationStackFactory::logLevel(), 0);
}
