#include "bridge/BridgeExchange.h"
#include "bridge/BridgeKeys.h"
#include "bridge/CPluginInfo.h"
#include "bridge/CProxyPluginAPI.h"
#include "bridge/CRemotePluginAPI.h"
#include "bridge/CRunInfo.h"
#include "bridge/testsupport/BridgeTestSupport.h"
#include "fuzz/BridgeMessageFuzzBody.h"
#include "platform/core/ZNBinaryPlist.h"
#include "platform/core/ZNFileMgr.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNSocket.h"
#include "platform/core/ZNTile.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNQtServer.h"
#include "platform/qtcore/ZNQtServerConnection.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <chrono>
#include <thread>

namespace {

QString qs(CFStringRef s)
{
    QString text = ZNCFStringToQString(s);
    CFRelease(s);
    return text;
}

// --- Records ------------------------------------------------------------------

TEST(BridgeRecords, RunInformationRoundTrips)
{
    struct Case {
        const char *name;
        const char *presetPath;
        int presetType;
        bool presetKeys;
        int presetTypeBack;
    } cases[] = {
        {"no preset", nullptr, 4, false, 0},  // an absent "preset_type" reads 0, not -1
        {"preset", "/presets/warm.preset", 2, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CRunInfo run;
        EXPECT_EQ(run.displayOptions, 1);
        EXPECT_EQ(run.saveDoc, 1);
        EXPECT_EQ(run.presetType, -1);
        EXPECT_EQ(run.hostSupportsResize, 1);
        run.productType = 12;
        run.hostID = 0x4f415068;
        run.isSmartObject = true;
        run.presetType = c.presetType;
        if (c.presetPath)
            run.setPresetPath(ZNCFStringCreateFromQString(QString::fromUtf8(c.presetPath)));
        if (c.presetPath)
            CFRelease(run.presetPath());
        EXPECT_EQ(run.addPlugin(nullptr, CFSTR("com.example.one"), 3), 0);
        CFMutableDictionaryRef dict = run.toDictionary();
        EXPECT_EQ(CFDictionaryContainsKey(dict, bridge::kKeyPresetPath), c.presetKeys);
        EXPECT_EQ(CFDictionaryContainsKey(dict, bridge::kKeyPresetType), c.presetKeys);
        EXPECT_FALSE(CFDictionaryContainsKey(dict, bridge::kKeyScriptingParams));

        CRunInfo back;
        back.addPlugin(nullptr, CFSTR("com.example.existing"), 1);
        back.fromDictionary(dict);
        CFRelease(dict);
        ASSERT_EQ(CFArrayGetCount(back.plugins()), 2);  // appended, not replaced
        EXPECT_EQ(qs(CFStringCreateCopy(nullptr, back.firstPlugin()->pluginID())), QStringLiteral("com.example.existing"));
        EXPECT_FALSE(back.returnsMask());
        EXPECT_EQ(back.presetType, c.presetTypeBack);
        EXPECT_EQ(back.productType, 12);
        EXPECT_EQ(back.hostID, 0x4f415068);
        EXPECT_TRUE(back.isSmartObject);
        EXPECT_EQ(back.saveDoc, 1);
        EXPECT_EQ(back.displayOptions, 1);
    }
}

TEST(BridgeRecords, PluginPathCrossesAsText)
{
    CFURLRef url = CFURLCreateWithString(nullptr, CFSTR("file:///plugins/one.plugin"), nullptr);
    CPluginInfo info(url, nullptr, 3);
    CFRelease(url);
    CFMutableDictionaryRef dict = info.toDictionary();
    EXPECT_FALSE(CFDictionaryContainsKey(dict, bridge::kKeyPluginID));
    CPluginInfo back;
    back.fromDictionary(dict);
    CFRelease(dict);
    ASSERT_TRUE(back.path());
    EXPECT_EQ(ZNCFStringToQString(CFURLGetString(back.path())), QStringLiteral("file:///plugins/one.plugin"));
    EXPECT_EQ(back.type(), 3);
}

TEST(BridgeRecords, ProductDisplayNames)
{
    struct Case {
        int type;
        const char *name;  // null: the registry's name
    } cases[] = {{1, "Veilcut"}, {2, "Brimwork"}, {3, "Hushdesk Test Plug-in"}, {0, "Unknown"}, {14, "Unknown"},
                 {7, "Unknown"}, {12, nullptr}};
    for (const Case &c : cases) {
        CRunInfo run;
        run.productType = c.type;
        const QString name = qs(run.productDisplayName());
        if (c.name)
            EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.type;
        else
            EXPECT_EQ(name, ZNCFStringToQString(ZNProductGetDisplayName(run.product())));
    }
    CRunInfo ten, eleven;
    ten.productType = 10;
    eleven.productType = 11;
    EXPECT_TRUE(ten.product());
    EXPECT_EQ(ten.product(), eleven.product());
    EXPECT_EQ(qs(ten.productDisplayName()), qs(eleven.productDisplayName()));
}

TEST(BridgeRecords, ProxyInfoList)
{
    CRunInfo run;
    run.productType = 12;
    run.setTYLPluginID(CFSTR("kept"));
    CFURLRef folder = nullptr;
    ASSERT_EQ(ZNFileMgrGetFolderPathCopy(run.product(), kZNFileMgrFolderProxyInfo, nullptr, &folder), 0);
    const QString dir = qs(CFURLCopyFileSystemPath(folder, kCFURLPOSIXPathStyle));
    CFRelease(folder);
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/TYLProxyInfo.plist");
    QFile::remove(path);
    EXPECT_NE(run.loadProxyInfo(), 0);  // no file

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a property list");
    file.close();
    EXPECT_EQ(run.loadProxyInfo(), 0);
    EXPECT_FALSE(run.appDataFolderName());
    EXPECT_EQ(ZNCFStringToQString(run.tylPluginID()), QStringLiteral("kept"));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>appdata_folder_name</key><string>Hush</string>"
               "<key>host_key</key><string>HK</string>"
               "<key>smartfilterid_key</key><string>sf</string></dict></plist>");
    file.close();
    EXPECT_EQ(run.loadProxyInfo(), 0);
    EXPECT_EQ(ZNCFStringToQString(run.appDataFolderName()), QStringLiteral("Hush"));
    EXPECT_EQ(ZNCFStringToQString(run.userAppDataFolderName()), QStringLiteral("Hush"));
    EXPECT_EQ(ZNCFStringToQString(run.hostKey()), QStringLiteral("HK"));
    EXPECT_EQ(ZNCFStringToQString(run.smartFilterID()), QStringLiteral("sf"));
    EXPECT_EQ(ZNCFStringToQString(run.tylPluginID()), QStringLiteral("kept"));
    EXPECT_FALSE(run.execNameWin());
    QFile::remove(path);
}

TEST(BridgeRecords, TileConversionFlags)
{
    struct Case {
        int option, read, write;
    } cases[] = {{kZNDocTransfer8To16, 32, 16}, {kZNDocTransferHost16, 1, 2}, {kZNDocTransferNone, 0, 0}};
    for (const Case &c : cases) {
        ZNDocRef doc = ZNDocCreate();
        ZNDocSetOptions(doc, c.option);
        EXPECT_EQ(CProxyPluginAPI::tileConversionFlags(doc, false), c.read);
        EXPECT_EQ(CProxyPluginAPI::tileConversionFlags(doc, true), c.write);
        ZNDocRelease(doc);
    }
}

// --- The application's client against a plug-in played in this process -----

// Plays the plug-in over real loopback: a thread accepts one connection and
// answers every request through reply (which may leave the answer empty),
// logging one line per request: the command, and for transactions and
// tiles what they name.
class ScriptedPeer
{
public:
    using Reply = std::function<void(const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response)>;

