// The application object's own events, each on an application object of its
// own, and the command line reaching the main window through a real start.

#include "app/tests/ELTestArgv.h"
#include "app/mainwindow/ELMainWindow.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELHostConfig.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNAppOpenFilesEvent.h"
#include "platform/qtcore/ZNCrashUserInfoEvent.h"
#include "platform/qtcore/ZNQuitEvent.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <memory>

#include <filesystem>

namespace {


// The path the framework reports as the program's file.
std::string programPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

void loadHostConfig()
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->loaded)
        ASSERT_EQ(config->load(), 0);
}

TEST(OpenFilesEvent, TheProgramsOwnPathIsDroppedAndTheMarkerAppended)
{
    struct Case {
        std::vector<std::string> argv;
        QStringList expected;
    };
    const std::string program = programPath();
    const Case cases[] = {
        {{program}, {"--firstRun"}},
        {{program, "/photos/a.jpg"}, {"/photos/a.jpg", "--firstRun"}},
        {{program, "/photos/a.jpg", "b.png"}, {"/photos/a.jpg", "b.png", "--firstRun"}},
        {{"Hushdesk", "/photos/a.jpg"}, {"Hushdesk", "/photos/a.jpg", "--firstRun"}},
        {{"./" + std::filesystem::path(program).filename().string()},
         {QString::fromStdString("./" + std::filesystem::path(program).filename().string()), "--firstRun"}},
    };
    for (const Case &c : cases) {
        ELTestArgv argv(c.argv);
        ELApplication app(argv.argc, argv.pointers.data());
        QList<QStringList> received;
        QObject::connect(&app, &VemoApplication::fileOpen, [&](const QStringList &paths) { received.append(paths); });
        app.setFileOpenReceiverReady(true);
        ZNAppOpenFilesEvent event;
        EXPECT_TRUE(QCoreApplication::sendEvent(&app, &event));
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.first(), c.expected) << c.argv.size();
    }
}

TEST(OpenFilesEvent, HeldUntilTheReceiverIsReady)
{
    ELTestArgv argv({programPath(), "/photos/a.jpg"});
    ELApplication app(argv.argc, argv.pointers.data());
    QList<QStringList> received;
    QObject::connect(&app, &VemoApplication::fileOpen, [&](const QStringList &paths) { received.append(paths); });
    ZNAppOpenFilesEvent event;
    QCoreApplication::sendEvent(&app, &event);
    EXPECT_TRUE(received.isEmpty());
    app.setFileOpenReceiverReady(true);
    EXPECT_EQ(received, QList<QStringList>{QStringList({"/photos/a.jpg", "--firstRun"})});
}

TEST(CrashUserInfoEvent, StoresBothDetailsAndLetsOthersSeeIt)
{
    loadHostConfig();
    ELTestArgv argv({"Hushdesk"});
    ELApplication app(argv.argc, argv.pointers.data());
    ELSettings *settings = ELSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    settings->setCrashReportUserName(QStringLiteral("Old Name"));

    ZNCrashUserInfoEvent empty(QString(""), QStringLiteral("me@example.com"));
    EXPECT_FALSE(QCoreApplication::sendEvent(&app, &empty));
    EXPECT_TRUE(settings->value("CrashReportUserName").toString().isNull());
    EXPECT_EQ(settings->crashReportUserEmail(), QStringLiteral("me@example.com"));

    ZNCrashUserInfoEvent named(QStringLiteral("Ann"), QString());
    EXPECT_FALSE(QCoreApplication::sendEvent(&app, &named));
    EXPECT_EQ(settings->crashReportUserName(), QStringLiteral("Ann"));
    EXPECT_TRUE(settings->value("CrashReportUserEmail").toString().isNull());
}

TEST(QuitEvent, AcceptedBeforeTheMainWindowExists)
{
    ELTestArgv argv({"Hushdesk"});
    ELApplication app(argv.argc, argv.pointers.data());
    ASSERT_EQ(app.mainWindow(), nullptr);
    ZNQuitEvent event;
    EXPECT_TRUE(QCoreApplication::sendEvent(&app, &event));
}

// A real start with the given command line; returns what the main window
// received and opened before the program was asked to quit.
struct StartResult {
    int exitCode = -1;
    QStringList request;
    QStringList opened;
    bool windowClosedByQuitEvent = false;
};

StartResult startWith(const std::vector<std::string> &arguments)
{
    StartResult result;
    std::vector<std::string> all{programPath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ELTestArgv argv(all);
    ELApplication app(argv.argc, argv.pointers.data());
    // The settings service of an earlier start in this process has shut
    // down for good; this start needs a new one.
    ZNNDService::resetForTesting();
    bool fallbackQuit = false;
    QObject::connect(&app, &VemoApplication::fileOpen, &app, [&] {
        // After the window's own handler has run, and after an opened
        // photo's load (which shows a progress with an event loop of its
        // own) has ended; a request that opens nothing is read after 3 s.
        auto *poll = new QTimer(&app);
        auto polls = std::make_shared<int>(0);
        poll->start(20);
        QObject::connect(poll, &QTimer::timeout, &app, [&, poll, polls] {
            ELMainWindow *window = app.mainWindow();
            if (window->openedPhotos().isEmpty() && ++*polls < 150)
                return;
            poll->stop();
            poll->deleteLater();
            result.request = window->lastOpenRequest();
            result.opened = window->openedPhotos();
            // Quitting closes the window; closing the last window ends the
            // event loop.
            ZNQuitEvent quit;
            QCoreApplication::sendEvent(&app, &quit);
            result.windowClosedByQuitEvent = !window->isVisible();
            QTimer::singleShot(10000, &app, [&] {
                fallbackQuit = true;
                QCoreApplication::quit();
            });
        });
    });
    result.exitCode = app.run();
    EXPECT_FALSE(fallbackQuit) << "closing the main window did not end the program";
    return result;
}

TEST(CommandLine, ThePhotoOfTheCommandLineReachesTheMainWindow)
{
    loadHostConfig();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("x.jpg"));
    // A real photo: the editor opens what it is given.
    QImage pixels(16, 12, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    ASSERT_TRUE(pixels.save(photo, "JPEG"));

    ZNLogCapture::clear();
    ZNLogCapture::start();
    const StartResult result = startWith({photo.toStdString()});
    ZNLogCapture::stop();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.request, QStringList({photo, "--firstRun"}));
    EXPECT_EQ(result.opened, QStringList{photo});
    EXPECT_TRUE(result.windowClosedByQuitEvent);
    // Every step started and finished without an error.
    const QStringList finished = ZNLogCapture::lines().filter(QStringLiteral("Startup: name=")).filter(QStringLiteral("state=finished"));
    EXPECT_EQ(finished.size(), 47);
    EXPECT_EQ(finished.filter(QStringLiteral("error=0")).size(), 47) << finished.join('\n').toStdString();
}

TEST(CommandLine, AMissingPhotoIsLoggedOnceAndNothingOpens)
{
    loadHostConfig();
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.jpg"));
    ZNLogCapture::clear();
    ZNLogCapture::start();
    const StartResult result = startWith({missing.toStdString()});
    ZNLogCapture::stop();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.request, QStringList({missing, "--firstRun"}));
    EXPECT_TRUE(result.opened.isEmpty());
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("ELMainWindow::fileOpen() file not found, or wrong type: ") + missing).size(), 1);
}

} // namespace
