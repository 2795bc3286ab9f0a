#include "export/params/ELExportSharpeningParams.h"

#include "export/params/ELExportJson.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "presets/styles/ZNCoreDeleteStyleDialog.h"
#include "presets/styles/ZNCoreSaveStyleDialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QComboBox>

#include <algorithm>

namespace {

constexpr int kErrNotJson = 1001;
constexpr int kErrBadValue = 1005;
constexpr int kErrNoData = 1026;
constexpr int kErrNoService = 1026;

QString tr(const char *text)
{
    return QCoreApplication::translate("ELExportSharpeningParamsStyleFactory", text);
}

} // namespace

const char *const ELExportSharpeningParamsStyleFactory::kCategoryID = "export.sharpen.category";
const char *const ELExportSharpeningParamsStyleFactory::kPluginID = "export.sharpen";
const char *const ELExportSharpeningParamsStyleFactory::kSourceName = "ELExportSharpeningParamsStyleFactory";

std::shared_ptr<ELExportSharpeningParams> ELExportSharpeningParams::clone() const
{
    auto copy = std::make_shared<ELExportSharpeningParams>(*this);
    copy->name.clear();
    copy->guid.clear();
    return copy;
}

int ELExportSharpeningParams::fromJson(const QJsonObject &object)
{
    using namespace ELExportJson;
    enabled = readBool(object, "enabled", false);
    expanded = readBool(object, "expanded", false);
    manualPaneOpen = readBool(object, "manualPaneOpen", false);
    amount = readInt(object, "amount", 0);
    radius = readDouble(object, "radius", 0.0);
    threshold = readInt(object, "threshold", 0);
    return 0;
}

QJsonObject ELExportSharpeningParams::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("enabled"), enabled);
    object.insert(QLatin1String("expanded"), expanded);
    object.insert(QLatin1String("manualPaneOpen"), manualPaneOpen);
    object.insert(QLatin1String("amount"), amount);
    object.insert(QLatin1String("radius"), radius);
    object.insert(QLatin1String("threshold"), threshold);
    return object;
}

int ELExportSharpeningParams::fromBytes(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return kErrNotJson;
    return fromJson(document.object());
}

int ELExportSharpeningParams::fromData(CFDataRef data)
{
    if (!data)
        return kErrNotJson;
    return fromBytes(ZNCFDataToByteArray(data));
}

QByteArray ELExportSharpeningParams::toBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

CFDataRef ELExportSharpeningParams::toData() const
{
    return ZNCFDataCreateFromByteArray(toBytes());
}

// --- Presets ---

int ELExportSharpeningParamsStyleFactory::sharpenCategory(ZNNDPresetCategory *&out)
{
    out = nullptr;
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return ZN_LOG_FAILURE(kErrNoService);
    ZNNDPresetCategory *category = nullptr;
    if (const int result = service->getCategoryByUUIDCopy(kCategoryID, category))
        return ZN_LOG_FAILURE(result);
    if (category) {
        out = category;
        return 0;
    }
    category = new ZNNDPresetCategory;
    category->setUUID(kCategoryID);
    category->setName(QStringLiteral("Export Sharpen"));
    category->setType(QStringLiteral("export_sharpen"));
    category->setUsage(kZNNDUsageStyles);
    category->setPluginIDs({QByteArray(kPluginID)});
    if (const int result = service->saveCategory(category, QLatin1String(kSourceName))) {
        category->Release();
        return ZN_LOG_FAILURE(result);
    }
    out = category;
    return 0;
}

int ELExportSharpeningParamsStyleFactory::stylesIterator(ZNNDPresetIterator *&out)
{
    out = nullptr;
    ZNNDPresetCategory *category = nullptr;
    if (const int result = sharpenCategory(category))
        return result;
    const auto categoryHolder = ZNCoreRef<ZNNDPresetCategory>::adopt(category);
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return ZN_LOG_FAILURE(kErrNoService);
    return ZN_LOG_FAILURE(service->presetsByCategoryCopy(category->uuid(), true, out));
}

