// The browse disk-cache folder when the configured one has gone: the
// default folder, the one warning per run, and what each answer of it does.

#include "app/shell/ELUtils.h"
#include "app/tests/ELSettingsFixture.h"
#include "platform/core/ZNLog.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <memory>

namespace {

class DiskCache : public ELSettingsFixture
{
protected:
    void SetUp() override
    {
        // This test program has no application object of its own.
        app = std::make_unique<QApplication>(argc, argv);
        window = std::make_unique<QWidget>();
        ELSettingsFixture::SetUp();
        store = open();
        defaultFolder = store->defaultBrowseCacheLocation();
        QDir(defaultFolder.path()).removeRecursively();
        missing = ZNQtPath(dir.filePath(QStringLiteral("unplugged/cache")), true);
        store->setBrowseDiskCacheLocation(missing);
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            requests.append(request);
            return request.answerFor(answer);
        });
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        window.reset();
        app.reset();
    }

    ZNQtPath location(QWidget *parent)
    {
        ZNQtPath out;
        ELUtils::diskCacheLocation(*store, warningDue, out, parent);
        return out;
    }

    ELSettings *store = nullptr;
    ZNQtPath defaultFolder;
    ZNQtPath missing;
    bool warningDue = true;
    QString answer;
    QList<VemoMessageBoxRequest> requests;
    int argc = 1;
    char program[10] = "app_tests";
    char *argv[2] = {program, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> window;
};

TEST_F(DiskCache, AnExistingFolderIsUsedAsItIs)
{
    ASSERT_TRUE(QDir().mkpath(missing.path()));
    EXPECT_EQ(location(window.get()), missing);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_FALSE(defaultFolder.exists());
}

TEST_F(DiskCache, WithoutAWindowTheDefaultIsMadeAndTheChangeLogged)
{
    ZNLogCapture::start();
    const ZNQtPath chosen = location(nullptr);
    ZNLogCapture::stop();
    EXPECT_EQ(chosen, defaultFolder);
    EXPECT_TRUE(defaultFolder.exists());
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(ZNLogCapture::lines().join(QString()).contains(
        QStringLiteral("Disk cache location is unavailable. Using default disk cache location.")));
    EXPECT_TRUE(warningDue) << "logging is no warning to the user";
}

TEST_F(DiskCache, TheUserIsWarnedOncePerRun)
{
    answer = QStringLiteral("OK");
    EXPECT_EQ(location(window.get()), defaultFolder);
    EXPECT_TRUE(defaultFolder.exists());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, QStringLiteral("Disk Cache Location"));
    EXPECT_EQ(requests[0].text, QStringLiteral("The disk cache location cannot be found."));
    EXPECT_TRUE(requests[0].informativeText.contains(missing.path()));
    EXPECT_EQ(store->browseDiskCacheLocation(), missing) << "OK uses the default for this run only";

    // The second call is the caller's to handle.
    EXPECT_EQ(location(window.get()), missing);
    EXPECT_EQ(requests.size(), 1);
}

TEST_F(DiskCache, AnswersOfTheWarning)
{
    struct Case {
        const char *answer;
        bool warningOn;
        bool asked;
        bool usesDefault;
        bool storesDefault;
    };
    const Case cases[] = {
        {"Reset", true, true, true, true},
        {"", true, true, false, false}, // closed without a choice
        {"OK", false, false, false, false},
    };
    for (const Case &c : cases) {
        store->setBrowseDiskCacheLocation(missing);
        store->setMemoryCacheShowPathNotExistWarning(c.warningOn);
        warningDue = true;
        requests.clear();
        answer = QString::fromLatin1(c.answer);

        const ZNQtPath chosen = location(window.get());
        EXPECT_EQ(requests.size(), c.asked ? 1 : 0) << c.answer;
        EXPECT_EQ(chosen, c.usesDefault ? defaultFolder : missing) << c.answer;
        EXPECT_EQ(store->browseDiskCacheLocation(), c.storesDefault ? defaultFolder : missing) << c.answer;
    }
}

} // namespace