    explicit ScriptedPeer(Reply reply = nullptr)
        : mReply(std::move(reply))
        , mLink(10, [this](const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response) {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mLog << bridgetest::describeRequest(cmd, request);
            }
            if (cmd == "get_image_tile")
                answerTile(request, response);
            if (mReply)
                mReply(cmd, request, response);
            return true;
        })
    {
        EXPECT_TRUE(mLink.connected());
    }
    ~ScriptedPeer() { mLink.stop(); }
    ZNStreamRef stream() const { return mLink.stream(); }
    QStringList log()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLog;
    }
    QStringList tiles()
    {
        QStringList out;
        for (const QString &line : log())
            if (line.startsWith(QLatin1String("get_image_tile")) || line.startsWith(QLatin1String("set_image_tile")))
                out << line.section(QLatin1Char(' '), 1);
        return out;
    }

private:
    // A zero tile of the bounds asked for.
    static void answerTile(ZNHttpMessageRef request, ZNHttpMessageRef response)
    {
        ZNTileRef asked = nullptr;
        if (ZNTileCreateWithInfo(ZNHttpMessageGetContent(request), &asked) != 0)
            return;
        ZNTileRef tile = nullptr;
        ZNTileCreateWithParams(ZNTileGetBounds(asked), ZNTileGetNumPlanes(asked), ZNTileGetDepth(asked), true, &tile);
        CFDictionaryRef info = nullptr;
        ZNTileGetInfoCopy(tile, &info);
        bridgetest::replyInfo(response, info);
        ZNTileRelease(tile);
        ZNTileRelease(asked);
    }

    Reply mReply;
    std::mutex mMutex;
    QStringList mLog;
    bridgetest::LoopbackPeer mLink;  // last: its reader uses the members above
};

