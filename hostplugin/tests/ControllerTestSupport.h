#pragma once

// What the controller tests share: a run description as the plug-in's
// entry side fills it (the proxy-information list written for the main
// program's product), a stand-in for the main program's local server that
// answers the plug-in's requests by script, and a controller on the test
// host with the plug-in's entries as its hidden plug-ins.

#include "DocBuilderTestSupport.h"
#include "ScriptingTestSupport.h"
#include "bridge/BridgeKeys.h"
#include "bridge/CPluginInfo.h"
#include "bridge/CRunInfo.h"
#include "hostplugin/commands/entries/PSHiddenEntries.h"
#include "hostplugin/controller/CPSCtrlr.h"
#include "platform/core/ZNFileMgr.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNQtServer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <deque>
#include <map>
#include <mutex>

// The main program's product, the one the run's host key names.
inline ZNProductRef mainProduct()
{
    return ZNProductGetProduct(kZNProductHushline, nullptr);
}

// A run description with one plug-in of pluginType, filled from a
// proxy-information list with these keys (the host key is the main
// program's product unless given).
inline CRunInfo *makeRunInfo(int32_t productType, int32_t pluginType, std::map<QString, QString> keys = {})
{
    CRunInfo *run = new CRunInfo;
    run->setProduct(mainProduct());
    keys.try_emplace(QStringLiteral("host_key"), QStringLiteral("Hushline"));
    keys.try_emplace(QStringLiteral("hiddenfilterid_key"), QStringLiteral("hushfilterHiddenFilter"));
    keys.try_emplace(QStringLiteral("hiddenselectionid_key"), QStringLiteral("hushfilterHiddenSelection"));
    keys.try_emplace(QStringLiteral("smartfilterid_key"), QStringLiteral("hushfilterSmartFilter"));
    CFURLRef folder = nullptr;
    if (ZNFileMgrGetFolderPathCopy(run->product(), kZNFileMgrFolderProxyInfo, nullptr, &folder) == 0) {
        CFStringRef path = CFURLCopyFileSystemPath(folder, kCFURLPOSIXPathStyle);
        const QString dir = ZNCFStringToQString(path);
        CFRelease(path);
        CFRelease(folder);
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/TYLProxyInfo.plist"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
            for (const auto &[key, value] : keys)
                if (!value.isEmpty())
                    text += "<key>" + key.toUtf8() + "</key><string>" + value.toUtf8() + "</string>";
            file.write(text + "</dict></plist>");
            file.close();
            EXPECT_EQ(run->loadProxyInfo(), 0);
            file.remove();
        }
    }
    run->setProduct(nullptr);
    run->productType = productType;
    CPluginInfo *plugin = new CPluginInfo(nullptr, CFSTR("com.corvel.tyl.hushlineplugin"), pluginType);
    run->appendPlugin(plugin);
    plugin->Release();
    return run;
}

// The main program's local server in this process: the endpoint file of
// the main program's product with a fresh token, and answers by script.
// "server_info" answers come from infos (in_use, ready_to_run), the last
// repeated; with silentFirst the first one has no content.
class FakeProgram
{
public:
    explicit FakeProgram(std::deque<std::pair<int, int>> answers = {{0, 1}}, bool silentFirst = false)
        : infos(std::move(answers))
        , silent(silentFirst)
    {
        server.initialize(QStringLiteral("Hushline"));
        QObject::connect(&server, &ZNQtServer::serverRequest, &server, [this](const ZNQtServerMsg &msg) {
            const QString cmd = ZNCFStringToQString(ZNHttpMessageGetParamCmd(msg.request));
            std::lock_guard<std::mutex> lock(mutex);
            commands << cmd;
            ZNHttpMessageSetBinaryForm(msg.reply, true);
            if (cmd == QLatin1String("server_info")) {
                if (silent) {
                    silent = false;
                    return;
                }
                const auto [inUse, ready] = infos.front();
                if (infos.size() > 1)
                    infos.pop_front();
                ZNHttpMessageSetContentInt(msg.reply, bridge::kKeyInUse, inUse);
                ZNHttpMessageSetContentInt(msg.reply, bridge::kKeyReadyToRun, ready);
                ZNHttpMessageSetContentInt(msg.reply, bridge::kKeySupportsNonRGB, 1);
            } else if (cmd == QLatin1String("get_process_pid")) {
                ZNHttpMessageSetContentInt(msg.reply, bridge::kKeyProcessID, 4242);
            }
        }, Qt::DirectConnection);
        EXPECT_EQ(server.startListening(), 0);
    }
    ~FakeProgram() { server.stopListening(); }
    QStringList seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return commands;
    }

    ZNQtServer server;

private:
    std::mutex mutex;
    QStringList commands;
    std::deque<std::pair<int, int>> infos;
    bool silent;
};

// A controller on a test host of the given layers (bottom first; the host
// indexes them with the background at 0 when background is set), the
// plug-in's entries as the host's hidden plug-ins, and waits that only
// record.
struct CtrlrSetup {
    std::unique_ptr<THHost> host;
    std::unique_ptr<EntryCall> entry;
    CPSCtrlr *ctrlr = new CPSCtrlr;
    std::vector<int32_t> waits;
    std::vector<QString> messages;

    explicit CtrlrSetup(int16_t mode = kPIModeRGBColor,
                        const std::vector<std::pair<uint32_t, std::u16string>> &layers = {{5, u"Photo"}},
                        uint32_t target = 5, bool background = false)
        : host(std::make_unique<THHost>(mode, 8, 6))
    {
        host->hostSig = kPSHostAdobe;
        for (const auto &[id, name] : layers) {
            host->addLayer(id, name, true, false);
            for (auto &c : host->target()->color)
                fillChannel(*c, id);
            fillChannelWith(*host->target()->transparency, 255);
        }
        THScriptModel &m = host->script();
        m.backgroundAtIndexZero = true;
        if (background)
            m.backgroundID = layers.front().first;
        for (auto &l : host->layers())
            if (l->id == target)
                host->setTarget(l.get());
        m.selected = {target};
        m.filterEntry = PSPluginMainFilter;
        m.selectionEntry = PSPluginMainSelection;
        entry = std::make_unique<EntryCall>(*host);
        ctrlr->hooks.wait = [this](int32_t ms) {
            waits.push_back(ms);
            return false;
        };
        ctrlr->hooks.messageBox = [this](CFStringRef title, CFStringRef text) {
            messages.push_back(ZNCFStringToQString(title) + QStringLiteral(": ") + ZNCFStringToQString(text));
        };
    }
    ~CtrlrSetup()
    {
        ctrlr->Release();
        delete reinterpret_cast<CDocBuilder *>(host->script().selectionData);
        delete reinterpret_cast<CDocBuilder *>(host->script().filterData);
        entry.reset();
        PSSetHostSignature(0);
    }
    std::vector<uint32_t> ids() const
    {
        std::vector<uint32_t> list;
        for (const auto &l : host->layers())
            list.push_back(l->id);
        return list;
    }
    int waitsOf(int32_t ms) const { return int(std::count(waits.begin(), waits.end(), ms)); }
};

// The document's layers bottom first, as "kind name".
inline std::vector<std::string> docLayers(ZNDocRef doc)
{
    std::vector<std::string> list;
    for (CFIndex i = 0; doc && i < ZNDocGetLayerCount(doc); ++i) {
        ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, i);
        list.push_back(std::to_string(ZNLayerGetLayerType(layer)) + " " + toUTF8(ZNLayerGetName(layer)));
    }
    return list;
}
