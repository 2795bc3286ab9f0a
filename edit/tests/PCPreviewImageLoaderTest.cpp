// The preview image loader: what it does without a file or a service, and
// that a preview delivered while the job is being queued does not hang it.

#include "edit/loading/PCPreviewImageLoader.h"
#include "edit/tests/PCLoadingFixtures.h"
#include "edit/tests/PCEditServicesFixture.h"

#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

const QString kSample = QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg");

// A service that answers at once, on the queueing thread, as a service with
// the preview in memory may; it records what was asked.
class InlineAnswerLoader : public PCPreviewImageLoader
{
public:
    bool withService = true;
    bool answer = true;
    ZNPreviewSvcParams asked;
    int queued = 0;

protected:
    ZNPreviewSvc *previewService() const override { return withService ? ZNPreviewSvc::instance() : nullptr; }
    int queueJob(ZNPreviewSvc *, ZNPreviewSvcParams &params) override
    {
        ++queued;
        asked = params;
        if (answer) {
            ZNPreviewResult result;
            result.clientId = params.clientId;
            result.image = QImage(40, 30, QImage::Format_RGB32);
            result.image.fill(Qt::darkCyan);
            onPreviewResult(result);
        }
        return 0;
    }
    unsigned long waitMilliseconds() const override { return 50; }
};

// Runs the load on another thread so that a hang fails the test instead
// of stopping the run.
int loadWithin(InlineAnswerLoader &loader, const QString &path, const QSize *size)
{
    auto pending = std::async(std::launch::async, [&] { return loader.loadDoc(ZNQtPath(path), nullptr, size); });
    if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "loadDoc did not return";
        std::_Exit(1);
    }
    return pending.get();
}

TEST(PCPreviewImageLoader, AnswersWithoutAFileOrAServiceAtOnce)
{
    struct Case {
        const char *what;
        QString path;
        bool withService;
        int expected;
    } cases[] = {
        {"a missing file", QStringLiteral("/no/such/photo.jpg"), true, -1},
        {"no preview service", kSample, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InlineAnswerLoader loader;
        loader.withService = c.withService;
        EXPECT_EQ(loadWithin(loader, c.path, nullptr), c.expected);
        EXPECT_EQ(loader.queued, 0) << "nothing is asked of the service";
        EXPECT_EQ(loader.document(), nullptr);
    }
}

TEST(PCPreviewImageLoader, APreviewDeliveredWhileQueueingIsKeptWithoutDeadlock)
{
    PCEditServices services;
    InlineAnswerLoader loader;
    EXPECT_EQ(loadWithin(loader, kSample, nullptr), 0);
    EXPECT_EQ(loader.queued, 1);
    ASSERT_NE(loader.document(), nullptr);
    EXPECT_EQ(loader.result(), 0);
    EXPECT_EQ(ZNDocGetBounds(loader.document()).width, 40);
    EXPECT_EQ(loader.asked.size, QSize(800, 800));
    EXPECT_EQ(loader.asked.previewTypes, 4);
    EXPECT_EQ(loader.asked.priority, 120);
    EXPECT_EQ(loader.asked.requester, QStringLiteral("PCPreviewImageLoader"));
}

TEST(PCPreviewImageLoader, AServiceThatNeverAnswersEndsWithoutADocumentWhenTheWaitRunsOut)
{
    PCEditServices services;
    InlineAnswerLoader loader;
    loader.answer = false;
    const QSize size(320, 200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(loadWithin(loader, kSample, &size), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    EXPECT_EQ(loader.document(), nullptr);
    EXPECT_EQ(loader.asked.size, size);
}

} // namespace
