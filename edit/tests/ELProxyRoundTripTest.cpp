// The host round trip from the application's side: the proxy manager's
// request handling and end of the trip, and the proxy document's loading
// and writing back, against a plug-in played in this process over real
// loopback connections.

#include "edit/hosting/ELProxyDoc.h"
#include "edit/hosting/ELProxyMgr.h"

#include "bridge/BridgeExchange.h"
#include "bridge/BridgeKeys.h"
#include "bridge/CProxyPluginAPI.h"
#include "bridge/CRunInfo.h"
#include "bridge/testsupport/BridgeTestSupport.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNSocket.h"
#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDocHost.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtServerConnection.h"
#include "platform/testing/ServerExchange.h"
#include "platform/tyl/ELPluginSwitchInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// ---------------------------------------------------------------------------
// Host documents

// A host document of the given image mode (3: 8-bit RGB, 11: 16-bit RGB)
// with two layers; with alpha, each layer has a transparency channel.
ZNDocRef makeHostDoc(int mode, int depth, bool alpha, int options = 0)
{
    std::mt19937 random(48);
    bridgetest::DocShape shape;
    shape.mode = mode;
    shape.bounds = ZNRectMake(0, 0, 150, 90);
    shape.inTileWidth = 64;
    shape.inTileHeight = 64;
    shape.outTileWidth = 64;
    shape.outTileHeight = 40;
    shape.options = options;
    ZNDocRef doc = bridgetest::createDoc(shape);
    ZNLayerRef target = nullptr;
    for (uint32_t psID : {21u, 22u}) {
        bridgetest::LayerShape layerShape;
        layerShape.psID = psID;
        layerShape.bounds = shape.bounds;
        layerShape.depth = depth;
        layerShape.transparency = alpha;
        ZNLayerRef layer = bridgetest::addLayer(doc, layerShape);
        bridgetest::fill(ZNLayerGetImage(layer), &random);
        ZNLayerSetLayerType(layer, psID == 22 ? kZNLayerTypeTarget : kZNLayerTypeBelow);
        target = layer;
    }
    bridgetest::finishDoc(doc, target);
    return doc;
}

// ---------------------------------------------------------------------------
// The plug-in, played in this process

// Answers the application's requests on the message connection from a host
// document, keeps what is written back in a second one, and notes every
// command and the result of "proxy_finished".
class PluginPeer
{
public:
    struct Options {
        ZNDocRef doc = nullptr;  // taken over; null: the bridge tests' 16-bit document
        bool failImageInfo = false;
        QString docFilePath;
        QByteArray docFileBytes;
    };

    PluginPeer()
        : PluginPeer(Options())
    {
    }
    explicit PluginPeer(Options options)
        : mOptions(std::move(options))
        , mDoc(mOptions.doc ? mOptions.doc : fullScaleDoc())
        , mLink(20, [this](const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response) {
            answer(cmd, request, response);
            return true;
        })
    {
        EXPECT_TRUE(mLink.connected());
    }
    ~PluginPeer()
    {
        mLink.stop();
        ZNDocRelease(mDoc);
        ZNDocRelease(mBack);
    }

    ZNStreamRef stream() const { return mLink.stream(); }
    ZNDocRef doc() const { return mDoc; }
    ZNDocRef back() const { return mBack; }
    QStringList log()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLog;
    }
    int count(const QString &command)
    {
        int n = 0;
        for (const QString &line : log())
            n += line.section(QLatin1Char(' '), 0, 0) == command ? 1 : 0;
        return n;
    }
    // The "plugin_result" of "proxy_finished"; INT_MIN before it came.
    int finishedResult() const { return mFinished; }

