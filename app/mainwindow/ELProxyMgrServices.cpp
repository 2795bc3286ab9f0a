// What the host round trip (ELProxyMgr, in the editor's area) needs of the
// application: the module manager, the main window, the settings and the
// shell. Linked into the program itself, which installs it before main
// runs; the manager takes it on first use, on the GUI thread.

#include "app/mainwindow/ELMainWindow.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELHostConfig.h"
#include "edit/hosting/ELProxyMgr.h"
#include "platform/tyl/ELPluginSwitchInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

namespace {

void install(ELProxyMgr *proxy)
{
    ELProxyMgr::AppServices &services = proxy->appServices();
    services.switchToPlugin = [](ELPluginSwitchInfo &request) {
        ELPluginMgr *modules = ELPluginMgr::sharedInstance();
        // An edition whose edit module goes by the product's own id.
        if (!modules->pluginWithID(request.mPluginID) && !request.mPersonalityID.empty()) {
            request.mPluginID = request.mPersonalityID;
            request.mPersonalityID.clear();
        }
        return modules->switchToPlugin(request);
    };
    services.finishEditing = [](int action) {
        ELPluginMgr::FinishEditingRequest request;
        request.action = action;
        request.exitMode = 1;
        request.ask = false;
        ELPluginMgr::sharedInstance()->finishEditing(request);
    };
    services.activeDocumentName = [](QString *outName) {
        const std::optional<TYLDocumentInfo> info = ELPluginMgr::sharedInstance()->currentDocumentInfo();
        if (!info)
            return false;
        *outName = info->name;
        return true;
    };
    services.bringToFront = [] {
        if (gMainWindow)
            gMainWindow->bringToFront();
    };
    services.repaint = [] {
        if (gMainWindow)
            gMainWindow->repaint();
    };
    services.mainWidget = []() -> QWidget * { return gMainWindow; };
    services.title = [] { return ELHostConfig::sharedInstance()->title(); };
    services.quit = [] { QCoreApplication::quit(); };
    services.finishConduitSession = [] { QTimer::singleShot(250, qApp, [] { QCoreApplication::quit(); }); };
    services.hostKind = [] { return ELApplication::instance() ? ELApplication::instance()->hostKind() : 0; };
    services.boolSetting = [](const char *key, bool fallback) {
        ELSettings *settings = ELSettings::sharedInstance();
        if (!settings)
            return fallback;
        if (qstrcmp(key, "PhotoshopTargetLayer") == 0)
            return settings->photoshopTargetLayer();
        if (qstrcmp(key, "PhotoshopStartWithLastUsedSettings") == 0)
            return settings->photoshopStartWithLastUsedSettings();
        return fallback;
    };
    services.sRGBProfileName = [] {
        ELSettings *settings = ELSettings::sharedInstance();
        return settings ? settings->sRGBProfileName() : QString();
    };
    QObject::connect(ELPluginMgr::sharedInstance(), &ELPluginMgr::pluginDeactivated, proxy,
                     &ELProxyMgr::pluginDeactivatedSlot);
}

[[maybe_unused]] const bool installed = [] {
    ELProxyMgr::setServicesInstaller(install);
    return true;
}();

} // namespace