// The application's client on a peer's connection.
CProxyPluginAPI *clientOn(ScriptedPeer &peer)
{
    auto *api = new CProxyPluginAPI;
    api->setStream(peer.stream());
    return api;
}

ZNImageRef makeImage(int width, int height)
{
    ZNImageRef image = nullptr;
    EXPECT_EQ(ZNImageCreateWithParams2(ZNRectMake(0, 0, width, height), 16, 4, kZNImageModelRGB, 1, 0, &image), 0);
    return image;
}

TEST(BridgeTiles, TransactionsVisitClippedTilesRowsFirst)
{
    struct Case {
        const char *name;
        bool write;
        int width, height;  // 0: no image (a layer with empty bounds)
        int tileWidth, tileHeight;
        QStringList tiles;
    } cases[] = {
        {"no pixels", false, 0, 0, 256, 256, {}},
        {"1000 wide, tile 256", false, 1000, 10, 256, 64,
         {"0,0 256x10", "256,0 256x10", "512,0 256x10", "768,0 232x10"}},
        {"two rows, both edges clipped", false, 300, 100, 256, 64,
         {"0,0 256x64", "256,0 44x64", "0,64 256x36", "256,64 44x36"}},
        {"write uses the output tile size", true, 1000, 10, 256, 64,
         {"0,0 256x10", "256,0 256x10", "512,0 256x10", "768,0 232x10"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        CProxyPluginAPI *api = clientOn(peer);
        ZNDocRef doc = ZNDocCreate();
        // The other direction's tile size is one that would give other tiles.
        ZNDocSetInTileWidth(doc, c.write ? 7 : c.tileWidth);
        ZNDocSetInTileHeight(doc, c.write ? 7 : c.tileHeight);
        ZNDocSetOutTileWidth(doc, c.write ? c.tileWidth : 7);
        ZNDocSetOutTileHeight(doc, c.write ? c.tileHeight : 7);
        ZNImageRef image = c.width ? makeImage(c.width, c.height) : nullptr;
        int count = 0;
        const int result = c.write ? api->writeChannels(doc, 1, image, nullptr, 11, 0)
                                   : api->readChannels(nullptr, doc, 1, image, nullptr, 11, 0, &count);
        EXPECT_EQ(result, 0);
        const QString direction = QString::number(c.write ? 2 : 1);
        const QStringList log = peer.log();
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log.first(), QStringLiteral("begin_image_transaction %1 1 11").arg(direction));
        EXPECT_EQ(log.last(), QStringLiteral("end_image_transaction"));
        EXPECT_EQ(peer.tiles(), c.tiles);
        if (!c.write)
            EXPECT_EQ(count, c.tiles.size());
        if (image)
            ZNImageRelease(image);
        ZNDocRelease(doc);
        api->Release();
    }
}

// A new, empty host layer has empty bounds: the document still reads, and
// that layer's transaction carries no tile.
TEST(BridgeTiles, EmptyHostLayerIsReadWithoutTiles)
{
    ScriptedPeer peer([](const QByteArray &cmd, ZNHttpMessageRef, ZNHttpMessageRef response) {
        if (cmd != "get_color_profile")
            return;
        ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
        CFDictionaryRef info = nullptr;
        ZNColorProfileGetInfoCopy(profile, &info);
        bridgetest::replyInfo(response, info);
        ZNColorProfileRelease(profile);
    });
    CProxyPluginAPI *api = clientOn(peer);
    ZNDocRef doc = bridgetest::buildHostDoc(false, 40, 30);
    ZNLayerRef empty = ZNLayerCreate();
    ZNLayerSetPSLayerID(empty, 14);
    ZNDocAddLayer(doc, empty, -1, 0);
    ZNLayerRelease(empty);
    EXPECT_EQ(api->readDocument(doc, nullptr, true, nullptr), 0);
    const QStringList log = peer.log();
    const qsizetype begin = log.indexOf(QStringLiteral("begin_image_transaction 1 1 14"));
    ASSERT_GE(begin, 0) << qPrintable(log.join('\n'));
    EXPECT_EQ(log.value(begin + 1), QStringLiteral("end_image_transaction"));
    EXPECT_FALSE(ZNLayerGetImage(ZNDocGetLayerWithPSID(doc, 14)));
    EXPECT_TRUE(ZNLayerGetImage(ZNDocGetLayerWithPSID(doc, 12)));
    ZNDocRelease(doc);
    api->Release();
}

// Read back through the client: the zero tiles the peer sends land in the
// image, overwriting what it held.
TEST(BridgeTiles, ReadTilesLandInTheImage)
{
    ScriptedPeer peer;
    CProxyPluginAPI *api = clientOn(peer);
    ZNDocRef doc = ZNDocCreate();
    ZNDocSetInTileWidth(doc, 64);
    ZNDocSetInTileHeight(doc, 64);
    ZNImageRef image = makeImage(100, 70);
    ZNImageFill(image, 1.0);
    int count = 0;
    EXPECT_EQ(api->readChannels(nullptr, doc, 1, image, nullptr, 11, 0, &count), 0);
    const std::vector<uint8_t> bytes = bridgetest::pixels(image);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
    ZNImageRelease(image);
    ZNDocRelease(doc);
    api->Release();
}

TEST(BridgeTiles, CancellingThroughTheProgressEndsTheTransaction)
{
    ZNProgressRef progress = ZNProgressCreate();
    int served = 0;
    ScriptedPeer peer([&](const QByteArray &cmd, ZNHttpMessageRef, ZNHttpMessageRef) {
        if (cmd == "get_image_tile" && ++served == 2)
            ZNProgressSetCancel(progress, true);  // the user cancels while the second tile travels
    });
    CProxyPluginAPI *api = clientOn(peer);
    ZNDocRef doc = ZNDocCreate();
    ZNDocSetInTileWidth(doc, 10);
    ZNDocSetInTileHeight(doc, 10);
    ZNImageRef image = makeImage(50, 50);
    ZNProgressDoProgressBeginNextStage(progress, QString(), 25);
    int count = 0;
    EXPECT_EQ(api->readChannels(progress, doc, 1, image, nullptr, 11, 0, &count), 0);  // a cancel is no error
    EXPECT_EQ(peer.tiles().size(), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(peer.log().last(), QStringLiteral("end_image_transaction"));
    ZNImageRelease(image);
    ZNDocRelease(doc);
    ZNProgressRelease(progress);
    api->Release();
}

// The plug-in must see the end of every transaction it began; when the end
// fails, it is sent once more, and only once.
TEST(BridgeTiles, FailedEndOfAReadIsSentOnceMore)
{
    struct Case {
        const char *name;
        int endResults;  // how many ends the peer refuses
        int endsSent;
    } cases[] = {{"accepted", 0, 1}, {"refused once", 1, 2}, {"always refused", 100, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int refused = 0;
        ScriptedPeer peer([&](const QByteArray &cmd, ZNHttpMessageRef, ZNHttpMessageRef response) {
            if (cmd == "end_image_transaction" && refused++ < c.endResults)
                ZNHttpMessageSetContentInt(response, bridge::kKeyResult, 9);
        });
        CProxyPluginAPI *api = clientOn(peer);
        ZNDocRef doc = ZNDocCreate();
        ZNDocSetInTileWidth(doc, 64);
        ZNDocSetInTileHeight(doc, 64);
        ZNImageRef image = makeImage(64, 64);
        EXPECT_EQ(api->readChannels(nullptr, doc, 1, image, nullptr, 11, 0, nullptr), 0);
        EXPECT_EQ(peer.log().count(QStringLiteral("end_image_transaction")), c.endsSent);
        ZNImageRelease(image);
        ZNDocRelease(doc);
        api->Release();
    }
}

// A client call that hands back an object: *produced says whether one came
// (it is released).
template <typename T, typename Get, typename Release>
std::function<int(CProxyPluginAPI *, bool *)> producing(Get get, Release release)
{
    return [get, release](CProxyPluginAPI *api, bool *produced) {
        T object = nullptr;
        const int r = get(api, &object);
        *produced = object;
        if (object)
            release(object);
        return r;
    };
}

// Answers that lack their content or carry an error give -1 and no object.
TEST(BridgeAnswers, MissingContentOrAResultGivesMinusOne)
{
    enum Answer { Result5, Empty, Binary };
    struct Case {
        const char *name;
        const char *cmd;
        Answer answer;
        std::function<int(CProxyPluginAPI *, bool *)> call;  // sets *produced when an object came back
    };
    const auto imageInfo =
        producing<ZNDocRef>([](CProxyPluginAPI *api, ZNDocRef *out) { return api->getImageInfo(out); }, ZNDocRelease);
    const auto release = [](CFTypeRef object) { CFRelease(object); };
    const Case cases[] = {
        {"image info with result 5", "get_image_info", Result5, imageInfo},
        {"image info empty", "get_image_info", Empty, imageInfo},
        {"file path with result 5", "get_doc_file_path", Result5,
         producing<CFStringRef>([](CProxyPluginAPI *api, CFStringRef *out) { return api->getDocFilePath(out); },
                                release)},
        {"file contents as a dictionary", "get_doc_file_contents", Result5,
         producing<CFDataRef>([](CProxyPluginAPI *api, CFDataRef *out) { return api->getDocFileContents(out); },
                              release)},
        {"colour profile empty", "get_color_profile", Empty,
         producing<ZNColorProfileRef>(
             [](CProxyPluginAPI *api, ZNColorProfileRef *out) { return api->getColorProfile(out); },
             ZNColorProfileRelease)},
        {"tile as binary", "get_image_tile", Binary,
         producing<ZNTileRef>(
             [](CProxyPluginAPI *api, ZNTileRef *out) {
                 ZNTileRef request = nullptr;
                 ZNTileCreateWithParams(ZNRectMake(0, 0, 4, 4), 4, 16, false, &request);
                 const int r = api->getImageTile(request, out);
                 ZNTileRelease(request);
                 return r;
             },
             ZNTileRelease)},
        {"run completed empty", "run_completed", Empty,
         producing<CRunInfo *>(
             [](CProxyPluginAPI *api, CRunInfo **out) {
                 CRunInfo *run = new CRunInfo;
                 const int r = api->runCompleted(run, out);
                 run->Release();
                 return r;
             },
             [](CRunInfo *run) { run->Release(); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&](const QByteArray &cmd, ZNHttpMessageRef, ZNHttpMessageRef response) {
            if (cmd != c.cmd)
                return;
            ZNHttpMessageSetContent(response, nullptr);  // the zero tile the peer would send
            if (c.answer == Result5)
                ZNHttpMessageSetContentInt(response, bridge::kKeyResult, 5);
            if (c.answer == Binary) {
                CFDataRef bytes = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>("xyz"), 3);
                ZNHttpMessageSetContent(response, bytes);
                CFRelease(bytes);
            }
        });
        CProxyPluginAPI *api = clientOn(peer);
        bool produced = true;
        EXPECT_EQ(c.call(api, &produced), -1);
        EXPECT_FALSE(produced);
        api->Release();
    }
}

// A host document whose layers are all dirty, written back by the two
// write-back forms; each line is the begin of a write transaction (type and
// target id) or a "create_layer" with its name.
QStringList writesOf(ScriptedPeer &peer)
{
    QStringList out;
    for (const QString &line : peer.log())
        if (line.startsWith(QLatin1String("begin_image_transaction 2")))
            out << line.section(QLatin1Char(' '), 2);
        else if (line.startsWith(QLatin1String("create_layer")) || line.startsWith(QLatin1String("set_selection_path")))
            out << line;
    return out;
}

ZNDocRef dirtyThreeLayerDoc()
{
    ZNDocRef doc = bridgetest::buildHostDoc(true, 40, 30);
    std::mt19937 random(3);
    bridgetest::addLayer(doc, "Top", 13, ZNRectMake(0, 0, 40, 30), false, &random);
    for (CFIndex i = 0; i < ZNDocGetLayerCount(doc); ++i) {
        CFArrayRef channels = ZNLayerGetChannels(ZNDocGetLayerAtIndex(doc, i));
        for (CFIndex c = 0; c < CFArrayGetCount(channels); ++c)
            ZNChannelSetDirty(static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, c))), true);
    }
    return doc;
}