private:
    // 16-bit samples on the full scale: written back as they are.
    static ZNDocRef fullScaleDoc()
    {
        ZNDocRef doc = bridgetest::buildHostDoc(true, 150, 90);
        ZNDocSetOptions(doc, kZNDocTransfer16);
        return doc;
    }

    void answer(const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response)
    {
        CFDictionaryRef content = ZNHttpMessageGetContent(request);
        if (cmd == "get_image_info" && mOptions.failImageInfo) {
            ZNHttpMessageSetContentInt(response, bridge::kKeyResult, 5);
        } else if (mAnswers.answer(cmd, request, response)) {
        } else if (cmd == "get_doc_file_path") {
            CFStringRef path = ZNCFStringCreateFromQString(mOptions.docFilePath);
            ZNHttpMessageSetContentString(response, bridge::kKeyDocFilePath, path);
            CFRelease(path);
        } else if (cmd == "get_doc_file_contents") {
            CFDataRef data = ZNCFDataCreateFromByteArray(mOptions.docFileBytes);
            ZNHttpMessageSetContent(response, data);
            CFRelease(data);
        } else if (cmd == "create_layer") {
            ZNHttpMessageSetContentInt(response, bridge::kKeyLayerID, 99);
        } else if (cmd == "run_completed") {
            bridgetest::replyInfo(response, CFDictionaryCreateCopy(nullptr, content));
        } else if (cmd == "proxy_finished") {
            mFinished = bridge::dictInt(content, bridge::kKeyPluginResult);
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mLog << bridgetest::describeRequest(cmd, request);
    }

    Options mOptions;
    ZNDocRef mDoc = nullptr;
    ZNDocRef mBack = copyOf(mDoc);
    bridgetest::DocAnswers mAnswers{mDoc, mBack};
    std::mutex mMutex;
    QStringList mLog;
    std::atomic<int> mFinished{INT_MIN};
    bridgetest::LoopbackPeer mLink;  // last: its reader uses the members above

    static ZNDocRef copyOf(ZNDocRef doc)
    {
        ZNDocRef copy = nullptr;
        ZNDocCreateCopy(doc, &copy);
        return copy;
    }
};

// The application's client on a peer's message connection.
CProxyPluginAPI *clientOn(PluginPeer &peer)
{
    auto *client = new CProxyPluginAPI;
    client->setStream(peer.stream());
    return client;
}

std::vector<uint8_t> layerPixels(ZNDocRef doc, int index)
{
    return bridgetest::pixels(ZNLayerGetImage(ZNDocGetLayerAtIndex(doc, index)));
}

// ---------------------------------------------------------------------------
// The proxy document

TEST(ProxyDocument, TransferOptionsFollowTheHostDepth)
{
    const struct {
        const char *name;
        int mode, depth, options;
        int expectedOption, expectedDepth;
    } cases[] = {
        {"8-bit is edited at 16 bits", 3, 8, 0, kZNDocTransfer8To16, 16},
        {"16-bit on the host scale", 11, 16, 0, kZNDocTransferHost16, 16},
        {"16-bit full scale is kept", 11, 16, kZNDocTransfer16, kZNDocTransfer16, 16},
    };
    for (const auto &c : cases) {
        PluginPeer peer(PluginPeer::Options{makeHostDoc(c.mode, c.depth, true, c.options)});
        CProxyPluginAPI *client = clientOn(peer);
        ZNDocRef doc = nullptr;
        {
            ELProxyDoc proxyDoc(client, 0);
            ASSERT_EQ(proxyDoc.load(&doc), 0) << c.name;
        }
        ASSERT_TRUE(doc) << c.name;
        EXPECT_EQ(ZNDocGetTransferOption(doc), c.expectedOption) << c.name;
        EXPECT_EQ(ZNDocGetDepth(doc), c.expectedDepth) << c.name;
        EXPECT_EQ(ZNDocGetLayerCount(doc), 2) << c.name;
        if (c.depth == 8) {
            EXPECT_EQ(CProxyPluginAPI::tileConversionFlags(doc, false), kZNTileFlagFrom8);
            // The 8-bit samples come back exactly when taken down again.
            ZNImageRef image = nullptr;
            ASSERT_EQ(ZNImageConvertToDepth(ZNLayerGetImage(ZNDocGetLayerAtIndex(doc, 1)), 8, &image), 0);
            EXPECT_EQ(bridgetest::pixels(image), layerPixels(peer.doc(), 1)) << c.name;
            ZNImageRelease(image);
        } else if (c.options == 0) {
            EXPECT_EQ(peer.count(QStringLiteral("get_image_tile")), 2 * 6) << c.name;  // 3 x 2 tiles a layer
        } else {
            EXPECT_EQ(layerPixels(doc, 0), layerPixels(peer.doc(), 0)) << c.name;
        }
        ZNDocRelease(doc);
        client->Release();
    }
}

