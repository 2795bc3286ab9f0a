#include "edit/hosting/ELProxyMgr.h"

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/types/ZNQtServerMsg.h"

const char *const ELProxyMgr::kHostCodePhotos = "phts";

namespace {

bool ask(const std::function<bool()> &query)
{
    return query && query();
}

} // namespace

ELProxyMgr *ELProxyMgr::sharedInstance()
{
    static ELProxyMgr *manager = new ELProxyMgr;
    return manager;
}

int ELProxyMgr::handleServerRequest(const ZNQtServerMsg &msg)
{
    const QString command = ZNCFStringToQString(ZNHttpMessageGetParamCmd(msg.request));
    if (command.isEmpty())
        return 0;
    if (command == QLatin1String("server_info")) {
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("in_use"), ask(mHostQueries.hasActiveDocument) ? 1 : 0);
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("ready_to_run"), ask(mHostQueries.finishedLaunching) ? 1 : 0);
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("supports_non_RGB"), 1);
    } else if (command == QLatin1String("get_process_pid")) {
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("process_id"), ZNProcessGetPID());
    } else if (command == QLatin1String("run_plugin") || command == QLatin1String("proxy_finished")
               || command == QLatin1String("proxy_cancel") || command == QLatin1String("apply_changes")) {
        // The round trip itself (reading the run, loading the host document,
        // sending the result back) needs the plug-in bridge client, which
        // this build does not have: the command is noted and answered empty.
        ZNLogWithParams(2, "ELProxyMgr", 0, "Host plug-in request \"%s\" is not served in this build",
                        command.toUtf8().constData());
    }
    return 0;
}

void ELProxyMgr::serverConnectionAdded(const ZNQtServerMsg &msg)
{
    Q_UNUSED(msg);
}

void ELProxyMgr::beginRun(const QString &hostCode)
{
    mHostCode = hostCode;
    mRunning = true;
}

void ELProxyMgr::endRun()
{
    mHostCode.clear();
    mRunning = false;
}

bool ELProxyMgr::isCurrentRunFromPhotos() const
{
    return mRunning && mHostCode == QLatin1String(kHostCodePhotos);
}
