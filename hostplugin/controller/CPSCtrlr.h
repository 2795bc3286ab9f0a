#pragma once

// The controller of one run of the filter plug-in: it prepares the host
// document and the in-memory document that mirrors it (Startup), finds or
// starts the main program, opens the two connections of the bridge and
// waits until the main program is ready to take the run
// (AttemptConnection).
//
// The main program is only talked to after it proved that it holds the
// per-launch token of its endpoint file (CBaseServerAPI), at the port that
// file names; it is started with an argument list, never a shell command,
// and its process is taken as ours only when this plug-in started it.
//
// Start-up, the launch and the hand-shake run on the host's thread; the
// hand-shake runs inside the wait dialog's start callback, so it waits
// through the wait hooks, which keep the dialog alive and report Cancel.

#include "hostplugin/commands/filterapi/CFilterAPI.h"
#include "hostplugin/filter/CDocBuilder.h"
#include "platform/core/CBaseCore.h"
#include "platform/core/CHTTPMessage.h"
#include "platform/core/ZNMutex.h"
#include "platform/core/ZNProduct.h"
#include "platform/core/ZNThread.h"
#include "platform/corefoundation/CFData.h"
#include "platform/document/ZNDocHost.h"
#include "platform/filterplugin/FilterPluginAPI.h"

#include <cstdint>
#include <functional>

// The reverse-domain prefix of every identifier of the plug-in, a setting
// of the build.
#ifndef HD_PLUGIN_ID_PREFIX
#define HD_PLUGIN_ID_PREFIX "com.corvel"
#endif

class CRemotePluginAPI;
class CRunInfo;

// The user cancelled, or saw a message: the host's own code.
inline constexpr int32_t kPSUserCanceled = -128;
// Errors the server-information request is retried after (time-out,
// connection reset, an answer without content).
inline constexpr int32_t kPSErrorTimedOut = 10060;
inline constexpr int32_t kPSErrorReset = 10054;
// Attempts after launching the main program, one second apart.
inline constexpr int32_t kPSLaunchAttempts = 120;
// How long the hand-shake waits for the main program to become ready
// before it gives up as if cancelled.
inline constexpr double kPSServerInfoDeadlineSeconds = 300.0;

// How the controller waits and speaks to the user; the wait dialog fills
// these in, tests inject their own.
struct CPSCtrlrHooks {
    // Waits milliseconds with the dialog's events served; true when the
    // user cancelled meanwhile. Default: a plain sleep, never cancelled.
    std::function<bool(int32_t milliseconds)> wait;
    // Shows a message with an OK button. Default: the log.
    std::function<void(CFStringRef title, CFStringRef text)> messageBox;
    // The time in seconds (a monotonic clock) that bounds the hand-shake.
    std::function<double()> now;
    double serverInfoDeadline = kPSServerInfoDeadlineSeconds;
    // Whether the plug-in runs sandboxed (then it never launches).
    std::function<bool()> sandboxed;
    // The message thread's body (the request serving of the run).
    ZNThreadFunction messageLoop = nullptr;
};

class CPSCtrlr : public CBaseCore
{
public:
    CPSCtrlr();
    ~CPSCtrlr() override;

    // Prepares the host and the in-memory document. continueRun tells the
    // entry side whether to go on with the run.
    int32_t Startup(CRunInfo *runInfo, bool &continueRun);
    int32_t LaunchRemotePlugin(CRunInfo *runInfo);
    // 1016 when no attempt found a port, else the last connect's result.
    int32_t ConnectToServer(int32_t attempts);
    int32_t AttemptConnection();
    int32_t RunEnginePreset(CFDataRef preset);
    intptr_t HostWindow();

    // Document from the host's layers (automation) or from the filter
    // record and its recorded layer parameters.
    int32_t BuildDocFromHost(bool composite, bool neighbours);
    int32_t BuildDocFromFilterRecord();

    // The message thread's default body: returns at once (the run's
    // request serving replaces it).
    static void MessageLoop(void *controller);

    CPSCtrlrHooks hooks;

    CRemotePluginAPI *mRemotePluginAPI = nullptr;
    ZNDocRef mDoc = nullptr;
    ZNThreadRef mMsgThread = nullptr;
    CHTTPMessage *mRequest = nullptr;
    CHTTPMessage *mResponse = nullptr;
    CRunInfo *mRunInfo = nullptr;
    bool mWaitDone = false;
    CFilterAPI *mFilterAPI = nullptr;
    int32_t mTransactionType = 0;
    int32_t mTransactionItem = 0;
    int32_t mTransactionLayerID = 0;
    ZNConditionRef mCondition = nullptr;
    ZNMutexRef mMutex = nullptr;
    int32_t mPendingCount = 0;
    CDocBuilder mDocBuilder;
    PIFilterRecord *mFilterRecord = nullptr;
    int32_t mTopLayerID = int32_t(kPSNoHostLayer);
    int32_t mReplayValue = 0;
    void *mWaitCtrlr = nullptr;
    int32_t mServerPID = 0;
    ZNProductRef mProduct = nullptr;
    char mSnapshotName[48] = {};
    CFDataRef mResizePreset = nullptr;
    bool mFinished = false;
    bool mOwnsServerProcess = false;

private:
    int32_t getServerInfo(bool &inUse, bool &readyToRun);
    bool waitCancelled(int32_t milliseconds);
};

// Records the target layer and its neighbours in the action parameters by
// playing the plug-in's smart-filter event; the host's result descriptor
// becomes the parameters' descriptor.
int32_t PSPlaySmartFilterWithLayers(PIDescriptorParameters *actionParameters, CRunInfo *runInfo);