TEST(ProxyDocument, TransparencyIsAddedExceptForPaintShopPro)
{
    const struct {
        int32_t host;
        bool transparent;
    } cases[] = {
        {kELHostPaintShopPro, false},
        {kELHostAffinityPhoto, true},
        {0, true},  // a Photoshop-style host
    };
    for (const auto &c : cases) {
        PluginPeer peer(PluginPeer::Options{makeHostDoc(11, 16, false, kZNDocTransfer16)});
        CProxyPluginAPI *client = clientOn(peer);
        ZNDocRef doc = nullptr;
        {
            ELProxyDoc proxyDoc(client, c.host);
            ASSERT_EQ(proxyDoc.load(&doc), 0);
        }
        for (CFIndex i = 0; i < ZNDocGetLayerCount(doc); ++i) {
            ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, i);
            EXPECT_EQ(ZNLayerGetTransparency(layer), c.transparent) << c.host;
            EXPECT_EQ(ZNImageGetTransparency(ZNLayerGetImage(layer)), c.transparent) << c.host;
        }
        ZNDocRelease(doc);
        client->Release();
    }
}

TEST(ProxyDocument, PhotosJpegIsBuiltFromMemoryAndOtherFilesStayInOurFolder)
{
    QFile photo(QStringLiteral(HD_TESTDATA_PHOTOS "/olympus_pen_e-p3_iso1600.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    const QByteArray jpeg = photo.readAll();
    const QDir ours(ELProxyDoc::tempFolder());
    const QStringList before = ours.entryList(QDir::Files);
    {
        // The peer names a folder of its own choosing: nothing goes there.
        PluginPeer::Options options;
        options.docFilePath = QDir::temp().filePath(QStringLiteral("peer-folder/harbour.JPG"));
        options.docFileBytes = jpeg;
        PluginPeer peer(options);
        CProxyPluginAPI *client = clientOn(peer);
        ZNDocRef doc = nullptr;
        ELProxyDoc proxyDoc(client, kELHostApplePhotos);
        ASSERT_EQ(proxyDoc.load(&doc), 0);
        EXPECT_EQ(ZNDocGetDepth(doc), 16);
        EXPECT_EQ(ZNDocGetLayerCount(doc), 1);
        EXPECT_TRUE(ZNDocGetTargetLayer(doc));
        EXPECT_TRUE(proxyDoc.writtenFilePath().isEmpty());
        EXPECT_EQ(ours.entryList(QDir::Files), before);
        EXPECT_FALSE(QFileInfo::exists(options.docFilePath));
        EXPECT_EQ(peer.log(), (QStringList{QStringLiteral("get_doc_file_path"), QStringLiteral("get_doc_file_contents")}));
        ZNDocRelease(doc);
        client->Release();
    }
    {
        PluginPeer::Options options;
        options.docFilePath = QStringLiteral("/elsewhere/../../etc/holiday.png");
        options.docFileBytes = QByteArray("not really a png");
        PluginPeer peer(options);
        CProxyPluginAPI *client = clientOn(peer);
        ZNDocRef doc = nullptr;
        ELProxyDoc proxyDoc(client, kELHostApplePhotos);
        EXPECT_NE(proxyDoc.load(&doc), 0);
        EXPECT_FALSE(doc);
        // Written under the plain name into the program's folder; the round
        // trip deletes it.
        EXPECT_EQ(QFileInfo(proxyDoc.writtenFilePath()).fileName(), QStringLiteral("holiday.png"));
        EXPECT_EQ(QFileInfo(proxyDoc.writtenFilePath()).absolutePath(), ours.absolutePath());
        client->Release();
    }
    QDir(ELProxyDoc::tempFolder()).removeRecursively();
}

TEST(ProxyDocument, WriteBackNeedsATargetLayer)
{
    PluginPeer peer;
    CProxyPluginAPI *client = clientOn(peer);
    ZNDocRef doc = nullptr;
    ZNDocCreateCopy(peer.doc(), &doc);
    ZNDocSetTargetLayer(doc, nullptr);
    ELProxyDoc proxyDoc(client, 0);
    EXPECT_EQ(proxyDoc.writeBack(doc, false), 1006);
    EXPECT_TRUE(peer.log().isEmpty());
    ZNDocRelease(doc);
    client->Release();
}

// ---------------------------------------------------------------------------
// The proxy manager

TEST(ProxyArchives, CombinedArchiveRoundTripsAndShortOnesFail)
{
    const QByteArray info("settings of the preset");
    const QByteArray extended("more\0bytes", 10);
    const QByteArray combined = ELProxyMgr::writeCombinedArchive(info, extended);
    QByteArray outInfo, outExtended;
    ASSERT_TRUE(ELProxyMgr::readCombinedArchive(combined, &outInfo, &outExtended));
    EXPECT_EQ(outInfo, info);
    EXPECT_EQ(outExtended, extended);
    // Without extended information the information is the whole archive.
    EXPECT_EQ(ELProxyMgr::writeCombinedArchive(info, {}), info);
    ASSERT_TRUE(ELProxyMgr::readCombinedArchive(info, &outInfo, &outExtended));
    EXPECT_EQ(outInfo, info);
    EXPECT_TRUE(outExtended.isEmpty());

    QByteArray huge = combined;
    for (int i = 0; i < 8; ++i)
        huge[8 + i] = char(0xff);  // a first length of 2^64 - 1
    QByteArray pastEnd = combined;
    pastEnd[8 + 8 + info.size()] = char(extended.size() + 1);
    for (const QByteArray &broken : {combined.left(12), combined.left(combined.size() - 1), huge, pastEnd,
                                     QByteArray("combined")}) {
        EXPECT_FALSE(ELProxyMgr::readCombinedArchive(broken, &outInfo, &outExtended)) << broken.toHex().constData();
    }
}

TEST(ProxyArchives, OnlyTheExactWideSharingProfileBecomesSRGB)
{
    const struct {
        const char *name;
        bool swapped;
    } cases[] = {
        {"Apple Wide Color Sharing Profile", true},
        {"apple wide color sharing profile", false},
        {"Apple Wide Color Sharing Profile 2", false},
    };
    for (const auto &c : cases) {
        // ICC bytes whose description is the name.
        cmsHPROFILE built = cmsCreate_sRGBProfile();
        cmsMLU *description = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(description, "en", "US", c.name);
        cmsWriteTag(built, cmsSigProfileDescriptionTag, description);
        cmsMLUfree(description);
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(built, nullptr, &size);
        QByteArray bytes(int(size), Qt::Uninitialized);
        cmsSaveProfileToMem(built, bytes.data(), &size);
        cmsCloseProfile(built);
        CFDataRef icc = ZNCFDataCreateFromByteArray(bytes);
        ZNColorProfileRef named = ZNColorProfileCreate();
        ASSERT_EQ(ZNColorProfileSetICCData(named, icc), 0);
        CFRelease(icc);
        CFStringRef namedName = ZNColorProfileGetNameCopy(named);
        ASSERT_EQ(ZNCFStringToQString(namedName), QLatin1String(c.name));
        CFRelease(namedName);
        ZNColorProfileRef render = ELProxyMgr::createRenderProfile(named);
        CFStringRef renderName = ZNColorProfileGetNameCopy(render);
        EXPECT_EQ(render != named, c.swapped) << c.name;
        if (c.swapped)
            EXPECT_NE(ZNCFStringToQString(renderName), QLatin1String(c.name));
        CFRelease(renderName);
        ZNColorProfileRelease(render);
        ZNColorProfileRelease(named);
    }
}

// Runs the zero-time timers the requests start (the load runs its modal
// progress inside).
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

class ProxyRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ELProxyMgr::AppServices services;
        services.switchToPlugin = [this](ELPluginSwitchInfo &request) {
            switches << QString::fromStdString(request.mPluginID + " " + request.mPersonalityID);
            hostKinds << request.mHostKind;
            if (!request.mPhotos.isEmpty() && request.mPhotos.first().location())
                openedFile = request.mPhotos.first().location()->path().toString();
            return 0;
        };
        services.activeDocumentName = [this](QString *name) {
            *name = QStringLiteral("host-document");
            return !switches.isEmpty();
        };
        // The module manager ends editing with a deactivation of the module
        // the run opened.
        services.finishEditing = [this](int action) {
            ELPluginDeactivateInfo info;
            info.setAction(action);
            info.setPluginID(deactivatedID.empty() ? proxy->currentPluginID().toStdString() : deactivatedID);
            proxy->pluginDeactivatedSlot(info);
        };
        services.quit = [this] { ++quits; };
        proxy->setAppServices(services);
        proxy->setMessageBoxHandler([this](const ELProxyMgr::MessageBox &box) {
            boxes << box.text;
            return answer;
        });
        // The module's edits: the target layer becomes one grey, put in as
        // the manager puts every result.
        proxy->setEditApplier([this](const ELPluginDeactivateInfo &, ZNDocRef hostDoc, bool newLayer) {
            if (applyResult != 0)
                return applyResult;
            ZNImageRef target = ZNLayerGetImage(ZNDocGetTargetLayer(hostDoc));
            ZNImageRef result = nullptr;
            ZNImageCreateWithParams2(ZNImageGetBounds(target), 8, 3, kZNImageModelRGB, &result);
            std::vector<uint8_t> grey(size_t(ZNImageGetRowBytes(result)) * size_t(ZNImageGetHeight(result)), 0x80);
            ZNImageWrite2(result, ZNImageGetBounds(result), 0, -1, grey.data(), -1, 0);
            const int code = proxy->putResultIntoTargetLayer(hostDoc, result, nullptr, newLayer, QStringLiteral("Denoised"));
            expectedTarget = bridgetest::pixels(target);
            ZNImageRelease(result);
            return code;
        });
    }
    void TearDown() override
    {
        proxy->setAppServices({});
        proxy->setMessageBoxHandler(nullptr);
        proxy->setEditApplier(nullptr);
        EXPECT_FALSE(proxy->isRunning());
    }

    // A request of a connection, with run (if any) as its content; what the
    // manager returned. The reply is kept in lastReply.
    int handle(ZNQtServerConnection &connection, const char *command, CRunInfo *run = nullptr)
    {
        ServerExchange exchange("plugin_proxy", command);
        exchange.msg.connection = &connection;
        if (run) {
            CFMutableDictionaryRef dict = run->toDictionary();
            ZNHttpMessageSetContent(exchange.msg.request, dict);
            CFRelease(dict);
        }
        const int result = proxy->handleServerRequest(exchange.msg);
        lastReply = exchange.replyContent();
        return result;
    }
    // The same, "run_plugin" with a run of our module; then the timers
    // run. Returns the reply's "result".
    int send(ZNQtServerConnection &connection, const char *command)
    {
        CRunInfo run;
        run.productType = 12;
        run.setTYLPluginID(CFSTR("com.corvel.hushdesk"));
        EXPECT_EQ(handle(connection, command, qstrcmp(command, "run_plugin") == 0 ? &run : nullptr), 0);
        settle();
        return lastReply.value(QStringLiteral("result")).toInt();
    }
    // The connection, given the pair id, paired with the peer's stream.
    static bool pairWithPeer(ZNQtServerConnection &connection, PluginPeer &peer, const char *pairID = "pair")
    {
        connection.setPairId(pairID);
        return connection.pairWith(pairID, peer.stream());
    }

    ELProxyMgr *proxy = ELProxyMgr::sharedInstance();
    QStringList switches;
    QList<int> hostKinds;
    QString openedFile;
    QStringList boxes;
    QVariantMap lastReply;
    std::string deactivatedID;
    int answer = QMessageBox::Save;
    int applyResult = 0;
    int quits = 0;
    std::vector<uint8_t> expectedTarget;
};

