#include "app/mainwindow/ELExportEnvironment.h"

#include "app/mainwindow/ELMainWindow.h"
#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELUtils.h"
#include "export/manager/ELExportMgr.h"
#include "export/runner/ELExportRunner.h"

#include <QtCore/QPointer>

void ELInstallExportEnvironment(ELMainWindow *window, ELSettings *settings)
{
    QPointer<ELMainWindow> guarded(window);
    ELExportMgr::Environment e;
    if (settings) {
        e.enabledPresetIds = [settings] { return settings->exportDlgEnabledPresets(); };
        e.setEnabledPresetIds = [settings](const QList<QByteArray> &ids) { settings->setExportDlgEnabledPresets(ids); };
        e.lastPresetId = [settings] { return settings->exportDlgLastPreset(); };
        e.setLastPresetId = [settings](const QByteArray &id) { settings->setExportDlgLastPreset(id); };
        e.exportInBackground = [settings] { return settings->exportInBackground(); };
        e.docEditOptions = [settings](int &fileType, QString &profile) {
            const ELDocEditOptions options = settings->docEditOptions();
            fileType = options.fileFormat;
            profile = options.colorProfile;
        };
        e.scriptDecision = [settings](const QString &command) { return settings->exportScriptDecision(command); };
        e.setScriptDecision = [settings](const QString &command, bool approved) {
            settings->setExportScriptDecision(command, approved);
        };
    }
    e.isStoreEdition = [] { return ELHostConfig::sharedInstance()->isStoreEdition(); };
    e.isSuiteResizeOrKeywordProduct = [] { return ELHostConfig::sharedInstance()->isSuiteResizeOrKeywordProduct(); };
    e.appTitle = [] { return ELHostConfig::sharedInstance()->appTitle(); };
    e.userAppDataFolder = [] { return ZNQtPath(ELHostConfig::sharedInstance()->userAppDataPath(), true); };
    e.trackFeature = [guarded](const QString &feature) {
        if (guarded)
            guarded->trackFeature(feature);
    };
    e.mainWindow = [guarded]() -> QWidget * { return guarded.data(); };
    ELExportMgr::sharedInstance()->setEnvironment(e);

    ELExportRunner::Hooks hooks = ELExportRunner::hooks();
    hooks.scriptApproved = [](const QString &command) {
        return ELExportMgr::sharedInstance()->scriptApproved(command);
    };
    if (settings)
        hooks.applyLensCorrectionToRaw = [settings] { return settings->applyLensCorrectionToRaw(); };
    hooks.reveal = [](const QList<ZNQtPath> &paths) {
        QStringList texts;
        for (const ZNQtPath &path : paths)
            texts.append(path.path());
        ELUtils::revealInFileManager(texts);
    };
    // Any thread: the count is handed to the window's thread.
    hooks.exportedPhotos = [guarded](int count) {
        if (guarded)
            QMetaObject::invokeMethod(guarded.data(), [guarded, count] {
                if (guarded)
                    guarded->addExportedPhotos(count);
            });
    };
    ELExportRunner::setHooks(hooks);

    static bool connected = false;
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    if (modules && !connected) {
        connected = true;
        QObject::connect(modules, &ELPluginMgr::pluginSwitched, modules, [](ELPlugin *plugin) {
            if (plugin)
                ELExportMgr::sharedInstance()->onPluginSwitched(QByteArray::fromStdString(plugin->pluginID()));
        });
    }
}
