// The controller: start-up on the test host, finding and starting the main
// program, the hand-shake with it, and the document built from the host's
// layers.

#include "ControllerTestSupport.h"
#include "platform/core/ZNProcess.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNLayer.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include <optional>

namespace {

// A program in place of the main program that writes its arguments, one a
// line, to a file beside it.
struct FakeLaunch {
    QTemporaryDir dir;
    QString argsFile = dir.path() + QStringLiteral("/args");

    explicit FakeLaunch(bool present = true)
    {
        const QString program = dir.path() + QStringLiteral("/fake-hushdesk");
        if (present) {
            QFile script(program);
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + argsFile.toUtf8() + "'; done\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        ZNProductSetLaunchProgram(program);
    }
    ~FakeLaunch() { ZNProductSetLaunchProgram(QString()); }
    // The arguments once the program has written them (empty when it did
    // not run within a few seconds).
    QStringList arguments(int expected = 3) const
    {
        QElapsedTimer timer;
        timer.start();
        QStringList lines;
        while (timer.elapsed() < 5000) {
            QFile file(argsFile);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() >= expected)
                break;
            QThread::msleep(20);
        }
        return lines;
    }
};

// A controller ready to connect: the main program's product, a run
// description, and a clock that moves only with the controller's waits.
struct Connecting : CtrlrSetup {
    CRunInfo *run = makeRunInfo(5, 1);
    double clock = 0;

    Connecting()
    {
        ctrlr->mProduct = mainProduct();
        ZNReplaceReference(ctrlr->mRunInfo, run);
        ctrlr->hooks.now = [this] { return clock; };
        ctrlr->hooks.wait = [this](int32_t ms) {
            waits.push_back(ms);
            clock += ms / 1000.0;
            return false;
        };
    }
    ~Connecting() { run->Release(); }
};

} // namespace

