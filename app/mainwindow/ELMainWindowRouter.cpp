// The local server's requests, routed by uri. The server waits on its own
// thread while these run on the GUI thread, so each handler answers at once
// and defers long work.

#include "app/mainwindow/ELMainWindow.h"

#include "browse/plugin/BRPlugin.h"
#include "edit/hosting/ELProxyMgr.h"
#include "edit/hosting/PCPhotoshopPluginMgr.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/types/ZNQtServerMsg.h"
#include "services/conduit/ELConduitMgr.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QFileOpenEvent>

namespace {

// Every comparison is exact and case-sensitive.
const QString kUriLayers = QStringLiteral("layers");
const QString kUriPluginProxy = QStringLiteral("plugin_proxy");
const QString kUriTest = QStringLiteral("test");
const QString kUriCamera = QStringLiteral("camera");
const QString kUriRunPhotoshopPlugin = QStringLiteral("run_photoshop_plugin");
const QString kUriQuit = QStringLiteral("quit");
const QString kCmdPing = QStringLiteral("ping");
const QString kCmdInstance = QStringLiteral("instance");

struct CFStringHolder
{
    explicit CFStringHolder(const QString &text)
        : ref(ZNCFStringCreateFromQString(text))
    {
    }
    ~CFStringHolder() { CFRelease(ref); }
    CFStringRef ref;
};

// A second launch's command line: one file-open event per string, in
// order, unchecked; the file-open handling sorts them later.
void postFileOpenEvents(ZNHttpMessageRef request)
{
    const CFStringHolder argKey(QStringLiteral("arg"));
    CFArrayRef arguments = ZNHttpMessageGetParamAsArrayCopy(request, argKey.ref);
    if (!arguments)
        return;
    for (CFIndex i = 0, n = CFArrayGetCount(arguments); i < n; ++i) {
        const auto value = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(arguments, i));
        if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
            const QString path = ZNCFStringToQString(static_cast<CFStringRef>(value));
            ZNLogUTF8("Local server: open request for %s\n", path.toUtf8().constData());
            QCoreApplication::postEvent(QCoreApplication::instance(), new QFileOpenEvent(path));
        }
    }
    CFRelease(arguments);
}

} // namespace

void ELMainWindow::serverRequestSlot(const ZNQtServerMsg &inMsg)
{
    // A window that is closing answers nothing and starts nothing.
    if (mClosing || !inMsg.request)
        return;
    const QString uri = ZNCFStringToQString(ZNHttpMessageGetUri(inMsg.request));
    if (uri == kUriLayers) {
        const QString command = ZNCFStringToQString(ZNHttpMessageGetParamCmd(inMsg.request));
        if (command.isEmpty())
            return;
        if (command == kCmdPing) {
            const CFStringHolder key(QStringLiteral("Output:"));
            const CFStringHolder pong(QStringLiteral("Pong"));
            ZNHttpMessageSetContentString(inMsg.reply, key.ref, pong.ref);
        } else if (command == kCmdInstance) {
            postFileOpenEvents(inMsg.request);
        } else {
            ELConduitMgr::sharedInstance()->handleServerRequest(inMsg);
        }
    } else if (uri == kUriPluginProxy) {
        ELProxyMgr::sharedInstance()->handleServerRequest(inMsg);
    } else if (uri == kUriTest) {
        // Accepted and ignored.
    } else if (uri == kUriCamera) {
        BRPlugin::sharedInstance()->handleCameraRequest(inMsg.request, inMsg.reply);
    } else if (uri == kUriRunPhotoshopPlugin) {
        PCPhotoshopPluginMgr::sharedInstance()->handleServerRequest(inMsg.request, inMsg.reply);
    } else if (uri == kUriQuit) {
        QCoreApplication::quit();
    }
}

void ELMainWindow::serverConnectionAddedSlot(const ZNQtServerMsg &inMsg)
{
    ELProxyMgr::sharedInstance()->serverConnectionAdded(inMsg);
}
