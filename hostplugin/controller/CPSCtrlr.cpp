#include "hostplugin/controller/CPSCtrlr.h"

#include "bridge/CPluginInfo.h"
#include "bridge/CRemotePluginAPI.h"
#include "bridge/CRunInfo.h"
#include "hostplugin/commands/messages/PSLocalizedStrings.h"
#include "hostplugin/filter/PSOwned.h"
#include "hostplugin/filter/PSProcessState.h"
#include "hostplugin/scripting/PSCheck.h"
#include "hostplugin/scripting/PSScripting.h"
#include "platform/core/ZNFileMgr.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/corefoundation/CFDate.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

#include <cstdio>

namespace {

constexpr const char *kProxy = "Proxy";
constexpr PIType kHostAdobe = PIFourCC("8BIM");
// Image-mode bits of the documents the main program takes as they are.
constexpr uint32_t kModeRGB8 = 0x8;
constexpr uint32_t kModeRGB16 = 0x800;
// Product types with their own start-up.
constexpr int32_t kProductResize = 8;
constexpr int32_t kProductNoDocument = 11;
// Launch flags of the product library, passed unchanged.
constexpr uint32_t kLaunchSmartObject = 0x200;
constexpr uint32_t kLaunchPlain = 0x10000;

std::string utf8Of(CFStringRef text)
{
    return text ? ZNCFStringToQString(text).toUtf8().toStdString() : std::string();
}

// The host's identifier for a string identifier (UTF-8, cut to what the
// host takes).
int32_t typeIDOf(CFStringRef name, PIType &outType)
{
    const std::string text = PSCutUTF8(utf8Of(name).c_str(), kPSMaxHostNameBytes);
    return PSGuard([&] { return PSTypeID(text.c_str(), outType); });
}

double monotonicSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

CPSCtrlr::CPSCtrlr()
{
    mRemotePluginAPI = new CRemotePluginAPI;
    mFilterAPI = new CFilterAPI;
    hooks.wait = [](int32_t milliseconds) {
        ZNThreadSleep(milliseconds);
        return false;
    };
    hooks.messageBox = [](CFStringRef title, CFStringRef text) {
        ZNLogWithParams(1, kProxy, 0, "%s: %s", utf8Of(title).c_str(), utf8Of(text).c_str());
    };
    hooks.now = monotonicSeconds;
    hooks.sandboxed = [] { return ZNProcessGetSandboxed(); };
    hooks.messageLoop = &CPSCtrlr::MessageLoop;
}

CPSCtrlr::~CPSCtrlr()
{
    if (mMsgThread) {
        // The connection closes under the message thread's read, which
        // ends it; only then does its state go.
        mRemotePluginAPI->Disconnect();
        ZNThreadJoin(mMsgThread);
    }
    if (mRequest)
        mRequest->Release();
    if (mResponse)
        mResponse->Release();
    if (mRunInfo)
        mRunInfo->Release();
    if (mFilterAPI)
        mFilterAPI->Release();
    if (mRemotePluginAPI)
        mRemotePluginAPI->Release();
    if (mDoc)
        ZNDocRelease(mDoc);
    ZNConditionRelease(mCondition);
    ZNMutexRelease(mMutex);
    ZNThreadRelease(mMsgThread);
    if (mResizePreset)
        CFRelease(mResizePreset);
}

void CPSCtrlr::MessageLoop(void *) {}

bool CPSCtrlr::waitCancelled(int32_t milliseconds)
{
    return hooks.wait ? hooks.wait(milliseconds) : (ZNThreadSleep(milliseconds), false);
}

int32_t CPSCtrlr::Startup(CRunInfo *runInfo, bool &continueRun)
{
    continueRun = false;
    CPluginInfo *first = runInfo ? runInfo->firstPlugin() : nullptr;
    if (!first)
        return -50;
    continueRun = true;
    ZNLogAddFileLogger(static_cast<CFURLRef>(nullptr));
    ZNLogWithParams(2, kProxy, 0, "CPSCtrlr::Startup");
    ZNReplaceReference(mRunInfo, runInfo);

    mProduct = runInfo->hostKey() ? ZNProductGetProduct(runInfo->hostKey(), nullptr) : nullptr;
    if (!mProduct)
        return -1;

    if (runInfo->productType == kProductResize && runInfo->displayOptions != 1 && runInfo->scriptingParams()) {
        const int32_t result = RunEnginePreset(runInfo->scriptingParams());
        if (result == 0)
            continueRun = false;
        return result;
    }

    mMutex = ZNMutexCreate();
    mCondition = ZNConditionCreate();
    if (runInfo->productType == kProductNoDocument)
        return 0;

    if (mFilterRecord) {
        runInfo->hostID = int32_t(mFilterRecord->hostSig);
        mDocBuilder.filterRecord = mFilterRecord;
        mFilterAPI->hostRecords = &mDocBuilder;
    } else {
        runInfo->hostID = int32_t(kHostAdobe);
    }

    if (!mFilterAPI->hostRecords) {
        mFilterAPI->SetHiddenFilterName(runInfo->hiddenFilterID());
        mFilterAPI->SetHiddenSelectionName(runInfo->hiddenSelectionID());
        if (const int32_t status = typeIDOf(runInfo->hiddenFilterID(), mFilterAPI->hiddenFilterEvent))
            return status;
        if (const int32_t status = typeIDOf(runInfo->hiddenSelectionID(), mFilterAPI->hiddenSelectionEvent))
            return status;
    }

    if (!mFilterRecord) {
        int32_t target = 0;
        if (const int32_t status = PSGetTargetLayerID(target))
            return status;
        bool background = false;
        if (const int32_t status = PSIsBackgroundLayer(background, target))
            return status;
        if (background) {
            if (const int32_t status = PSBackgroundToLayer())
                return status;
        }
    }

    mDoc = ZNDocCreate();

    if (!mFilterRecord) {
        uint32_t mode = 0;
        if (const int32_t status = PSGetDocumentModeBit(mode))
            return status;
        if (mode != kModeRGB8 && mode != kModeRGB16) {
            // The snapshot lets the run restore the document's own mode;
            // the name is cut to its field.
            char name[sizeof mSnapshotName];
            std::snprintf(name, sizeof name, "Corvel Scalora - %f", double(CFAbsoluteTimeGetCurrent()));
            if (const int32_t status = PSMakeSnapshot(name))
                return status;
            std::snprintf(mSnapshotName, sizeof mSnapshotName, "%s", name);
            if (const int32_t status = PSConvertToAdobeRGB())
                return status;
        }
    }

    if (const int32_t status = mFilterAPI->InitDocument(mDoc, first->type(), runInfo->selectionDoc))
        return status;
    if (ZNDocGetDepth(mDoc) == 16)
        ZNDocSetOptions(mDoc, runInfo->hostID == int32_t(kHostAdobe) ? 1 : 3);

    if (mFilterRecord)
        return BuildDocFromFilterRecord();
    const bool resize = runInfo->productType == kProductResize;
    return BuildDocFromHost(resize, !resize && first->type() != 2);
}

int32_t CPSCtrlr::RunEnginePreset(CFDataRef preset)
{
    ZNProductRef product = ZNProductGetProduct(kZNProductResize, nullptr);
    CFURLRef folder = nullptr;
    int32_t result = ZNProductGetSupportURLCopy(product, 1, 1, nullptr, 1, &folder);
    if (result != 0)
        return result;
    PSOwned<CFURLRef, PSReleaseCFAs<CFURLRef>> file(
        CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("ProxyPreset.gfp"), false));
    CFRelease(folder);
    if (!file.get())
        return 1002;
    result = ZNFileMgrWriteFileContents(file.get(), preset);
    if (result == 0) {
        const std::string path = utf8Of(CFURLGetString(file.get()));
        result = PSGuard([&]() -> int32_t {
            PSDescriptorHolder descriptor;
            PS_CHECK(PSDescriptorSuite()->Make(descriptor.out()));
            PS_CHECK(PSDescriptorSuite()->PutString(descriptor.get(), PIFourCC("Path"), path.c_str()));
            PIType event = 0;
            PS_CHECK(PSTypeID(utf8Of(mRunInfo ? mRunInfo->engineAutomationID() : nullptr).c_str(), event));
            return PSPlaySilently(event, descriptor.get());
        });
    }
    // The preset is only for this one play; it never stays behind.
    const int32_t removed = ZNFileMgrDeleteFile(file.get());
    return result != 0 ? result : removed;
}

