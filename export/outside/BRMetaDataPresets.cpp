#include "export/outside/BRMetaDataPresets.h"

#include "export/outside/ELExportSettingsService.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {
constexpr int kErrBadJson = 1001;
constexpr int kErrNoService = 1063;
}

int BRMetaDataPresets::loadPreset(const QByteArray &presetId, ZNExploreMetadataProperties *&out)
{
    out = nullptr;
    if (presetId.isEmpty())
        return 0;
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return ZN_LOG_FAILURE(kErrNoService);
    ZNNDPresetWrapper *preset = nullptr;
    if (const int result = service->getPresetCopy(presetId, preset))
        return ZN_LOG_FAILURE(result);
    if (!preset)
        return 0;
    const auto holder = ZNCoreRef<ZNNDPresetWrapper>::adopt(preset);
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(preset->dataBytes(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return ZN_LOG_FAILURE(kErrBadJson);
    out = ZNExploreMetadataProperties::fromJson(json.object());
    return 0;
}
