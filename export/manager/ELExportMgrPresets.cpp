// The export manager's environment and its preset store.

#include "export/manager/ELExportMgr.h"

#include "export/dialog/ELExportDlg2.h"
#include "export/manager/ELExportContextInfo.h"
#include "export/outside/ELExportSettingsService.h"
#include "export/params/ELExportParams2.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStorageInfo>
#include <QtWidgets/QFileDialog>

#include <unistd.h>

namespace {

constexpr char kPluginID[] = "export.styles";
constexpr char kCategoryKey[] = "export_style";
// A preset id that older versions stored and that is never offered.
constexpr char kRetiredPresetId[] = "ded17f5e-0894-497a-aa83-8b04491124cf";

QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

int logged(int code, int line)
{
    if (code != 0 && code != 1007)
        ZNLogEvent(code, ELExportMgr::kLogSource, line);
    return code;
}

template <typename T>
void take(T &target, const T &source)
{
    if (source)
        target = source;
}

} // namespace

void ELExportMgr::setEnvironment(const Environment &e)
{
    QMutexLocker locker(&mEnvironmentLock);
    Environment &m = mEnvironment;
    take(m.enabledPresetIds, e.enabledPresetIds);
    take(m.setEnabledPresetIds, e.setEnabledPresetIds);
    take(m.lastPresetId, e.lastPresetId);
    take(m.setLastPresetId, e.setLastPresetId);
    take(m.exportInBackground, e.exportInBackground);
    take(m.docEditOptions, e.docEditOptions);
    take(m.isStoreEdition, e.isStoreEdition);
    take(m.isSuiteResizeOrKeywordProduct, e.isSuiteResizeOrKeywordProduct);
    take(m.appTitle, e.appTitle);
    take(m.userAppDataFolder, e.userAppDataFolder);
    take(m.trackFeature, e.trackFeature);
    take(m.confirmUseSyncPreviewData, e.confirmUseSyncPreviewData);
    take(m.mainWindow, e.mainWindow);
    take(m.runDialog, e.runDialog);
    take(m.chooseFolder, e.chooseFolder);
    take(m.warn, e.warn);
    take(m.freeBytes, e.freeBytes);
    take(m.isWritable, e.isWritable);
    take(m.scriptDecision, e.scriptDecision);
    take(m.setScriptDecision, e.setScriptDecision);
    take(m.askScript, e.askScript);
}

void ELExportMgr::resetEnvironmentForTesting()
{
    QMutexLocker locker(&mEnvironmentLock);
    mEnvironment = Environment();
    mEnabledIds.clear();
    mLastId.clear();
    mScriptDecisions.clear();
    mApprovedScripts.clear();
}

