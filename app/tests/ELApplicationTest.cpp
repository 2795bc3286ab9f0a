// The application object's command line and its start-up contract. Each test
// builds its own application object (this test program has none of its own).

#include "app/tests/ELTestArgv.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELProgramMain.h"
#include "edit/masking/PCSaveDocJob.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNGPUDeviceMgr.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {


void loadHostConfig()
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->loaded)
        ASSERT_EQ(config->load(), 0);
}

struct SwitchCase {
    std::vector<std::string> args;
    int hostKind;
    int graphicsEngine; // -1: not selected
    int validation;     // -1: untouched, 0 off, 1 on
    QString rawTest;
};

class CommandLine : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CommandLine, SwitchTable)
{
    const SwitchCase &c = GetParam();
    ZNGPUDeviceMgr::resetForTesting();
    const int engineBefore = ZNGPUDeviceMgr::graphicsEngine();
    const bool validationBefore = ZNGPUDeviceMgr::validationEnabled();
    auto args = ELTestArgv::withArguments(c.args);
    ELApplication app(args.argc, args.argv());
    EXPECT_EQ(app.hostKind(), c.hostKind);
    EXPECT_EQ(app.rawTestArgument(), c.rawTest);
    EXPECT_EQ(ZNGPUDeviceMgr::graphicsEngine(), c.graphicsEngine < 0 ? engineBefore : c.graphicsEngine);
    EXPECT_EQ(ZNGPUDeviceMgr::validationEnabled(), c.validation < 0 ? validationBefore : c.validation == 1);
    EXPECT_EQ(ZNGPUDeviceMgr::ensureDefaultEngineCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        SwitchCase{{}, 0, -1, -1, {}},
        SwitchCase{{"--host=photoshop"}, 1, -1, -1, {}},
        SwitchCase{{"--host=PhotoShop"}, 1, -1, -1, {}},
        SwitchCase{{"--host=xphotoshop"}, 1, -1, -1, {}},
        SwitchCase{{"--host=photos"}, 3, -1, -1, {}},
        SwitchCase{{"--host=lightroom"}, 2, -1, -1, {}},
        SwitchCase{{"--host=affinity_photo"}, 4, -1, -1, {}},
        SwitchCase{{"--host=corel_paint"}, 5, -1, -1, {}},
        SwitchCase{{"--host=capture_one"}, 6, -1, -1, {}},
        SwitchCase{{"--host=gimp"}, 0, -1, -1, {}},
        SwitchCase{{"--set-graphics-engine=vulkan"}, 0, 0, -1, {}},
        SwitchCase{{"--set-graphics-engine=dx12"}, 0, 1, -1, {}},
        SwitchCase{{"--set-graphics-engine=VULKAN"}, 0, -1, -1, {}},
        SwitchCase{{"--set-graphics-engine=vulkan=dx12"}, 0, -1, -1, {}},
        SwitchCase{{"--set-graphics-engine"}, 0, -1, -1, {}},
        SwitchCase{{"--enable-gpu-validation=TRUE"}, 0, -1, 1, {}},
        SwitchCase{{"--enable-gpu-validation=yes"}, 0, -1, 0, {}},
        SwitchCase{{"--enable-gpu-validation"}, 0, -1, -1, {}},
        SwitchCase{{"--rawtest=/tmp/raws", "photo.jpg"}, 0, -1, -1, QStringLiteral("--rawtest=/tmp/raws")}));

TEST(CommandLine, LanguageSwitchesAndArguments)
{
    auto args = ELTestArgv::withArguments({"--german", "a.jpg", "--german", "--korean", "--German", "--plugin=x"});
    ELApplication app(args.argc, args.argv());
    EXPECT_TRUE(app.languageSwitch(ELApplication::kGerman));
    EXPECT_TRUE(app.languageSwitch(ELApplication::kKorean));
    EXPECT_FALSE(app.languageSwitch(ELApplication::kFrench));
    // Only the first "--german" goes; unknown switches stay for the open request.
    EXPECT_EQ(app.arguments().mid(1), QStringList({"a.jpg", "--german", "--korean", "--German", "--plugin=x"}));
}

// Replaces every step's start and stop with recorders; the last step quits
// the event loop once start-up is through.
struct Recorder {
    QStringList events;
    void install(ELApplication &app, const QHash<QString, int> &startResults)
    {
        auto &steps = app.steps();
        for (size_t i = 0; i < steps.size(); ++i) {
            const QString name = steps[i].name;
            const int result = startResults.value(name, 0);
            const bool last = i + 1 == steps.size();
            steps[i].start = [this, name, result, last] {
                events << QStringLiteral("start ") + name;
                if (last && result == 0)
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                return result;
            };
            if (steps[i].stop)
                steps[i].stop = [this, name] { events << QStringLiteral("stop ") + name; return 0; };
        }
    }
};

