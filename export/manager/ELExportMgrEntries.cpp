// The export manager's entries: the dialog road, the preset road, export
// to files for another application, and the common run.

#include "export/manager/ELExportContextInfo.h"
#include "export/manager/ELExportJobData.h"
#include "export/manager/ELExportMgr.h"

#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"

namespace {

int logged(int code, int line)
{
    if (code != 0 && code != 1007)
        ZNLogEvent(code, ELExportMgr::kLogSource, line);
    return code;
}

QString feature(CFStringRef key)
{
    return ZNCFStringToQString(key);
}

constexpr int kSyncPreviewKeyKind = 2;

} // namespace

namespace {

// The user's go-ahead when any photo is sync-preview data.
bool syncPreviewAccepted(const ELExportMgr::Environment &e, const QList<ZNExploreKey> &keys)
{
    for (const ZNExploreKey &key : keys) {
        if (key.kind == kSyncPreviewKeyKind)
            return e.confirmUseSyncPreviewData();
    }
    return true;
}

} // namespace

bool ELExportMgr::showExportDialog(const _ELExportContextInfo &context, PresetList &out, int dialogFlag,
                                   bool allowResize, QWidget *parent)
{
    const Environment e = environment();
    e.trackFeature(feature(kZNAnalyticsOpenExportDialog));
    out.clear();
    return e.runDialog(context, dialogFlag, allowResize, parent, out) && !out.isEmpty();
}

int ELExportMgr::exportItems(const QList<PhotoPtr> &items, void *, QWidget *parent, int dialogFlag, bool allowResize)
{
    if (items.isEmpty())
        return logged(1005, __LINE__);
    const Environment e = environment();
    QList<ZNExploreKey> keys;
    for (const PhotoPtr &item : items) {
        if (item)
            keys.append(item->key);
    }
    if (!syncPreviewAccepted(e, keys))
        return 0;
    _ELExportContextInfo context;
    context.photoList = ELExportPhotoList::fromPhotos(items);
    context.photoCount = context.photoList->count();
    context.enabledPresetIds = e.enabledPresetIds();
    context.lastPresetId = e.lastPresetId();

    PresetList chosen;
    if (!showExportDialog(context, chosen, dialogFlag, allowResize, parent))
        return 1007;
    auto job = std::make_shared<ELExportJobData>();
    job->addPresets(chosen);
    job->setPhotoList(context.photoList);
    return runExport(job);
}

int ELExportMgr::exportWithDialog(const ZNExploreKey &currentKey, const QList<ZNPhotoLocation *> &locations,
                                  QWidget *parent, int dialogFlag)
{
    const Environment e = environment();
    QList<ZNExploreKey> keys;
    for (ZNPhotoLocation *location : locations) {
        if (location)
            keys.append(location->exploreKey());
    }
    if (!syncPreviewAccepted(e, keys))
        return 0;
    _ELExportContextInfo context;
    if (const int code = createExportContext(locations, true, true, context))
        return logged(code, __LINE__);
    context.photoList->setCurrentPhoto(currentKey);

    PresetList chosen;
    if (!showExportDialog(context, chosen, dialogFlag, true, parent))
        return 1007;
    auto job = std::make_shared<ELExportJobData>();
    job->addPresets(chosen);
    job->setPhotoList(context.photoList);
    return runExport(job);
}

namespace {

// Loads the presets of the ids, in order, each with the caller's async.
int loadJobPresets(ELExportMgr *manager, const QList<QByteArray> &ids, bool async, ELExportMgr::PresetList &out)
{
    for (const QByteArray &id : ids) {
        ELExportMgr::PresetPtr preset;
        if (const int code = manager->loadPreset(id, preset))
            return code;
        if (!preset)
            return logged(1016, __LINE__);
        preset->async = async;
        out.append(preset);
    }
    return 0;
}

} // namespace

// The preset road; a failed preflight (already explained to the user)
// opens the dialog on the same photos, with the presets of the call
// enabled, and only what is chosen there runs.
static int runPresetJob(ELExportMgr *manager, _ELExportContextInfo &context, const ELExportMgr::PresetList &loaded,
                        int dialogFlag, QWidget *parent)
{
    auto job = std::make_shared<ELExportJobData>();
    job->presets = loaded;
    job->setPhotoList(context.photoList);
    const int code = manager->runExport(job);
    if (code != 1115)
        return code;
    if (ELExportMgr::exportRunMode() > 0)
        ZNLogUTF8("Export: Preflight failed. Going to show the export dailog.\n");
    context.enabledPresetIds.clear();
    for (const ELExportMgr::PresetPtr &preset : loaded)
        context.enabledPresetIds.append(preset->guid);
    if (loaded.size() == 1)
        context.lastPresetId = loaded.first()->guid;
    ELExportMgr::PresetList chosen;
    if (!manager->showExportDialog(context, chosen, dialogFlag, true, parent))
        return 1007;
    job->presets.clear();
    job->addPresets(chosen);
    return manager->runExport(job);
}