ELExportMgr::Environment ELExportMgr::environment() const
{
    Environment e;
    {
        QMutexLocker locker(&mEnvironmentLock);
        e = mEnvironment;
    }
    auto *self = const_cast<ELExportMgr *>(this);
    if (!e.enabledPresetIds)
        e.enabledPresetIds = [self] {
            QMutexLocker locker(&self->mEnvironmentLock);
            return self->mEnabledIds;
        };
    if (!e.setEnabledPresetIds)
        e.setEnabledPresetIds = [self](const QList<QByteArray> &ids) {
            QMutexLocker locker(&self->mEnvironmentLock);
            self->mEnabledIds = ids;
        };
    if (!e.lastPresetId)
        e.lastPresetId = [self] {
            QMutexLocker locker(&self->mEnvironmentLock);
            return self->mLastId;
        };
    if (!e.setLastPresetId)
        e.setLastPresetId = [self](const QByteArray &id) {
            QMutexLocker locker(&self->mEnvironmentLock);
            self->mLastId = id;
        };
    if (!e.exportInBackground)
        e.exportInBackground = [] { return true; };
    if (!e.docEditOptions)
        e.docEditOptions = [](int &fileType, QString &profile) {
            fileType = ELExportParams2::kFileTypePSD;
            profile.clear();
        };
    if (!e.isStoreEdition)
        e.isStoreEdition = [] { return false; };
    if (!e.isSuiteResizeOrKeywordProduct)
        e.isSuiteResizeOrKeywordProduct = [] { return true; };
    if (!e.appTitle)
        e.appTitle = [] { return QCoreApplication::applicationName(); };
    if (!e.userAppDataFolder)
        e.userAppDataFolder = [] { return ZNQtPath(); };
    if (!e.trackFeature)
        e.trackFeature = [](const QString &) {};
    if (!e.confirmUseSyncPreviewData)
        e.confirmUseSyncPreviewData = [] { return true; };
    if (!e.mainWindow)
        e.mainWindow = [] { return ZNWidgetsActiveMainWindow(); };
    if (!e.runDialog)
        e.runDialog = [](const _ELExportContextInfo &context, int dialogFlag, bool allowResize, QWidget *parent,
                         PresetList &out) {
            ELExportDlg2 dialog(context, parent);
            return dialog.run(dialogFlag, allowResize, out);
        };
    if (!e.chooseFolder)
        e.chooseFolder = [](QWidget *parent, const QString &caption) {
            const QString folder = QFileDialog::getExistingDirectory(parent, caption, QString(),
                                                                     QFileDialog::ShowDirsOnly);
            return folder.isEmpty() ? ZNQtPath() : ZNQtPath(folder, true);
        };
    if (!e.warn)
        e.warn = [](QWidget *parent, const QString &title, const QString &text) {
            VemoMessageBox::warning(parent, title, text, VemoMessageBox::Ok);
        };
    if (!e.freeBytes)
        e.freeBytes = [](const QString &volume) -> qint64 {
            const QStorageInfo info(volume);
            return info.isValid() ? info.bytesFree() : -1;
        };
    if (!e.isWritable)
        // The process's own right to create files there, as the system
        // decides it (not the permission bits alone).
        e.isWritable = [](const ZNQtPath &folder) {
            return !folder.isEmpty() && ::access(QFile::encodeName(folder.path()).constData(), W_OK) == 0;
        };
    if (!e.scriptDecision)
        e.scriptDecision = [self](const QString &command) {
            QMutexLocker locker(&self->mEnvironmentLock);
            const auto found = self->mScriptDecisions.constFind(command);
            return found == self->mScriptDecisions.cend() ? -1 : int(found.value());
        };
    if (!e.setScriptDecision)
        e.setScriptDecision = [self](const QString &command, bool approved) {
            QMutexLocker locker(&self->mEnvironmentLock);
            self->mScriptDecisions.insert(command, approved);
        };
    if (!e.askScript)
        e.askScript = [](QWidget *parent, const QString &presetName, const QString &command) {
            const QString text =
                tr("The export preset \"%1\" runs this command after every exported photo:\n\n%2\n\n"
                   "Allow it to run?")
                    .arg(presetName, command);
            return VemoMessageBox::question(parent, tr("Run Export Script?"), text,
                                            VemoMessageBox::Yes | VemoMessageBox::No, VemoMessageBox::No)
                   == VemoMessageBox::Yes;
        };
    return e;
}

int ELExportMgr::presetCategory(ZNNDPresetCategory *&out)
{
    out = nullptr;
    QMutexLocker locker(&mPresetLock);
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return logged(1003, __LINE__);
    ZNNDPresetCategory *category = nullptr;
    if (const int code = service->getCategoryCopy(kZNNDUsageStyles, kCategoryKey, kPluginID, category))
        return logged(code, __LINE__);
    if (category) {
        out = category;
        return 0;
    }
    category = new ZNNDPresetCategory;
    category->setUsage(kZNNDUsageStyles);
    category->setName(QStringLiteral("Export"));
    category->setKey(kCategoryKey);
    category->setPluginIDs({QByteArray(kPluginID)});
    if (const int code = service->saveCategory(category, QString())) {
        category->Release();
        return logged(code, __LINE__);
    }
    out = category;
    return 0;
}

int ELExportMgr::loadPreset(const QByteArray &id, PresetPtr &out)
{
    out.reset();
    if (id.isEmpty())
        return logged(1005, __LINE__);
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return logged(1003, __LINE__);
    ZNNDPresetWrapper *preset = nullptr;
    if (const int code = service->getPresetCopy(id, preset))
        return logged(code, __LINE__);
    if (!preset)
        return 0;
    const auto holder = ZNCoreRef<ZNNDPresetWrapper>::adopt(preset);
    auto record = std::make_shared<ELExportParams2>();
    if (const int code = record->fromBytes(preset->hasData() ? preset->dataBytes() : QByteArray()))
        return logged(code, __LINE__);
    record->guid = id;
    out = record;
    return 0;
}