intptr_t CPSCtrlr::HostWindow()
{
    if (mFilterRecord)
        return mFilterRecord->platformData ? mFilterRecord->platformData->hwnd : 0;
    const PIUIHooksProcs *hooksSuite = nullptr;
    PSGuard([&] {
        hooksSuite = PSUIHooksSuite();
        return 0;
    });
    // Windows without a title of their own are owned by the frame, which
    // the window system here already reports as the main window.
    return hooksSuite && hooksSuite->MainAppWindow ? hooksSuite->MainAppWindow() : 0;
}

int32_t CPSCtrlr::ConnectToServer(int32_t attempts)
{
    if (attempts < 1)
        return 1016;
    // The port and the token come from the endpoint file this product's
    // program wrote: only the program that proves the token is talked to.
    mRemotePluginAPI->SetProductName(ZNCFStringToQString(ZNProductGetName(mProduct)));
    int32_t result = 0;
    bool foundPort = false;
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0 && waitCancelled(kZNOneSecond))
            return kPSUserCanceled;
        int32_t value = 0;
        uint16_t port = 0;
        foundPort = ZNProductGetIPCPort2(mProduct, 1, &value, &port) == 0 && port != 0;
        if (!foundPort)
            continue;
        result = mRemotePluginAPI->connectToServer(CFSTR("localhost"), port);
        if (result == 0)
            break;
    }
    if (!foundPort)
        return 1016;
    if (result == 0 && mOwnsServerProcess && hooks.sandboxed && hooks.sandboxed()) {
        mServerPID = 0;
        mRemotePluginAPI->getProcessPID(&mServerPID);
    }
    return result;
}