int ELExportSharpeningParamsStyleFactory::loadAllStyles(ELExportSharpeningParamsList &out)
{
    ZNNDPresetIterator *iterator = nullptr;
    if (const int result = stylesIterator(iterator))
        return result;
    const auto holder = ZNCoreRef<ZNNDPresetIterator>::adopt(iterator);
    ZNNDPresetWrapper *preset = nullptr;
    while (iterator->next(preset)) {
        if (!preset || !preset->hasData())
            return ZN_LOG_FAILURE(kErrNoData);
        auto params = std::make_shared<ELExportSharpeningParams>();
        if (const int result = params->fromData(preset->data()))
            return ZN_LOG_FAILURE(result);
        params->guid = preset->uuid();
        params->name = preset->name();
        out.append(params);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return NaturalStringCaseInsensitiveCompareLessThan(a->name, b->name);
    });
    return 0;
}

int ELExportSharpeningParamsStyleFactory::loadStyle(const QByteArray &id,
                                                    std::shared_ptr<ELExportSharpeningParams> &out)
{
    if (id.isEmpty())
        return ZN_LOG_FAILURE(kErrBadValue);
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return ZN_LOG_FAILURE(kErrNoService);
    ZNNDPresetWrapper *preset = nullptr;
    if (const int result = service->getPresetCopy(id, preset))
        return ZN_LOG_FAILURE(result);
    if (!preset)
        return 0;
    const auto holder = ZNCoreRef<ZNNDPresetWrapper>::adopt(preset);
    if (!preset->hasData())
        return ZN_LOG_FAILURE(kErrNoData);
    auto params = std::make_shared<ELExportSharpeningParams>();
    if (const int result = params->fromData(preset->data()))
        return ZN_LOG_FAILURE(result);
    params->guid = id;
    params->name = preset->name();
    out = params;
    return 0;
}

int ELExportSharpeningParamsStyleFactory::saveStyle(const std::shared_ptr<ELExportSharpeningParams> &params,
                                                    bool factory)
{
    if (!params)
        return ZN_LOG_FAILURE(kErrBadValue);
    ZNNDPresetCategory *category = nullptr;
    if (const int result = sharpenCategory(category))
        return result;
    const auto categoryHolder = ZNCoreRef<ZNNDPresetCategory>::adopt(category);
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return ZN_LOG_FAILURE(kErrNoService);
    const auto preset = ZNCoreRef<ZNNDPresetWrapper>::adopt(new ZNNDPresetWrapper);
    preset->setName(params->name);
    preset->setUsage(kZNNDUsageStyles);
    preset->setUUID(params->guid);
    preset->setPluginID({QByteArray(kPluginID)});
    preset->setCategoryMembership(category->uuid());
    preset->setFactory(factory);
    preset->setData(params->toBytes());
    if (const int result = service->savePreset(preset.get(), ZNNDService::kSaveReplace, QLatin1String(kSourceName)))
        return ZN_LOG_FAILURE(result);
    params->guid = preset->uuid();
    return 0;
}

bool ELExportSharpeningParamsStyleFactory::styleNameExists(const QString &name)
{
    ZNNDPresetIterator *iterator = nullptr;
    if (stylesIterator(iterator) != 0 || !iterator)
        return false;
    const auto holder = ZNCoreRef<ZNNDPresetIterator>::adopt(iterator);
    ZNNDPresetWrapper *preset = nullptr;
    while (iterator->next(preset)) {
        if (preset && preset->name() == name)
            return true;
    }
    return false;
}

