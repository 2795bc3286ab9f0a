#include "files/sidecar/ELSidecarUpdateDialog.h"

#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// A remembered answer that covers every folder.
class RememberedAnswer : public ELSidecarUpdateDialog::Decision
{
public:
    bool appliesToFolder(const ZNExploreKey &) const override { return true; }
    void read(bool &local, bool &fromSidecar) const override
    {
        local = useLocal;
        fromSidecar = updateFromSidecar;
    }
    void store(bool local, bool fromSidecar) override
    {
        useLocal = local;
        updateFromSidecar = fromSidecar;
        ++stores;
    }

    bool useLocal = false;
    bool updateFromSidecar = false;
    int stores = 0;
};

class SidecarQuestionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ELSidecarUpdateDialog::setAlwaysUpdateFromSidecarSource([this] { return alwaysUpdate; });
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            ++asked;
            askedOnGuiThread = QThread::currentThread() == qApp->thread();
            lastRequest = request;
            request.checkBoxChecked = tickApplyToAll;
            return request.answerFor(answer);
        });
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        ELSidecarUpdateDialog::setAlwaysUpdateFromSidecarSource(nullptr);
        ELSidecarUpdateDialog::setDecision(nullptr);
        ELSidecarUpdateDialog::setSharedInstance(nullptr);
    }

    bool alwaysUpdate = false;
    QString answer = QStringLiteral("Use Local Settings");
    bool tickApplyToAll = false;
    std::atomic<int> asked{0};
    std::atomic<bool> askedOnGuiThread{false};
    VemoMessageBoxRequest lastRequest;
};

TEST_F(SidecarQuestionTest, TheSettingAnswersWithoutAsking)
{
    alwaysUpdate = true;
    ELSidecarUpdateDialog dialog;
    ELSidecarUpdateDialog::setSharedInstance(&dialog);
    bool useLocal = false, fromSidecar = false;
    EXPECT_TRUE(ELSidecarUpdateDialog::runOnMainThread(QStringLiteral("/photos/a.jpg"), useLocal, fromSidecar));
    EXPECT_TRUE(fromSidecar);
    EXPECT_FALSE(useLocal);
    EXPECT_EQ(asked, 0);
}

TEST_F(SidecarQuestionTest, WithoutTheInstanceThereIsNoPreference)
{
    bool useLocal = true, fromSidecar = true;
    EXPECT_TRUE(ELSidecarUpdateDialog::runOnMainThread(QStringLiteral("/photos/a.jpg"), useLocal, fromSidecar));
    EXPECT_FALSE(useLocal);
    EXPECT_FALSE(fromSidecar);
    EXPECT_EQ(asked, 0);
}

TEST_F(SidecarQuestionTest, AWorkerThreadsQuestionIsAskedOnTheGuiThread)
{
    auto *dialog = ELSidecarUpdateDialog::initialize(qApp);
    ASSERT_EQ(ELSidecarUpdateDialog::sharedInstance(), dialog);

    bool answered = false, useLocal = false, fromSidecar = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        answered = ELSidecarUpdateDialog::runOnMainThread(QStringLiteral("/photos/IMG_0042.CR2"), useLocal,
                                                          fromSidecar);
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();

    EXPECT_TRUE(answered);
    EXPECT_TRUE(useLocal);
    EXPECT_FALSE(fromSidecar);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(askedOnGuiThread);
    EXPECT_EQ(lastRequest.title, QStringLiteral("IMG_0042"));
    EXPECT_EQ(lastRequest.text, QStringLiteral("Update IMG_0042"));
    EXPECT_EQ(lastRequest.checkBoxText, QStringLiteral("Apply to All"));

    delete dialog;
    EXPECT_EQ(ELSidecarUpdateDialog::sharedInstance(), nullptr);
}

TEST_F(SidecarQuestionTest, ApplyToAllRemembersTheAnswerAndLeavingItUncheckedForgetsIt)
{
    RememberedAnswer remembered;
    ELSidecarUpdateDialog::setDecision(&remembered);
    struct Case
    {
        const char *button;
        bool tick;
        bool useLocal, fromSidecar;
    } cases[] = {
        {"Use Local Settings", true, true, false},
        {"Update from Sidecar", true, false, true},
        {"Update from Sidecar", false, false, false},
    };
    for (const Case &c : cases) {
        answer = QString::fromLatin1(c.button);
        tickApplyToAll = c.tick;
        bool useLocal = false, fromSidecar = false, applyToAll = false;
        EXPECT_FALSE(ELSidecarUpdateDialog::ask(QStringLiteral("a"), useLocal, fromSidecar, applyToAll));
        EXPECT_EQ(applyToAll, c.tick) << c.button;
        EXPECT_EQ(remembered.useLocal, c.useLocal) << c.button << c.tick;
        EXPECT_EQ(remembered.updateFromSidecar, c.fromSidecar) << c.button << c.tick;
    }
    EXPECT_EQ(remembered.stores, 3);
}

TEST_F(SidecarQuestionTest, AModalWindowInTheWayGivesUpAfterAShortWait)
{
    ELSidecarUpdateDialog dialog;
    ELSidecarUpdateDialog::setSharedInstance(&dialog);
    QDialog blocking;
    blocking.setModal(true);
    blocking.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &blocking);

    bool useLocal = false, fromSidecar = false;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(ELSidecarUpdateDialog::runOnMainThread(QStringLiteral("/photos/a.jpg"), useLocal, fromSidecar));
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(asked, 0);
}

} // namespace