TEST_F(ProxyRoundTrip, RequestScriptsEndWithTheirResult)
{
    enum Who { A, B };
    struct Step {
        Who who;
        const char *command;
        bool refused;
    };
    const struct {
        const char *name;
        std::vector<Step> steps;
        bool failLoad;
        int result;        // "plugin_result" of "proxy_finished"
        int imageInfos;    // loads asked for
        bool written;      // the target layer went back
        int quits;
    } cases[] = {
        {"done", {{A, "run_plugin", false}, {A, "apply_changes", false}, {A, "proxy_finished", false}},
         false, 0, 1, true, 1},
        {"cancel", {{A, "run_plugin", false}, {A, "proxy_cancel", false}}, false, -128, 1, false, 0},
        {"load failure", {{A, "run_plugin", false}}, true, -128, 1, false, 1},
        {"second run of the same client", {{A, "run_plugin", false}, {A, "run_plugin", false}, {A, "apply_changes", false}},
         false, 0, 2, true, 0},
        {"another client cannot steer",
         {{A, "run_plugin", false}, {B, "run_plugin", true}, {B, "apply_changes", true}, {B, "proxy_cancel", true},
          {B, "proxy_finished", true}, {A, "proxy_cancel", false}, {B, "proxy_finished", true}},
         false, -128, 1, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        switches.clear();
        boxes.clear();
        quits = 0;
        PluginPeer::Options options;
        options.failImageInfo = c.failLoad;
        PluginPeer peer(options);
        // Connection ids come from the server and are never reused.
        static int nextID = 100;
        ZNQtServerConnection a(++nextID, 0), b(++nextID, 0);
        ASSERT_TRUE(pairWithPeer(a, peer, "pair-a"));
        for (const Step &step : c.steps) {
            const int result = send(step.who == A ? a : b, step.command);
            EXPECT_EQ(result != 0, step.refused) << step.command;
        }
        EXPECT_EQ(peer.finishedResult(), c.result);
        EXPECT_EQ(peer.count(QStringLiteral("get_image_info")), c.imageInfos);
        EXPECT_EQ(quits, c.quits);
        EXPECT_FALSE(proxy->isRunning());
        if (c.failLoad) {
            EXPECT_EQ(boxes, QStringList{QStringLiteral("The document failed to load.")});
            EXPECT_TRUE(switches.isEmpty());
            continue;
        }
        EXPECT_EQ(switches.size(), c.imageInfos);
        EXPECT_EQ(switches.value(0), QStringLiteral("com.corvel.process com.corvel.hushdesk"));
        EXPECT_EQ(hostKinds.value(0), 1);
        // The file the module opened is gone with the round trip.
        EXPECT_FALSE(openedFile.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(openedFile));
        EXPECT_EQ(peer.count(QStringLiteral("run_completed")), c.written ? 1 : 0);
        if (c.written) {
            // A new host layer named after the product, written tile by
            // tile in the output tile size, holding the edited pixels.
            EXPECT_TRUE(peer.log().contains(QStringLiteral("create_layer Denoised")));
            EXPECT_TRUE(peer.log().contains(QStringLiteral("begin_image_transaction 2 1 99")));
            EXPECT_EQ(peer.count(QStringLiteral("set_image_tile")), 2 * 2);  // 100 x 64 tiles over 150 x 90
            EXPECT_EQ(bridgetest::pixels(ZNLayerGetImage(ZNDocGetTargetLayer(peer.back()))), expectedTarget);
            EXPECT_NE(expectedTarget, layerPixels(peer.doc(), 1));
        }
        EXPECT_EQ(boxes.size(), c.written ? 1 : 0);  // the save prompt
    }
}

TEST_F(ProxyRoundTrip, ServerInfoBeforeAnyRunMakesNoClient)
{
    PluginPeer peer;
    ZNQtServerConnection a(900, 0);
    ASSERT_TRUE(pairWithPeer(a, peer));
    EXPECT_EQ(send(a, "server_info"), 0);
    EXPECT_EQ(lastReply.value(QStringLiteral("supports_non_RGB")).toInt(), 1);
    // Without a round trip nobody may end one or quit the program.
    EXPECT_NE(send(a, "proxy_finished"), 0);
    EXPECT_NE(send(a, "proxy_cancel"), 0);
    EXPECT_EQ(quits, 0);
    settle();
    EXPECT_TRUE(peer.log().isEmpty());
}

TEST_F(ProxyRoundTrip, DeactivationOfAnotherModuleLeavesTheTripRunning)
{
    PluginPeer peer;
    ZNQtServerConnection a(901, 0);
    ASSERT_TRUE(pairWithPeer(a, peer));
    send(a, "run_plugin");
    ASSERT_TRUE(proxy->isRunning());
    deactivatedID = "com.corvel.browse";
    send(a, "proxy_cancel");
    EXPECT_TRUE(proxy->isRunning());
    EXPECT_EQ(peer.finishedResult(), INT_MIN);
    deactivatedID.clear();
    send(a, "proxy_cancel");
    EXPECT_EQ(peer.finishedResult(), -128);
}

TEST_F(ProxyRoundTrip, FailuresWhileApplyingEndCancelled)
{
    const struct {
        int code;
        bool box;
    } cases[] = {
        {1007, false},  // the user's cancel is never shown
        {1006, true},
    };
    for (const auto &c : cases) {
        PluginPeer peer;
        static int nextID = 950;
        ZNQtServerConnection a(++nextID, 0);
        ASSERT_TRUE(pairWithPeer(a, peer));
        boxes.clear();
        applyResult = c.code;
        send(a, "run_plugin");
        send(a, "apply_changes");
        EXPECT_EQ(peer.finishedResult(), -128) << c.code;
        EXPECT_EQ(peer.count(QStringLiteral("run_completed")), 0) << c.code;
        const QString failed = QStringLiteral("There was an error %1 that occurred when saving the image.").arg(c.code);
        EXPECT_EQ(boxes.contains(failed), c.box) << c.code;
    }
}

TEST_F(ProxyRoundTrip, PresetPathMustBeAPresetFileOfTheProduct)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("i48-presets"));
    QDir().mkpath(folder);
    const QString good = QDir(folder).filePath(QStringLiteral("Soft.hdpreset"));
    const QString wrong = QDir(folder).filePath(QStringLiteral("Soft.txt"));
    for (const QString &path : {good, wrong}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    proxy->appServices().presetExtension = [](int) { return QStringLiteral("hdpreset"); };
    const struct {
        QString path;
        bool kept;
    } cases[] = {
        {good, true},
        {wrong, false},
        {QDir(folder).filePath(QStringLiteral("Missing.hdpreset")), false},
        {folder, false},
    };
    for (const auto &c : cases) {
        PluginPeer peer;
        static int nextID = 980;
        ZNQtServerConnection a(++nextID, 0);
        ASSERT_TRUE(pairWithPeer(a, peer));
        CRunInfo run;
        run.productType = 12;
        run.setTYLPluginID(CFSTR("com.corvel.hushdesk"));
        CFStringRef path = ZNCFStringCreateFromQString(c.path);
        run.setPresetPath(path);
        CFRelease(path);
        handle(a, "run_plugin", &run);
        ASSERT_TRUE(proxy->runInfo());
        EXPECT_EQ(proxy->runInfo()->presetPath() != nullptr, c.kept) << c.path.toStdString();
        // A run that names a preset and brings no recorded parameters
        // stays where it is.
        EXPECT_EQ(proxy->runInfo()->displayOptions, c.kept ? 2 : 1) << c.path.toStdString();
        settle();
        send(a, "proxy_cancel");
    }
    QDir(folder).removeRecursively();
}