TEST(StartupContract, StepsRunInOrderAndStopInReverse)
{
    loadHostConfig();
    auto args = ELTestArgv::withArguments({});
    ELApplication app(args.argc, args.argv());
    Recorder recorder;
    recorder.install(app, {});
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(app.run(), 0);
    ZNLogCapture::stop();

    QStringList expectedStarts;
    QStringList stoppable;
    for (const auto &step : app.steps()) {
        expectedStarts << QStringLiteral("start ") + step.name;
        if (step.stop)
            stoppable.prepend(QStringLiteral("stop ") + step.name);
    }
    ASSERT_EQ(expectedStarts.size(), 47);
    EXPECT_EQ(recorder.events.mid(0, 47), expectedStarts);
    EXPECT_EQ(recorder.events.mid(47), stoppable);

    // Both log lines for every step, in order, and the shutdown in reverse.
    QStringList startupLines;
    QStringList shutdownLines;
    for (const QString &line : ZNLogCapture::lines()) {
        if (line.startsWith(QLatin1String("Startup: name=")) && line.contains(QLatin1String("state=starting")))
            startupLines << line.section(QLatin1Char(' '), 1, 1);
        if (line.startsWith(QLatin1String("Shutdown: name=")) && line.contains(QLatin1String("state=finished")))
            shutdownLines << line.section(QLatin1Char(' '), 1, 1);
    }
    ASSERT_EQ(startupLines.size(), 47);
    EXPECT_EQ(startupLines.first(), QStringLiteral("name=ProcessInit"));
    EXPECT_EQ(startupLines.last(), QStringLiteral("name=MainWindow"));
    EXPECT_EQ(shutdownLines.first(), QStringLiteral("name=MainWindow"));
    EXPECT_EQ(shutdownLines.last(), QStringLiteral("name=ProcessInit"));
}

TEST(StartupContract, FirstFailureEndsWithItsCodeAndStopsOnlyStartedSteps)
{
    loadHostConfig();
    auto args = ELTestArgv::withArguments({});
    ELApplication app(args.argc, args.argv());
    Recorder recorder;
    recorder.install(app, {{"Networking", 1234}, {"AutoUpdate", 99}});
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(app.run(), 1234);
    ZNLogCapture::stop();

    EXPECT_TRUE(recorder.events.contains(QStringLiteral("start Networking")));
    EXPECT_FALSE(recorder.events.contains(QStringLiteral("start BadTrackers")));
    EXPECT_FALSE(recorder.events.contains(QStringLiteral("start AutoUpdate")));
    EXPECT_FALSE(recorder.events.contains(QStringLiteral("stop MainWindow")));
    const int firstStop = recorder.events.indexOf(QStringLiteral("stop Networking"));
    ASSERT_GE(firstStop, 0);
    EXPECT_EQ(recorder.events.mid(firstStop),
              QStringList({"stop Networking", "stop PixelCreator", "stop GraphicsDevices", "stop Analytics",
                           "stop CrashReporting", "stop ConflictResolution", "stop ProcessInit"}));
    EXPECT_TRUE(ZNLogCapture::lines().filter(QStringLiteral("error=1234")).size() >= 1);
}

TEST(StartupContract, CancelIsNeverLoggedAsAnError)
{
    loadHostConfig();
    auto args = ELTestArgv::withArguments({});
    ELApplication app(args.argc, args.argv());
    Recorder recorder;
    recorder.install(app, {{"Locale", 1007}});
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(app.run(), 1007);
    ZNLogCapture::stop();
    EXPECT_FALSE(recorder.events.contains(QStringLiteral("start Styling")));
    for (const QString &line : ZNLogCapture::lines())
        EXPECT_FALSE(line.startsWith(QLatin1String("Event 1007"))) << line.toStdString();
}

TEST(StartupContract, RealStepsBringUpTheMainWindowAndShutDown)
{
    loadHostConfig();
    // An earlier start in this process shut the settings service down.
    ZNNDService::resetForTesting();
    auto args = ELTestArgv::withArguments({});
    ELApplication app(args.argc, args.argv());
    auto &steps = app.steps();
    auto &mainWindow = steps.back();
    ASSERT_EQ(mainWindow.name, QStringLiteral("MainWindow"));
    bool windowShown = false;
    const auto realStart = mainWindow.start;
    mainWindow.start = [&] {
        const int result = realStart();
        windowShown = app.mainWindow() != nullptr;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return result;
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(app.mainWindow(), nullptr);
}

TEST(StartupContract, MainWindowStopWaitsForRunningSaves)
{
    loadHostConfig();
    ZNNDService::resetForTesting();
    auto args = ELTestArgv::withArguments({});
    ELApplication app(args.argc, args.argv());
    auto &mainWindow = app.steps().back();
    const auto realStart = mainWindow.start;
    const auto realStop = mainWindow.stop;
    std::atomic<bool> saveFinished{false};
    bool finishedBeforeStopReturned = false;
    std::thread saver;
    mainWindow.start = [&] {
        const int result = realStart();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return result;
    };
    mainWindow.stop = [&] {
        std::atomic<bool> started{false};
        saver = std::thread([&] {
            PCSaveDocJob job;
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            saveFinished = true;
        });
        while (!started)
            std::this_thread::yield();
        const int result = realStop();
        finishedBeforeStopReturned = saveFinished;
        return result;
    };
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(app.run(), 0);
    ZNLogCapture::stop();
    saver.join();
    EXPECT_TRUE(finishedBeforeStopReturned);
    EXPECT_FALSE(ZNLogCapture::lines().filter(QStringLiteral("Shutdown: Waiting for Save to Finish.")).isEmpty());
}

TEST(ProgramMain, FailedHostConfigurationEndsBeforeAnyApplication)
{
    auto args = ELTestArgv::withArguments({});
    const int result = ELProgramMain(args.argc, args.argv(), [](ELHostConfig *) { return -1; });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

} // namespace
