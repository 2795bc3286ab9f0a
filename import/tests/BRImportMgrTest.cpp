#include "import/manager/BRImportMgr.h"

#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

namespace {

struct Responder {
    QList<VemoMessageBoxRequest> asked;
    int answerIndex = 0;
    Responder()
    {
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            asked.append(request);
            return VemoMessageBoxRequest::customButtonAnswer(answerIndex);
        });
    }
    ~Responder() { VemoMessageBox::setTestResponder(nullptr); }
};

} // namespace

TEST(BRImportMgr, CreateMakesOneManagerWithItsOwnClient)
{
    EXPECT_EQ(BRImportMgr::instance(), nullptr);
    auto *tasks = new ZNBackgroundTaskMgr;
    const int before = tasks->makeClientID();
    ASSERT_EQ(BRImportMgr::create(tasks), 0);
    BRImportMgr *imports = BRImportMgr::instance();
    ASSERT_NE(imports, nullptr);
    EXPECT_EQ(imports->taskManager(), tasks);
    EXPECT_GT(imports->clientId(), before);
    EXPECT_EQ(tasks->GetRefCount(), 2);

    BRImportMgr::destroy();
    EXPECT_EQ(BRImportMgr::instance(), nullptr);
    EXPECT_EQ(tasks->GetRefCount(), 1);
    tasks->Release();
}

// An import job reports a fatal error from a task-manager thread; the box
// opens on the GUI thread, and not while another progress is on screen.
TEST(BRImportMgr, FatalErrorWaitsForTheRunningProgress)
{
    ASSERT_EQ(BRImportMgr::create(nullptr), 0);
    BRImportMgr *imports = BRImportMgr::instance();
    Responder responder;
    responder.answerIndex = 1; // "Show Log"
    int logsShown = 0;
    BRImportMgr::setShowLogFunction([&] { ++logsShown; });

    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    const int running = progress->beginProgress(nullptr);
    ASSERT_NE(running, 0);
    emit imports->fatalError(QStringLiteral("The card was removed."));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 100)
        QCoreApplication::processEvents();
    EXPECT_TRUE(responder.asked.isEmpty());

    progress->endProgress(running);
    waited.restart();
    while (responder.asked.isEmpty() && waited.elapsed() < 2000)
        QCoreApplication::processEvents();
    ASSERT_EQ(responder.asked.size(), 1);
    EXPECT_EQ(responder.asked.first().title, QStringLiteral("Import Error"));
    EXPECT_EQ(responder.asked.first().text, QStringLiteral("The card was removed."));
    EXPECT_EQ(responder.asked.first().customButtons, (QStringList{"OK", "Show Log"}));
    EXPECT_EQ(logsShown, 1);

    BRImportMgr::setShowLogFunction(nullptr);
    BRImportMgr::destroy();
}