namespace {

// The name dialog shared by saving and renaming: true when the user
// accepted a name that no preset has yet.
bool askName(QWidget *parent, const QString &kindWord, const QString &title, const QString &placeholder,
             QString &name)
{
    ZNCoreSaveStyleDialog dialog(parent);
    dialog.setTexts(kindWord, title, placeholder);
    dialog.setNameCheck([](const QString &candidate) {
        return !ELExportSharpeningParamsStyleFactory::styleNameExists(candidate);
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.name();
    return true;
}

} // namespace

int ELExportSharpeningParamsStyleFactory::saveWithDialog(const std::shared_ptr<ELExportSharpeningParams> &params,
                                                         bool factory, bool &saved, QWidget *parent)
{
    saved = false;
    if (!params)
        return ZN_LOG_FAILURE(kErrBadValue);
    QString name;
    if (!askName(parent, tr("Preset"), tr("Save Preset"), QString(), name))
        return 0;
    params->name = name;
    const int result = saveStyle(params, factory);
    saved = result == 0;
    return result;
}

int ELExportSharpeningParamsStyleFactory::renameStyle(const std::shared_ptr<ELExportSharpeningParams> &params,
                                                      bool &renamed, QWidget *parent)
{
    renamed = false;
    if (!params)
        return ZN_LOG_FAILURE(kErrBadValue);
    QString name;
    if (!askName(parent, tr("Style"), tr("Rename Preset"), params->name, name))
        return 0;
    params->name = name;
    // The preset keeps its id, so the store overwrites it under the new name.
    const int result = saveStyle(params, false);
    renamed = result == 0;
    return result;
}

int ELExportSharpeningParamsStyleFactory::deleteWithDialog(QByteArray &deletedId, bool &deleted, QWidget *parent)
{
    deletedId.clear();
    deleted = false;
    ZNNDPresetIterator *iterator = nullptr;
    const int listed = stylesIterator(iterator);
    const auto holder = ZNCoreRef<ZNNDPresetIterator>::adopt(iterator);
    ZNCoreDeleteStyleDialog dialog(parent, iterator, tr("Preset"), true);
    if (dialog.exec() != QDialog::Accepted)
        return listed;
    deletedId = dialog.selectedStyle();
    const int result = deleteStyle(deletedId);
    deleted = result == 0;
    return result;
}

int ELExportSharpeningParamsStyleFactory::deleteStyle(const QByteArray &id)
{
    if (id.isEmpty())
        return ZN_LOG_FAILURE(kErrBadValue);
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return ZN_LOG_FAILURE(kErrNoService);
    return ZN_LOG_FAILURE(service->deletePreset(id, 0, QLatin1String(kSourceName)));
}

QString ELExportSharpeningParamsStyleFactory::updateCommandText()
{
    return tr("Update Preset With Current Settings");
}

QString ELExportSharpeningParamsStyleFactory::renameCommandText()
{
    return tr("Rename Preset...");
}

QString ELExportSharpeningParamsStyleFactory::saveNewCommandText()
{
    return tr("Save New Preset...");
}

QString ELExportSharpeningParamsStyleFactory::deleteCommandText()
{
    return tr("Delete Preset...");
}

int ELExportSharpeningParamsStyleFactory::fillComboBox(QComboBox *combo, bool withCommands)
{
    if (!combo)
        return ZN_LOG_FAILURE(kErrBadValue);
    ELExportSharpeningParamsList presets;
    if (const int result = loadAllStyles(presets))
        return ZN_LOG_FAILURE(result);
    combo->clear();
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    for (const auto &preset : presets) {
        combo->addItem(preset->name, QString::fromUtf8(preset->guid));
        if (model)
            model->item(combo->count() - 1)->setCheckable(true);
    }
    if (withCommands) {
        combo->insertSeparator(combo->count());
        const bool havePresets = !presets.isEmpty();
        const QList<QPair<QString, bool>> commands = {
            {updateCommandText(), havePresets},
            {renameCommandText(), havePresets},
            {saveNewCommandText(), true},
            {deleteCommandText(), havePresets},
        };
        for (const auto &[text, enabled] : commands) {
            combo->addItem(text, QVariant());
            if (model)
                model->item(combo->count() - 1)->setEnabled(enabled);
        }
    }
    return 0;
}