TEST(BridgeWriteBack, TargetLayerAndLayersBelow)
{
    struct Case {
        const char *name;
        bool giveLayerID;  // "create_layer" answers with "layer_id"
        std::function<int(CProxyPluginAPI *, ZNDocRef)> call;
        QStringList writes;
    } cases[] = {
        {"target in place", true,
         [](CProxyPluginAPI *api, ZNDocRef doc) { return api->writeTargetLayer(doc, ZNDocGetLayerWithPSID(doc, 11), false); },
         {"1 11", "5 11"}},
        {"target to a new layer", true,
         [](CProxyPluginAPI *api, ZNDocRef doc) { return api->writeTargetLayer(doc, ZNDocGetLayerWithPSID(doc, 11), true); },
         {"create_layer Below", "1 91", "5 91"}},
        {"new layer without an id keeps the layer's", false,
         [](CProxyPluginAPI *api, ZNDocRef doc) { return api->writeTargetLayer(doc, ZNDocGetLayerWithPSID(doc, 12), true); },
         {"create_layer Target", "1 12"}},
        {"layer and below under the write id, skipping one", true,
         [](CProxyPluginAPI *api, ZNDocRef doc) { return api->writeLayerAndBelow(doc, 50, 13, 11, false); },
         {"1 50", "1 50"}},
        {"layer and below to new layers", true,
         [](CProxyPluginAPI *api, ZNDocRef doc) { return api->writeLayerAndBelow(doc, 50, 12, 0, true); },
         {"1 50", "create_layer Below", "1 91", "5 91"}},
        {"layer and below, no id answered: the write id", false,
         [](CProxyPluginAPI *api, ZNDocRef doc) { return api->writeLayerAndBelow(doc, 50, 12, 0, true); },
         {"1 50", "create_layer Below", "1 50", "5 50"}},
        {"every dirty layer, bottom up", true, [](CProxyPluginAPI *api, ZNDocRef doc) { return api->writeDirtyLayers(doc); },
         {"1 11", "5 11", "1 12", "1 13"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&](const QByteArray &cmd, ZNHttpMessageRef, ZNHttpMessageRef response) {
            if (cmd == "create_layer" && c.giveLayerID)
                ZNHttpMessageSetContentInt(response, bridge::kKeyLayerID, 91);
        });
        CProxyPluginAPI *api = clientOn(peer);
        ZNDocRef doc = dirtyThreeLayerDoc();
        EXPECT_EQ(c.call(api, doc), 0);
        EXPECT_EQ(writesOf(peer), c.writes);
        // Every transaction that began has ended.
        const QStringList log = peer.log();
        EXPECT_EQ(log.filter(QStringLiteral("begin_image_transaction")).size(),
                  log.filter(QStringLiteral("end_image_transaction")).size());
        ZNDocRelease(doc);
        api->Release();
    }
}