TEST(ControllerConnection, HandShakeWithARunningProgram)
{
    struct Case {
        const char *what;
        std::deque<std::pair<int, int>> answers;  // in_use, ready_to_run
        bool silentFirst;
        double deadline;
        int result;
        int serverInfos;
        int reconnects;  // one-second waits
        bool messageThread;
        bool message;
    };
    const Case cases[] = {
        {"ready at once", {{0, 1}}, false, 300, 0, 1, 0, true, false},
        {"not ready three times", {{0, 0}, {0, 0}, {0, 0}, {0, 1}}, false, 300, 0, 4, 0, true, false},
        {"in use by another application", {{1, 0}}, false, 300, kPSUserCanceled, 1, 0, false, true},
        {"an answer without content reconnects", {{0, 1}}, true, 300, 0, 2, 1, true, false},
        {"never ready ends at the deadline", {{0, 0}}, false, 2.0, kPSUserCanceled, 9, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeProgram program(c.answers, c.silentFirst);
        Connecting s;
        s.ctrlr->hooks.serverInfoDeadline = c.deadline;
        EXPECT_EQ(s.ctrlr->AttemptConnection(), c.result);
        EXPECT_EQ(program.seen().count(QStringLiteral("server_info")), c.serverInfos) << qPrintable(program.seen().join(' '));
        EXPECT_EQ(s.waitsOf(kZNOneSecond), c.reconnects);
        EXPECT_EQ(s.ctrlr->mMsgThread != nullptr, c.messageThread);
        EXPECT_EQ(s.messages.size(), c.message ? 1u : 0u);
        if (c.message)
            EXPECT_TRUE(s.messages.front().contains(QStringLiteral("in use by another application")));
        // Quarter-second polls only while the program answered.
        if (c.result == 0) {
            EXPECT_EQ(s.waitsOf(kZNOneQuarterSecond), c.serverInfos - c.reconnects);
            // Not started by this plug-in: its process is known, not ours.
            EXPECT_EQ(s.ctrlr->mServerPID, ZNProcessGetPID());
            EXPECT_FALSE(s.ctrlr->mOwnsServerProcess);
            EXPECT_FALSE(program.seen().contains(QStringLiteral("get_process_pid")));
        }
    }
}

// Cancel of the wait dialog ends the hand-shake, whatever the program says.
TEST(ControllerConnection, CancelEndsTheWait)
{
    FakeProgram program({{0, 0}});
    Connecting s;
    int polls = 0;
    s.ctrlr->hooks.wait = [&](int32_t) { return ++polls == 3; };
    EXPECT_EQ(s.ctrlr->AttemptConnection(), kPSUserCanceled);
    EXPECT_EQ(program.seen().count(QStringLiteral("server_info")), 3);
    EXPECT_EQ(s.ctrlr->mMsgThread, nullptr);
}

TEST(ControllerConnection, ProgramNotRunningIsLaunched)
{
    struct Case {
        const char *what;
        bool programPresent;
        int result;
        int secondWaits;
    };
    for (const Case &c : {Case{"launched, never listening", true, 1016, kPSLaunchAttempts - 1},
                          Case{"no program to launch", false, 1059, 0}}) {
        SCOPED_TRACE(c.what);
        FakeLaunch launch(c.programPresent);
        Connecting s;
        EXPECT_EQ(s.ctrlr->AttemptConnection(), c.result);
        EXPECT_EQ(s.waitsOf(kZNOneSecond), c.secondWaits);
        EXPECT_EQ(s.ctrlr->mOwnsServerProcess, c.programPresent);
        if (c.programPresent) {
            EXPECT_NE(s.ctrlr->mServerPID, 0);
            EXPECT_EQ(launch.arguments(), (QStringList{QStringLiteral("--plugin=com.corvel.emptyplugin"),
                                                       QStringLiteral("--one-plugin"),
                                                       QStringLiteral("--host=photoshop")}));
        }
    }
}

TEST(ControllerConnection, HostSwitchBySignature)
{
    struct Case {
        const char *what;
        std::optional<PIType> signature;  // none: automation, no filter record
        const char *host;
    };
    const Case cases[] = {
        {"Affinity", PIFourCC("AffP"), "--host=affinity_photo"},
        {"Paint Shop", PIFourCC("PSP9"), "--host=corel_paint"},
        {"any other", PIFourCC("8BIM"), "--host=photoshop"},
        {"automation", std::nullopt, "--host=photoshop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeLaunch launch;
        Connecting s;
        if (c.signature) {
            s.host->hostSig = *c.signature;
            s.ctrlr->mFilterRecord = s.host->filterRecord();
        }
        EXPECT_EQ(s.ctrlr->LaunchRemotePlugin(s.run), 0);
        const QStringList arguments = launch.arguments();
        ASSERT_EQ(arguments.size(), 3);
        EXPECT_EQ(arguments[2], QString::fromLatin1(c.host));
    }
}

// Sandboxed, the plug-in never starts the program; once it has connected
// it asks the program for its process.
TEST(ControllerConnection, SandboxedAsksForTheProcess)
{
    FakeLaunch launch;
    Connecting s;
    s.ctrlr->hooks.sandboxed = [] { return true; };
    std::optional<FakeProgram> program;
    s.ctrlr->hooks.wait = [&](int32_t ms) {
        s.waits.push_back(ms);
        if (!program)
            program.emplace();
        return false;
    };
    EXPECT_EQ(s.ctrlr->AttemptConnection(), 0);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->seen().mid(0, 2), (QStringList{QStringLiteral("get_process_pid"), QStringLiteral("server_info")}));
    EXPECT_EQ(s.ctrlr->mServerPID, 4242);
    EXPECT_TRUE(s.ctrlr->mOwnsServerProcess);
    EXPECT_FALSE(QFile::exists(launch.argsFile));
}

// --- Start-up --------------------------------------------------------------------------------

TEST(ControllerStartup, MissingProductStopsTheRun)
{
    for (const char *key : {"NoSuchProduct", ""}) {
        SCOPED_TRACE(key);
        CtrlrSetup s;
        CRunInfo *run = makeRunInfo(5, 1, {{QStringLiteral("host_key"), QString::fromLatin1(key)}});
        bool go = true;
        EXPECT_EQ(s.ctrlr->Startup(run, go), -1);
        EXPECT_EQ(s.ctrlr->mDoc, nullptr);
        EXPECT_TRUE(s.host->script().played.empty());
        run->Release();
    }
}

// The resize product with a recorded preset only plays the engine with
// the preset file; the file is gone afterwards and no run follows.
TEST(ControllerStartup, ResizePresetIsPlayedWithoutARun)
{
    CtrlrSetup s;
    CRunInfo *run = makeRunInfo(8, 1, {{QStringLiteral("engineautomationid_key"), QStringLiteral("hushEngine")}});
    run->displayOptions = 0;
    const QByteArray preset("preset bytes \x01\x02", 15);
    PSOwnedData data(ZNCFDataCreateFromByteArray(preset));
    run->setScriptingParams(data.get());
    THScriptModel &m = s.host->script();
    QString path;
    QByteArray seen;
    m.otherEvent = [&](PIType event, const THDescriptor &d) -> int16_t {
        if (event != m.typeID("hushEngine"))
            return kTHUnknownEvent;
        auto it = d.strings.find(PIFourCC("Path"));
        if (it == d.strings.end())
            return kPIErrParam;
        path = QUrl(QString::fromStdU16String(it->second)).toLocalFile();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            seen = file.readAll();
        return 0;
    };
    bool go = true;
    EXPECT_EQ(s.ctrlr->Startup(run, go), 0);
    EXPECT_FALSE(go);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/ProxyPreset.gfp"))) << qPrintable(path);
    EXPECT_EQ(seen, preset);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(s.ctrlr->mDoc, nullptr);

    // A refused play still takes the file away and stops start-up.
    m.otherEvent = [&](PIType, const THDescriptor &) -> int16_t { return -30; };
    EXPECT_EQ(s.ctrlr->Startup(run, go), -30);
    EXPECT_TRUE(go);
    EXPECT_FALSE(QFile::exists(path));
    run->Release();
}

// Automation on a document the main program does not take as it is:
// a history snapshot first, then the conversion.
TEST(ControllerStartup, NonRGBDocumentIsSnapshotAndConverted)
{
    struct Case {
        const char *what;
        int16_t mode;
        PIType modeOverride;
        bool converted;
    };
    for (const Case &c : {Case{"8-bit RGB", kPIModeRGBColor, 0, false}, Case{"16-bit RGB", kPIModeRGB48, 0, false},
                          Case{"8-bit CMYK", kPIModeRGBColor, PIFourCC("ECMY"), true}}) {
        SCOPED_TRACE(c.what);
        CtrlrSetup s(c.mode);
        s.host->script().modeOverride = c.modeOverride;
        CRunInfo *run = makeRunInfo(5, 1);
        bool go = false;
        EXPECT_EQ(s.ctrlr->Startup(run, go), 0);
        EXPECT_TRUE(go);
        const auto &snapshots = s.host->script().snapshots;
        ASSERT_EQ(snapshots.size(), c.converted ? 1u : 0u);
        if (c.converted) {
            const std::string name(s.ctrlr->mSnapshotName);
            EXPECT_EQ(name.rfind("Corvel Scalora - ", 0), 0u) << name;
            EXPECT_LT(name.size(), 48u);
            EXPECT_EQ(QString::fromStdU16String(snapshots.front()), QString::fromStdString(name));
            EXPECT_EQ(s.host->script().profile, "Adobe RGB (1998)");
        } else {
            EXPECT_EQ(s.ctrlr->mSnapshotName[0], 0);
            EXPECT_EQ(s.host->script().profile, "");
        }
        EXPECT_EQ(run->hostID, int32_t(PIFourCC("8BIM")));
        run->Release();
    }
}

TEST(ControllerStartup, SixteenBitOptionsByHost)
{
    struct Case {
        PIType signature;
        int options;
    };
    for (const Case &c : {Case{PIFourCC("8BIM"), 1}, Case{PIFourCC("AffP"), 3}}) {
        SCOPED_TRACE(THCode(c.signature));
        CtrlrSetup s(kPIModeRGB48);
        s.host->hostSig = c.signature;
        s.ctrlr->mFilterRecord = s.host->filterRecord();
        CRunInfo *run = makeRunInfo(5, 1);
        bool go = false;
        EXPECT_EQ(s.ctrlr->Startup(run, go), 0);
        EXPECT_EQ(run->hostID, int32_t(c.signature));
        ASSERT_TRUE(s.ctrlr->mDoc);
        EXPECT_EQ(ZNDocGetOptions(s.ctrlr->mDoc), c.options);
        run->Release();
    }
}

// --- The document from the host's layers --------------------------------------------------------

TEST(ControllerDocument, LayersReadInAutomation)
{
    using Layers = std::vector<std::pair<uint32_t, std::u16string>>;
    struct Case {
        const char *what;
        int32_t productType;
        int32_t pluginType;
        Layers layers;
        uint32_t target;
        bool background;
        std::vector<std::string> doc;  // bottom first, "kind name"
    };
    const Layers around = {{2, u"Background"}, {5, u"T"}, {6, u"A"}, {7, u"B"}};
    const Case cases[] = {
        {"the resize product takes the composite", 8, 1, around, 5, true, {"3 Composite"}},
        {"a target without neighbours", 5, 1, {{5, u"T"}}, 5, false, {"3 T"}},
        {"the frame plug-in reads no neighbours", 5, 2, around, 5, true, {"3 T"}},
        {"the neighbours in the host's order", 5, 1, around, 5, true, {"2 Background copy", "3 T", "1 B copy"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CtrlrSetup s(kPIModeRGBColor, c.layers, c.target, c.background);
        PSSetHostSignature(PIFourCC("8BIM"));
        const std::vector<uint32_t> before = s.ids();
        CRunInfo *run = makeRunInfo(c.productType, c.pluginType);
        bool go = false;
        EXPECT_EQ(s.ctrlr->Startup(run, go), 0);
        EXPECT_TRUE(go);
        EXPECT_EQ(docLayers(s.ctrlr->mDoc), c.doc);
        // What the layer view made is gone; the target is selected again.
        EXPECT_EQ(s.ids(), before);
        ASSERT_TRUE(s.host->target());
        EXPECT_EQ(s.host->target()->id, c.target);
        run->Release();
    }
}

// A smart filter records the target and its neighbours; its replay reads
// the recorded layers by name, whatever the host's target is then.
TEST(ControllerDocument, RecordedSmartFilterReplaysItsLayers)
{
    struct Case {
        const char *what;
        bool startEmpty;
    };
    for (const Case &c : {Case{"recorded layers", false}, Case{"target to start empty", true}}) {
        SCOPED_TRACE(c.what);
        CtrlrSetup s(kPIModeRGBColor, {{4, u"Low"}, {5, u"T"}, {6, u"A"}}, 5, false);
        PSSetHostSignature(PIFourCC("8BIM"));
        CRunInfo *run = makeRunInfo(5, 1);
        PIDescriptorParameters parameters{0, 1, 0, nullptr};
        ASSERT_EQ(PSPlaySmartFilterWithLayers(&parameters, run), 0);
        const THScriptModel &m = s.host->script();
        ASSERT_EQ(m.smartFilterRuns.size(), 1u);
        EXPECT_EQ(keysOf(m.smartFilterRuns[0]),
                  (std::vector<std::string>{"FraL", "FaiL", "FrcL", "FriL", "FrbL", "FbiL"}));
        ASSERT_TRUE(parameters.descriptor);
        if (c.startEmpty)
            THDescriptorProcs()->PutBoolean(parameters.descriptor, PIFourCC("FwnL"), 1);

        s.host->setTarget(s.host->layers().front().get());
        s.ctrlr->mFilterRecord = s.host->filterRecord();
        s.ctrlr->mFilterRecord->descriptorParameters = &parameters;
        bool go = false;
        EXPECT_EQ(s.ctrlr->Startup(run, go), 0);
        EXPECT_EQ(docLayers(s.ctrlr->mDoc), (std::vector<std::string>{"2 Low", "3 T", "1 A"}));
        ZNLayerRef target = ZNDocGetLayerWithPSID(s.ctrlr->mDoc, 5);
        ASSERT_TRUE(target);
        EXPECT_EQ(ZNLayerGetCreateEmpty(target), c.startEmpty ? 1 : 0);
        THDescriptorProcs()->Free(parameters.descriptor);
        run->Release();
    }
}

// Without recorded parameters the target is read by its Unicode name.
TEST(ControllerDocument, FilterRecordWithoutParametersReadsTheTarget)
{
    CtrlrSetup s(kPIModeRGBColor, {{4, u"Low"}, {5, u"Sch\u00f6n"}}, 5, false);
    const std::u16string name = u"Sch\u00f6n";
    s.host->simpleProperties[PIFourCC("tgly")] = 1;
    s.host->indexedProperties[{PIFourCC("lynu"), 1}] =
        std::vector<char>(reinterpret_cast<const char *>(name.data()), reinterpret_cast<const char *>(name.data() + name.size()));
    s.ctrlr->mFilterRecord = s.host->filterRecord();
    CRunInfo *run = makeRunInfo(5, 1);
    bool go = false;
    EXPECT_EQ(s.ctrlr->Startup(run, go), 0);
    EXPECT_EQ(docLayers(s.ctrlr->mDoc), (std::vector<std::string>{"3 Sch\u00f6n"}));
    run->Release();
}