int32_t CPSCtrlr::LaunchRemotePlugin(CRunInfo *runInfo)
{
    ZNLogWithParams(2, kProxy, 0, "CPSCtrlr::LaunchRemotePlugin");
    if (hooks.sandboxed && hooks.sandboxed()) {
        mOwnsServerProcess = true;
        return 0;
    }
    const PIType host = mFilterRecord ? mFilterRecord->hostSig : 0;
    const CFStringRef hostSwitch = host == PIFourCC("AffP")   ? CFSTR("--host=affinity_photo")
                                   : host == PIFourCC("PSP9") ? CFSTR("--host=corel_paint")
                                                              : CFSTR("--host=photoshop");
    const CFStringRef arguments[] = {CFSTR("--plugin=" HD_PLUGIN_ID_PREFIX ".emptyplugin"), CFSTR("--one-plugin"),
                                     hostSwitch};
    PSOwnedArray list(CFArrayCreate(nullptr, reinterpret_cast<const void **>(const_cast<CFStringRef *>(arguments)), 3,
                                    &kCFTypeArrayCallBacks));
    const uint32_t flags = runInfo && runInfo->isSmartObject ? kLaunchSmartObject : kLaunchPlain;
    const int32_t result = ZNProductLaunch(mProduct, list.get(), flags, &mServerPID);
    if (result != 0) {
        ZNLogWithParams(2, kProxy, result, "Launch Error");
        return result;
    }
    mOwnsServerProcess = true;
    return 0;
}

int32_t CPSCtrlr::getServerInfo(bool &inUse, bool &readyToRun)
{
    inUse = false;
    readyToRun = false;
    return mRemotePluginAPI->getServerInfo(&inUse, &readyToRun, nullptr);
}

int32_t CPSCtrlr::AttemptConnection()
{
    ZNLogWithParams(2, kProxy, 0, "Attempting Connection");
    const double deadline = hooks.now() + hooks.serverInfoDeadline;
    int32_t result = ConnectToServer(1);
    if (result != 0) {
        if ((result = LaunchRemotePlugin(mRunInfo)) != 0)
            return result;
        if ((result = ConnectToServer(kPSLaunchAttempts)) != 0)
            return result;
    }
    // The wait for the main program is bounded, and Cancel of the wait
    // dialog ends it, whatever the main program answers.
    for (;;) {
        bool inUse = false;
        bool ready = false;
        result = getServerInfo(inUse, ready);
        if (result == kPSErrorTimedOut || result == kPSErrorReset || result == -1) {
            mRemotePluginAPI->Disconnect();
            if (waitCancelled(kZNOneSecond) || hooks.now() > deadline)
                return kPSUserCanceled;
            ConnectToServer(1);
            continue;
        }
        if (result != 0) {
            ZNLogWithParams(2, kProxy, result, "GetServerInfo error finished GetServerInfo");
            return result;
        }
        if (inUse) {
            PSOwnedString title(mRunInfo ? mRunInfo->productDisplayName() : nullptr);
            PSOwnedString text(GetLocalizedString(
                CFSTR("This plug-in is in use by another application. Please close it and try again.")));
            if (hooks.messageBox)
                hooks.messageBox(title.get(), text.get());
            return kPSUserCanceled;
        }
        if (waitCancelled(kZNOneQuarterSecond))
            return kPSUserCanceled;
        if (ready)
            break;
        if (hooks.now() > deadline)
            return kPSUserCanceled;
    }
    mMsgThread = ZNThreadCreate();
    ZNThreadStart(mMsgThread, hooks.messageLoop ? hooks.messageLoop : &CPSCtrlr::MessageLoop, this);
    if (mServerPID == 0) {
        uint16_t port = 0;
        ZNProductGetIPCPort(mProduct, &mServerPID, &port);
    }
    return 0;
}