// A clean target layer writes no pixels, but a selection path still goes.
TEST(BridgeWriteBack, CleanTargetStillSendsTheSelectionPath)
{
    ScriptedPeer peer;
    CProxyPluginAPI *api = clientOn(peer);
    ZNDocRef doc = bridgetest::buildHostDoc(true, 40, 30);
    CFDataRef path = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>("path"), 4);
    ZNDocSetSelectionPath(doc, path);
    CFRelease(path);
    EXPECT_EQ(api->writeTargetLayer(doc, ZNDocGetTargetLayer(doc), false), 0);
    EXPECT_EQ(peer.log(), QStringList{QStringLiteral("set_selection_path")});
    ZNDocRelease(doc);
    api->Release();
}

// --- Binary message form ---------------------------------------------------------

// Every regression input goes through the fuzz target's own body (a crash
// or a sanitizer report fails the run); the seeds must still read.
TEST(BridgeMessages, FuzzRegressionsAreRefusedCleanly)
{
    QDir dir(QStringLiteral(HD_BRIDGE_FUZZ_REGRESSIONS));
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        SCOPED_TRACE(qPrintable(name));
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        bridgeMessageFuzzOne(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        if (!name.startsWith(QLatin1String("seed-")))
            continue;
        CFDataRef data = ZNCFDataCreateFromByteArray(input.mid(1));
        ZNStreamRef stream = ZNStreamCreateForData(data);
        CFRelease(data);
        const bool answer = name.contains(QLatin1String("answer"));
        ZNHttpMessageRef message = answer ? bridge::createResponse() : bridge::createRequest(nullptr);
        EXPECT_EQ(ZNHttpMessageRead(message, stream), 0);
        if (name == QLatin1String("seed-request"))
            EXPECT_EQ(ZNCFStringToQString(ZNHttpMessageGetParamCmd(message)), QStringLiteral("get_image_tile"));
        if (name == QLatin1String("seed-run-request")) {
            CRunInfo run;
            run.fromDictionary(ZNHttpMessageGetContent(message));
            EXPECT_TRUE(run.returnsMask());
        }
        if (name == QLatin1String("seed-tile-answer")) {
            ZNTileRef tile = nullptr;
            EXPECT_EQ(ZNTileCreateWithInfo(ZNHttpMessageGetContent(message), &tile), 0);
            if (tile)
                ZNTileRelease(tile);
        }
        ZNHttpMessageRelease(message);
        ZNStreamRelease(stream);
    }
}