int ELExportMgr::loadExportPresets(PresetList &out)
{
    ZNNDPresetCategory *category = nullptr;
    if (const int code = presetCategory(category))
        return code;
    const auto categoryHolder = ZNCoreRef<ZNNDPresetCategory>::adopt(category);
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return logged(1003, __LINE__);
    ZNNDPresetIterator *iterator = nullptr;
    if (const int code = service->presetsByCategoryCopy(category->uuid(), false, iterator))
        return logged(code, __LINE__);
    const auto holder = ZNCoreRef<ZNNDPresetIterator>::adopt(iterator);
    int result = 0;
    ZNNDPresetWrapper *preset = nullptr;
    while (iterator && iterator->next(preset)) {
        if (!preset || preset->name().isEmpty())
            continue;
        auto record = std::make_shared<ELExportParams2>();
        result = record->fromBytes(preset->hasData() ? preset->dataBytes() : QByteArray());
        if (result != 0) {
            // One damaged body must not hide the others.
            logged(result, __LINE__);
            continue;
        }
        record->guid = preset->uuid();
        record->name = preset->name();
        out.append(record);
    }
    return result;
}

int ELExportMgr::saveExportPreset(const PresetPtr &record, QByteArray &outId)
{
    if (!record)
        return logged(1005, __LINE__);
    ZNNDPresetCategory *category = nullptr;
    if (const int code = presetCategory(category))
        return code;
    const auto categoryHolder = ZNCoreRef<ZNNDPresetCategory>::adopt(category);
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return logged(1003, __LINE__);
    const auto preset = ZNCoreRef<ZNNDPresetWrapper>::adopt(new ZNNDPresetWrapper);
    preset->setUsage(kZNNDUsageStyles);
    preset->setFactory(false);
    preset->setName(record->name);
    preset->setVisibleToUser(true);
    preset->setPluginID({QByteArray(kPluginID)});
    if (!record->guid.isEmpty())
        preset->setUUID(record->guid);
    preset->setData(record->toBytes());
    preset->setCategoryMembership(category->uuid());
    if (const int code = service->savePreset(preset.get(), ZNNDService::kSaveReplace,
                                             QStringLiteral("ELExportMgr::saveExportPreset")))
        return logged(code, __LINE__);
    outId = preset->uuid();
    record->guid = outId;
    return 0;
}

int ELExportMgr::deletePreset(const QByteArray &id)
{
    const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
    if (!service)
        return logged(1003, __LINE__);
    return logged(service->deletePreset(id, ZNNDService::kSaveReplace, QStringLiteral("ELExportMgr::deletePreset")),
                  __LINE__);
}

QByteArray ELExportMgr::defaultPresetId(const QString &databaseGuid)
{
    return QStringLiteral("Export.Default.%1").arg(databaseGuid).toUtf8();
}

ELExportMgr::PresetPtr ELExportMgr::defaultPreset()
{
    ZNExploreService *explore = ZNExploreService::sharedInstance();
    if (!explore)
        return nullptr;
    const QByteArray id = defaultPresetId(explore->getDatabaseGuid());
    PresetPtr record;
    loadPreset(id, record);   // logged there; new defaults take its place
    if (!record) {
        record = std::make_shared<ELExportParams2>();
        record->guid = id;
        int fileType = record->fileType;
        QString profile;
        environment().docEditOptions(fileType, profile);
        record->colorProfile = profile;
        record->fileType = fileType;
    }
    record->isDefault = true;
    return record;
}

bool ELExportMgr::isPresetOffered(const PresetPtr &preset) const
{
    if (!preset)
        return false;
    if (preset->dest == ELExportParams2::kDestDesktop && environment().isStoreEdition())
        return false;
    return QString::fromUtf8(preset->guid).toLower() != QLatin1String(kRetiredPresetId);
}

bool ELExportMgr::exportWithPreviousPresets(QList<QByteArray> &ids, bool &inBackground) const
{
    const Environment e = environment();
    ids = e.enabledPresetIds();
    const QByteArray last = e.lastPresetId();
    if (!last.isEmpty() && !ids.contains(last))
        ids.append(last);
    inBackground = e.isSuiteResizeOrKeywordProduct() && e.exportInBackground();
    return !ids.isEmpty();
}

void ELExportMgr::batchFolder(ZNQtPath &out) const
{
    out = environment().userAppDataFolder().appended(QStringLiteral("Batch"), true);
}
