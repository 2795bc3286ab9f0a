#include "edit/module/PCDebugOptions.h"

#include "browse/views/BRDetailViewCache.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"

#include <QtCore/QString>

namespace {

PCDebugOptions sOptions;
const QString kGroup = QStringLiteral("process_module");

} // namespace

const PCDebugOptions &pcDebugOptions()
{
    return sOptions;
}

void applyDebugLogConfig(ZNConfig *config)
{
    if (!config)
        return;
    auto readBool = [config](const char *key, bool &value) {
        value = config->valueBool(kGroup, QLatin1String(key), value);
    };
    readBool("performance_markers", sOptions.performanceMarkers);
    readBool("preset_thumbnail", sOptions.presetThumbnail);
    readBool("filmstrip_thumbnail", sOptions.filmstripThumbnail);
    readBool("pane_thumbnails", sOptions.paneThumbnails);
    readBool("debugui", sOptions.debugUI);
    readBool("choose_photo_settings_preset_type", sOptions.choosePhotoSettingsPresetType);
    readBool("save_to_cache", sOptions.saveToCache);
    sOptions.numDocCtrlrsToCache =
        qBound(0, config->valueInt(kGroup, QStringLiteral("num_doc_ctrlrs_to_cache"), sOptions.numDocCtrlrsToCache), 6);
    readBool("use_sandbox", sOptions.useSandbox);
    readBool("save_backup", sOptions.saveBackup);
    readBool("log_performance_pc_plugin", sOptions.logPerformancePCPlugin);
    readBool("new_masking_ui", sOptions.newMaskingUI);
    readBool("log_target_doc_ctrlr_messages", sOptions.logTargetDocCtrlrMessages);
    readBool("mask_debug", sOptions.maskDebug);
    readBool("log_mask_preview_hover", sOptions.logMaskPreviewHover);
    readBool("log_ui_targeting", sOptions.logUITargeting);
    ZNCoreStackCtrlr::setLogUITargeting(sOptions.logUITargeting);
    BRDetailViewCache::sharedInstance()->setDocCtrlrLimit(sOptions.numDocCtrlrsToCache);
}

void installDebugOptions()
{
    ZNConfig *config = ZNConfig::sharedInstance();
    if (!config) {
        BRDetailViewCache::sharedInstance()->setDocCtrlrLimit(sOptions.numDocCtrlrsToCache);
        return;
    }
    static const int registered =
        config->registerCallback(kGroup, std::function<void(ZNConfig *)>([](ZNConfig *c) { applyDebugLogConfig(c); }));
    Q_UNUSED(registered);
    applyDebugLogConfig(config);
}
