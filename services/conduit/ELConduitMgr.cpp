#include "services/conduit/ELConduitMgr.h"

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNQtServerMsg.h"

#include <QtCore/QTimer>
#include <QtCore/QVariant>

namespace {

const char *const kLogSource = "ELConduitMgr";
// The document edit options' own default file format (PSD).
constexpr int kDefaultFileFormat = 4;

// Commands whose work lies in the plug-in wizard, the module manager and
// the browse module (editing sessions, batches, migration, albums and
// metadata from the host). Those parts are not in this build: the request
// is accepted and noted, its reply stays empty and no session starts, so a
// polling host keeps seeing an idle manager.
const char *const kUnservedCommands[] = {
    "open_layers_start",
    "open_layers_as_browse",
    "open_browse",
    "send_meta",
    "send_collection",
    "edit_single_image",
    "open_as_layers",
    "run_batch_pause_on_first_photo",
    "run_batch_pause_on_every_photo",
    "run_batch_use_aiauto_for_all_found_faces",
};

bool isUnserved(const QString &command)
{
    for (const char *name : kUnservedCommands) {
        if (command == QLatin1String(name))
            return true;
    }
    return false;
}

} // namespace

ELConduitMgr *ELConduitMgr::sharedInstance()
{
    static ELConduitMgr *manager = new ELConduitMgr;
    return manager;
}

ELConduitMgr::ELConduitMgr(QObject *parent)
    : QObject(parent)
{
}

ELConduitMgr::~ELConduitMgr() = default;

int ELConduitMgr::hostKindFromRequest(ZNHttpMessageRef request)
{
    const QString host = ZNCFStringToQString(ZNHttpMessageGetParamString(request, CFSTR("host")));
    if (host.compare(QLatin1String("lightroom"), Qt::CaseInsensitive) == 0)
        return kHostLightroom;
    if (host.compare(QLatin1String("capture_one"), Qt::CaseInsensitive) == 0)
        return kHostCaptureOne;
    return kHostNone;
}

int ELConduitMgr::handleServerRequest(const ZNQtServerMsg &msg)
{
    // A handler that waits (a dialog, a synchronous load) lets the event
    // loop serve further requests; those see the manager busy.
    const bool servingAnother = mBusy;
    mBusy = true;
    const QString command = ZNCFStringToQString(ZNHttpMessageGetParamCmd(msg.request));
    const int result = dispatch(command, msg, servingAnother);
    mBusy = servingAnother;
    if (result != 0 && result != 1007)
        ZNLogWithParams(1, kLogSource, result, "ELConduitMgr::handleServerRequest() ");
    return result;
}

int ELConduitMgr::dispatch(const QString &command, const ZNQtServerMsg &msg, bool servingAnother)
{
    if (command == QLatin1String("check_load_status")) {
        ZNHttpMessageSetContentString(msg.reply, CFSTR("LoadStatus:"),
                                      servingAnother ? CFSTR("Loading") : CFSTR("Not loading"));
        return 0;
    }
    if (command == QLatin1String("check_conduit_status"))
        return checkConduitStatus(msg.reply);
    if (command == QLatin1String("set_auto_quit")) {
        mAutoQuit = ZNHttpMessageGetParamInt(msg.request, CFSTR("auto_quit_state"), 0) == 1;
        return 0;
    }
    if (command == QLatin1String("cancel")) {
        // There is no editing module or batch to stop in this build: the
        // session ends at once and the manager is idle again.
        mSessionActive = false;
        mHostKind = kHostNone;
        mState = kIdle;
        return 0;
    }
    if (command == QLatin1String("file_save_info")) {
        const int format = mHost.docEditFileFormat ? mHost.docEditFileFormat() : kDefaultFileFormat;
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("file_type"), format);
        return 0;
    }
    if (command == QLatin1String("get_result_paths")) {
        replyResultPaths(msg.reply);
        return 0;
    }
    if (command == QLatin1String("quit")) {
        if (mHost.finishSession)
            mHost.finishSession();
        return 0;
    }
    if (isUnserved(command)) {
        ZNLogWithParams(2, kLogSource, 0, "Conduit request \"%s\" is not served in this build",
                        command.toUtf8().constData());
        return 0;
    }
    ZNLogEvent(1005, __FILE__, __LINE__);
    return 1005;
}

int ELConduitMgr::checkConduitStatus(ZNHttpMessageRef reply)
{
    const ZNExploreService *service = ZNExploreService::sharedInstance();
    if (!service || service->isShutdown())
        return 1063;
    ZNHttpMessageSetContentInt(reply, CFSTR("conduit_status"), mState);
    ZNHttpMessageSetContentInt(reply, CFSTR("app_ready_to_run"), mHost.readyToRun && mHost.readyToRun() ? 1 : 0);
    // A final state is reported once; the completion check follows it. (No
    // session of this build runs in the browse or layers modules, whose
    // sessions end without one.) The catalog service exists only once its
    // start-up has run, so there is no unfinished start-up to wait for.
    if (mState == kDone || mState == kCancelled) {
        QTimer::singleShot(0, this, &ELConduitMgr::conduitSessionCompletedDeferredSlot);
        mState = kIdle;
    }
    return 0;
}

void ELConduitMgr::replyResultPaths(ZNHttpMessageRef reply) const
{
    QVariantList paths;
    for (const QString &path : mResultPaths) {
        if (!path.isEmpty())
            paths.append(path);
    }
    CFTypeRef array = ZNCFCreateFromVariant(paths);
    ZNHttpMessageSetContentValue(reply, CFSTR("result_paths"), array);
    if (array)
        CFRelease(array);
}

void ELConduitMgr::conduitSessionCompletedDeferredSlot()
{
    ZNLogWithParams(2, kLogSource, 0, "Conduit session completed; quitting unless the application is in use");
    // An application that was already in use when the host called stays open.
    if (!mAutoQuit || (mHost.activeModuleHasDocument && mHost.activeModuleHasDocument()))
        return;
    if (mHost.finishSession)
        mHost.finishSession();
}