// --- Two processes over loopback -------------------------------------------------

struct Peer {
    std::atomic<ZNStreamRef> listening{nullptr};
    std::atomic<bool> runStarted{false};
    QStringList commands;
    std::mutex mutex;
};

class BridgeRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        product = QStringLiteral("BridgeTest-%1").arg(ZNProcessGetPID());
        server.initialize(product);
        ASSERT_EQ(server.startListening(), 0);
        QObject::connect(&server, &ZNQtServer::serverRequest, &server, [this](const ZNQtServerMsg &msg) {
            const QString cmd = ZNCFStringToQString(ZNHttpMessageGetParamCmd(msg.request));
            {
                std::lock_guard<std::mutex> lock(peer.mutex);
                peer.commands << cmd;
            }
            ZNHttpMessageSetBinaryForm(msg.reply, true);
            if (cmd == QLatin1String("server_info")) {
                ZNHttpMessageSetContentInt(msg.reply, bridge::kKeyInUse, 0);
                ZNHttpMessageSetContentInt(msg.reply, bridge::kKeyReadyToRun, 1);
                ZNHttpMessageSetContentInt(msg.reply, bridge::kKeySupportsNonRGB, 1);
            } else if (cmd == QLatin1String("get_process_pid")) {
                ZNHttpMessageSetContentInt(msg.reply, bridge::kKeyProcessID, ZNProcessGetPID());
            } else if (cmd == QLatin1String("run_plugin")) {
                ZNStreamRef stream = ZNServerConnectionGetListeningStream(msg.connection);
                if (stream)
                    peer.listening = ZNStreamRetain(stream);
                peer.runStarted = true;
            }
        }, Qt::DirectConnection);
    }
    void TearDown() override
    {
        if (ZNStreamRef s = peer.listening.exchange(nullptr))
            ZNStreamRelease(s);
        server.stopListening();
    }
    bool startResponder(const char *mode)
    {
        responder.setProgram(QStringLiteral(HD_BRIDGE_RESPONDER));
        responder.setArguments({product, QString::fromLatin1(mode)});
        responder.start();
        return responder.waitForStarted(10000);
    }
    QStringList finishResponder()
    {
        EXPECT_TRUE(responder.waitForFinished(60000));
        return QString::fromUtf8(responder.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool waitForRun()
    {
        for (int i = 0; i < 1000 && !peer.runStarted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return peer.runStarted;
    }

    QString product;
    ZNQtServer server;
    Peer peer;
    QProcess responder;
};

TEST_F(BridgeRoundTrip, EveryRequestAndTheDocumentBitForBit)
{
    ASSERT_TRUE(startResponder("run"));
    ASSERT_TRUE(waitForRun()) << qPrintable(finishResponder().join('\n')) << responder.readAllStandardError().constData();
    ASSERT_TRUE(peer.listening.load());
    CProxyPluginAPI *api = new CProxyPluginAPI;
    api->setStream(peer.listening);

    ZNDocRef doc = nullptr;
    ASSERT_EQ(api->getImageInfo(&doc), 0);
    ASSERT_TRUE(doc);
    EXPECT_EQ(api->countDocumentTiles(doc), 2 * 3 * 2);
    ZNProgressRef progress = ZNProgressCreate();
    EXPECT_EQ(api->readDocument(doc, nullptr, false, progress), 0);
    ZNProgressRelease(progress);
    ZNDocRef original = bridgetest::buildHostDoc(true);
    for (CFIndex i = 0; i < ZNDocGetLayerCount(doc); ++i)
        EXPECT_EQ(bridgetest::pixels(ZNLayerGetImage(ZNDocGetLayerAtIndex(doc, i))),
                  bridgetest::pixels(ZNLayerGetImage(ZNDocGetLayerAtIndex(original, i))));
    ZNDocRelease(original);

    CFStringRef path = nullptr;
    EXPECT_EQ(api->getDocFilePath(&path), 0);
    EXPECT_EQ(qs(path), QStringLiteral("/photos/harbour.jpg"));
    CFDataRef contents = nullptr;
    EXPECT_EQ(api->getDocFileContents(&contents), 0);
    EXPECT_EQ(CFDataGetLength(contents), 13);
    CFRelease(contents);
    uint32_t id = 5;
    EXPECT_EQ(api->createLayer(CFSTR("new"), &id), 0);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(api->createLayer(CFSTR("keep"), &id), 0);
    EXPECT_EQ(id, 77u);  // no "layer_id" in the answer: the id stays
    EXPECT_EQ(api->sendProgress(0, 10), 0);
    EXPECT_EQ(api->resizeDocument(1), 0);
    CRunInfo *run = new CRunInfo;
    run->productType = 12;
    CRunInfo *completed = nullptr;
    EXPECT_EQ(api->runCompleted(run, &completed), 0);
    ASSERT_TRUE(completed);
    EXPECT_EQ(CFDataGetLength(completed->scriptingParams()), 6);
    completed->Release();
    EXPECT_EQ(api->saveJpegData(doc), 0);
    ZNDocRef empty = ZNDocCreate();
    EXPECT_EQ(api->saveJpegData(empty), 1006);  // no target layer: nothing sent
    ZNDocRelease(empty);

    // Every layer and the mask go back; the responder compares them.
    for (CFIndex i = 0; i < ZNDocGetLayerCount(doc); ++i) {
        ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, i);
        for (CFArrayRef channels : {ZNLayerGetChannels(layer)})
            for (CFIndex c = 0; c < CFArrayGetCount(channels); ++c)
                ZNChannelSetDirty(static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, c))), true);
    }
    EXPECT_EQ(api->writeDirtyLayers(doc), 0);
    EXPECT_EQ(api->proxyFinished(run), 0);
    run->Release();
    api->Release();
    ZNDocRelease(doc);

    const QStringList lines = finishResponder();
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("connect 0"))) << qPrintable(all);
    EXPECT_TRUE(lines.contains(QStringLiteral("server_info 0 011")));
    EXPECT_TRUE(lines.contains(QStringLiteral("get_process_pid 0 %1").arg(ZNProcessGetPID())));
    for (const char *line : {"run_plugin 0", "apply_changes 0", "proxy_cancel 0", "proxy_finished 0", "ROUNDTRIP OK",
                             "  jpeg yes", "  name keep", "  stage 0 value 10", "  resize 1", "  tile 256,96 44x74"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line << "\n" << qPrintable(all);
    // Every "get_image_tile" sits inside a transaction that is ended.
    EXPECT_EQ(lines.count(QStringLiteral("request begin_image_transaction")),
              lines.count(QStringLiteral("request end_image_transaction")));
    std::lock_guard<std::mutex> lock(peer.mutex);
    EXPECT_EQ(peer.commands, (QStringList{"server_info", "get_process_pid", "run_plugin", "apply_changes",
                                          "proxy_cancel", "proxy_finished"}));
}

TEST_F(BridgeRoundTrip, ClientWithoutTheTokenIsRefused)
{
    ASSERT_TRUE(startResponder("wrong-token"));
    const QStringList lines = finishResponder();
    EXPECT_TRUE(lines.contains(QStringLiteral("connect %1").arg(kZNIPCErrorRefused))) << qPrintable(lines.join('\n'));
    EXPECT_FALSE(peer.runStarted);
    std::lock_guard<std::mutex> lock(peer.mutex);
    EXPECT_TRUE(peer.commands.isEmpty());
}

// A process that took the port without the token: the client proves
// nothing to it and sends no request.
TEST(BridgeAuthentication, ServerWithoutTheTokenIsRefused)
{
    ZNSocketRef listener = ZNSocketCreate();
    ASSERT_EQ(ZNSocketListen(listener, 0), 0);
    const uint16_t port = ZNSocketGetLocalPort(listener);
    std::atomic<int> requestsSeen{0};
    std::thread squatter([&] {
        ZNSocketRef client = nullptr;
        if (ZNSocketAccept(listener, 10000, &client) != 0)
            return;
        ZNStreamRef stream = ZNStreamCreateForSocket(client);
        for (;;) {
            ZNHttpMessageRef request = ZNHttpMessageCreateRequest(nullptr, nullptr);
            if (ZNHttpMessageRead(request, stream) != 0) {
                ZNHttpMessageRelease(request);
                break;
            }
            ++requestsSeen;
            ZNHttpMessageRef reply = ZNHttpMessageCreateResponse();
            ZNHttpMessageSetHeader(reply, kZNIPCAuthNonceHeader, CFSTR("00000000000000000000000000000000000000000000000000000000000000aa"));
            ZNHttpMessageSetHeader(reply, kZNIPCAuthProofHeader, CFSTR("guess"));
            ZNHttpMessageWrite(reply, stream);
            ZNHttpMessageRelease(reply);
            ZNHttpMessageRelease(request);
        }
        ZNStreamRelease(stream);
        ZNSocketRelease(client);
    });
    CRemotePluginAPI *api = new CRemotePluginAPI;
    api->SetAuthToken(ZNIPCCreateToken());
    EXPECT_EQ(api->connectToServer(CFSTR("localhost"), port), kZNIPCErrorRefused);
    api->Release();
    squatter.join();
    EXPECT_EQ(requestsSeen, 1);  // the hello only: no proof, no request
    ZNSocketRelease(listener);
}

TEST(BridgeAuthentication, OverLongHeaderBeforeAuthenticationClosesTheConnection)
{
    ZNQtServer server;
    server.initialize(QStringLiteral("BridgeLongHeader-%1").arg(ZNProcessGetPID()));
    ASSERT_EQ(server.startListening(), 0);
    ZNSocketRef socket = ZNSocketCreate();
    ASSERT_EQ(ZNSocketSetAddressHostName(socket, CFSTR("127.0.0.1"), server.port()), 0);
    ZNSocketSetTimeouts(socket, 5, 5);
    ASSERT_EQ(ZNSocketOpen(socket), 0);
    QByteArray hello = "POST /auth HTTP/1.1\r\nX-Hushdesk-Nonce: " + QByteArray(64, 'a') + "\r\nX-Pad: " +
                       QByteArray(kZNHttpMaxHeaderBytes, 'x') + "\r\n\r\n";
    ZNSocketWrite(socket, hello.constData(), size_t(hello.size()));
    ZNStreamRef stream = ZNStreamCreateForSocket(socket);
    ZNHttpMessageRef reply = ZNHttpMessageCreateResponse();
    ASSERT_EQ(ZNHttpMessageRead(reply, stream), 0);
    EXPECT_EQ(ZNHttpMessageGetStatus(reply), 413);
    EXPECT_NE(ZNHttpMessageRead(reply, stream), 0);  // closed
    ZNHttpMessageRelease(reply);
    ZNStreamRelease(stream);
    ZNSocketRelease(socket);
    server.stopListening();
}

} // namespace