int ELExportMgr::exportWithPresets(const ZNExploreKey &, const QList<ZNPhotoLocation *> &locations,
                                   IELExportDocumentSource *documentSource, const QList<QByteArray> &presetIds,
                                   bool async, int dialogFlag, QWidget *parent)
{
    if (locations.isEmpty() || presetIds.isEmpty())
        return logged(1005, __LINE__);
    PresetList loaded;
    if (const int code = loadJobPresets(this, presetIds, async, loaded))
        return code;
    _ELExportContextInfo context;
    if (const int code = createExportContext(locations, true, true, context))
        return logged(code, __LINE__);

    if (documentSource) {
        // The module's live document, saved or not, stands for its photo.
        ZNExploreKey current;
        logged(documentSource->currentExploreKey(current), __LINE__);
        for (const PhotoPtr &photo : std::as_const(context.photoList->photos)) {
            if (!(photo->key == current))
                continue;
            QByteArray pluginId;
            ZNDocRef doc = nullptr;
            CFDataRef settings = nullptr;
            const int code = documentSource->currentDocument(pluginId, doc, settings);
            if (code == 0 || code == 1007 || code == 1025) {
                if (doc)
                    photo->setDoc(doc);
                if (settings)
                    photo->setPluginSettings(pluginId, settings);
            } else {
                logged(code, __LINE__);
            }
            if (doc)
                ZNDocRelease(doc);
            if (settings)
                CFRelease(settings);
            break;
        }
    }
    return logged(runPresetJob(this, context, loaded, dialogFlag, parent), __LINE__);
}

int ELExportMgr::exportDocumentsWithPresets(const QList<PhotoPtr> &items, const QList<QByteArray> &presetIds,
                                            bool async, int dialogFlag, QWidget *parent)
{
    if (items.isEmpty() || presetIds.isEmpty())
        return logged(1005, __LINE__);
    PresetList loaded;
    if (const int code = loadJobPresets(this, presetIds, async, loaded))
        return code;
    _ELExportContextInfo context;
    context.photoList = ELExportPhotoList::fromPhotos(items);
    context.photoCount = context.photoList->count();
    return logged(runPresetJob(this, context, loaded, dialogFlag, parent), __LINE__);
}

int ELExportMgr::exportToFiles(const QList<ZNPhotoLocation *> &locations, const PresetPtr &preset, QWidget *,
                               QList<ZNQtPath> &outPaths)
{
    outPaths.clear();
    if (locations.isEmpty())
        return logged(1005, __LINE__);
    if (!preset)
        return logged(1026, __LINE__);
    PresetPtr only = preset->clone(false);
    only->async = false;
    _ELExportContextInfo context;
    if (const int code = createExportContext(locations, true, true, context))
        return logged(code, __LINE__);
    auto job = std::make_shared<ELExportJobData>();
    job->presets.append(only);
    job->setPhotoList(context.photoList);
    if (const int code = askDestination(job))
        return code;
    if (const int code = preflight(job))
        return code;
    confirmScripts(job);
    return runForeground(job, &outPaths);
}

int ELExportMgr::runExport(const std::shared_ptr<ELExportJobData> &job)
{
    if (!job)
        return logged(1005, __LINE__);
    if (!job->photoList)
        return logged(1026, __LINE__);
    if (job->photoList->count() == 0 || job->presets.isEmpty())
        return logged(1005, __LINE__);
    if (const int code = askDestination(job))
        return code;
    if (const int code = preflight(job))
        return code;
    confirmScripts(job);
    const Environment e = environment();
    int code = 0;
    if (job->hasAsyncPreset()) {
        // The two keys are recorded crossed over, as the reports expect.
        e.trackFeature(feature(kZNAnalyticsRunExportForeground));
        code = runBackground(job);
    } else {
        e.trackFeature(feature(kZNAnalyticsRunExportBackground));
        code = runForeground(job);
    }
    return logged(code, __LINE__);
}

void ELExportMgr::confirmScripts(const std::shared_ptr<ELExportJobData> &job)
{
    if (!job)
        return;
    const Environment e = environment();
    QHash<QString, bool> answers;
    for (const PresetPtr &preset : std::as_const(job->presets)) {
        if (!preset)
            continue;
        for (const auto &action : std::as_const(preset->finishActions)) {
            if (!action || action->type != ELExportAction::kRunScript || action->data1.isEmpty())
                continue;
            const QString command = action->data1;
            if (answers.contains(command))
                continue;
            int decision = e.scriptDecision(command);
            if (decision == -1) {
                decision = e.askScript(e.mainWindow(), preset->name, command) ? 1 : 0;
                e.setScriptDecision(command, decision == 1);
            }
            answers.insert(command, decision == 1);
        }
    }
    // The saving threads read these answers, not the settings store.
    QMutexLocker locker(&mEnvironmentLock);
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        mApprovedScripts.insert(it.key(), it.value());
}

bool ELExportMgr::scriptApproved(const QString &command) const
{
    QMutexLocker locker(&mEnvironmentLock);
    return mApprovedScripts.value(command, false);
}