TEST_F(ProxyRoundTrip, LastUsedSettingsAndRecordedParameters)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("i48-recent"));
    QDir().mkpath(folder);
    const QString recent = QDir(folder).filePath(QStringLiteral("Recently Used 1.hdpreset"));
    {
        QFile file(recent);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const struct {
        const char *name;
        bool lastUsed;
        int productType;
        bool params;
        bool lookedUp;
        bool paramsKept;
    } cases[] = {
        {"last used settings", true, 12, false, true, false},
        {"not for the portrait product", true, 5, false, false, false},
        {"recorded parameters come first", true, 12, true, false, true},
        {"setting off: recorded parameters dropped", false, 12, true, false, false},
        {"setting off, portrait", false, 5, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int lookups = 0;
        proxy->appServices().presetExtension = [](int) { return QStringLiteral("hdpreset"); };
        proxy->appServices().recentlyUsedFile = [&](int, const QString &name) {
            ++lookups;
            EXPECT_EQ(name, QStringLiteral("Recently Used 1.hdpreset"));
            return recent;
        };
        proxy->appServices().boolSetting = [&](const char *key, bool fallback) {
            return qstrcmp(key, "PhotoshopStartWithLastUsedSettings") == 0 ? c.lastUsed : fallback;
        };
        PluginPeer peer;
        static int nextID = 990;
        ZNQtServerConnection a(++nextID, 0);
        ASSERT_TRUE(pairWithPeer(a, peer));
        CRunInfo run;
        run.productType = c.productType;
        run.setTYLPluginID(CFSTR("com.corvel.hushdesk"));
        if (c.params) {
            CFDataRef params = ZNCFDataCreateFromByteArray(QByteArray("recorded"));
            run.setScriptingParams(params);
            CFRelease(params);
        }
        handle(a, "run_plugin", &run);
        ASSERT_TRUE(proxy->runInfo());
        EXPECT_EQ(lookups, c.lookedUp ? 1 : 0);
        EXPECT_EQ(proxy->runInfo()->presetPath() != nullptr, c.lookedUp);
        EXPECT_EQ(proxy->hasScriptingParams(), c.paramsKept);
        settle();
        send(a, "proxy_cancel");
        EXPECT_EQ(peer.finishedResult(), -128);
    }
    QDir(folder).removeRecursively();
}

} // namespace
