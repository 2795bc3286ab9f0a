#include "edit/documents/PCDocMgr.h"

#include "edit/documents/PCDocItem.h"
#include "edit/loading/ELStackDocBuilder.h"
#include "edit/loading/PCDocLoadJob.h"
#include "edit/module/PCDebugOptions.h"
#include "files/emitter/ELEmitter.h"
#include "platform/core/ZNCoreRef.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNUtils.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgrJobParams.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoButton.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"

#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtGui/QScreen>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <mutex>

namespace {

constexpr int kErrNoService = 1063;
constexpr int kErrMissing = 1026;
constexpr int kErrAlreadyOpen = 1006;
constexpr int kErrWrongKind = 1005;
constexpr int kErrNotMade = 1003;
constexpr int kErrCancelled = 1007;
constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCDocMgr.qt";
// Catalog read without metadata: the name is all the job's title needs.
constexpr int kReadNameOnly = 64;
constexpr int kKindSyncPreview = 2;
constexpr int kJobPriority = 100;

int logFailure(int code, int line)
{
    return ZNLogFailure(code, kLogSource, line);
}

// The largest size the view may take: its screen's, else its own.
QSize maxViewSize(ZNCoreViewController *controller)
{
    ZNCoreView *view = controller ? controller->view() : nullptr;
    if (!view)
        return QSize();
    if (QScreen *screen = view->screen())
        return screen->size() * screen->devicePixelRatio();
    return view->size();
}

} // namespace

// What a job's completion needs to reach the manager safely: the lock, and
// the manager for as long as it exists. Completions hold it, so that a
// manager destroyed before its jobs end is simply gone for them.
struct PCDocMgr::Shared {
    mutable std::recursive_mutex mutex;
    PCDocMgr *owner = nullptr;
};

PCDocMgr::PCDocMgr(QObject *parent)
    : QObject(parent)
    , mShared(std::make_shared<Shared>())
{
    static const int registered = qRegisterMetaType<PCDocMsg>("PCDocMsg");
    Q_UNUSED(registered);
    mShared->owner = this;
}

PCDocMgr::~PCDocMgr()
{
    shutdown();
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    mShared->owner = nullptr;
}

int PCDocMgr::initialize(TYLHost *host)
{
    // Made here, on the GUI thread, before any completion emits on it.
    ELEmitter::sharedInstance();
    ZNNDService *settings = ZNNDService::sharedInstanceAddRef();
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    mPreviews = ZNPreviewSvc::instance();
    if (mSettings)
        mSettings->Release();
    mSettings = settings;
    mHost = host;
    mTaskMgr = host ? host->backgroundTaskMgr() : nullptr;
    if (mTaskMgr) {
        mClientId = mTaskMgr->makeClientID();
        // The editor loads one document at a time.
        ZNBackgroundTaskMgrClientConfig config;
        config.maxRunningJobs = 1;
        mTaskMgr->setClientConfig(mClientId, config);
    }
    mActive = true;
    return 0;
}

int PCDocMgr::shutdown()
{
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    mPreviews = nullptr;
    if (mSettings) {
        mSettings->Release();
        mSettings = nullptr;
    }
    // Only asks: waiting here for a job whose completion waits for this
    // lock would never end.
    cancelLoadsLocked();
    releaseItemsLocked();
    mHost = nullptr;
    mTaskMgr = nullptr;
    mActive = false;
    ++mGeneration;
    return 0;
}

bool PCDocMgr::isInitialized() const
{
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    return mActive;
}

QWidget *PCDocMgr::parentWidget() const
{
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    return mHost ? mHost->mainWindow() : nullptr;
}

// ---------------------------------------------------------------------------
// The table

PCDocItem *PCDocMgr::itemForKey(const ZNExploreKey &key) const
{
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    const auto found = mItems.find(key);
    if (found == mItems.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

void PCDocMgr::releaseItemsLocked()
{
    for (auto &entry : mItems)
        entry.second->Release();
    mItems.clear();
}

void PCDocMgr::closeAll()
{
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    releaseItemsLocked();
}

void PCDocMgr::cancelLoadsLocked()
{
    if (!mTaskMgr)
        return;
    for (const auto &entry : mItems) {
        if (entry.second->jobId() != -1)
            mTaskMgr->cancelJob(entry.second->jobId());
    }
}

void PCDocMgr::cancelLoads()
{
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    cancelLoadsLocked();
}

bool PCDocMgr::isLoading(const ZNExploreKey &key) const
{
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    for (const auto &entry : mItems) {
        if (entry.first.compare(key) && entry.second->jobId() != -1)
            return true;
    }
    return false;
}

bool PCDocMgr::hasCatalogGuid(const ZNExploreKey &key) const
{
    ZNCoreRef<ZNExploreService> explore = ZNCoreRef<ZNExploreService>::adopt(ZNExploreService::sharedInstanceAddRef());
    if (!explore)
        return false;
    QString guid;
    return explore->guidForKey(key, guid) == 0 && !guid.isEmpty();
}

void PCDocMgr::documentSaved(const ZNExploreKey &key)
{
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    const auto found = mItems.find(key);
    if (found != mItems.end())
        found->second->documentSaved();
}

QList<ZNExploreKey> PCDocMgr::keys() const
{
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    QList<ZNExploreKey> keys;
    for (const auto &entry : mItems)
        keys.append(entry.first);
    return keys;
}

// ---------------------------------------------------------------------------
// Opening

int PCDocMgr::openDoc(ZNPhotoLocation *location, PCDocItem **outItem)
{
    if (outItem)
        *outItem = nullptr;
    ZNCoreRef<ZNExploreService> explore = ZNCoreRef<ZNExploreService>::adopt(ZNExploreService::sharedInstanceAddRef());
    if (!explore)
        return kErrNoService;
    if (!location)
        return logFailure(kErrMissing, __LINE__);
    {
        std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
        if (mItems.count(location->exploreKey()))
            return logFailure(kErrAlreadyOpen, __LINE__);
    }

    // The item is the caller's alone until it enters the table, so the
    // questions below run without the lock: a load that ends meanwhile on
    // another thread completes instead of waiting for the user.
    ZNCoreRef<PCDocItem> item = ZNCoreRef<PCDocItem>::adopt(createItem());
    if (const int result = item->init(explore.get(), location))
        return result;

    if (item->hasBackup()) {
        const QMessageBox::StandardButton answer = VemoMessageBox::question(
            parentWidget(), QStringLiteral("Use Backup?"),
            QStringLiteral("A backup editing session of this photo was found.  Do you want to use the backup?"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer == QMessageBox::Cancel)
            item->discardBackup();
        else
            item->useBackup();
    }

    ZNPreviewSvc *previews = nullptr;
    QColor background;
    {
        std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
        previews = mPreviews;
        background = mHost ? mHost->previewBackgroundColor() : QColor();
    }
    if (const int result = item->loadPreviewImage(previews, background))
        return result;
    if (const int result = applyPhotoSettings(item.get()))
        return result;

    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    // A nested event loop of the questions may have opened it meanwhile.
    if (mItems.count(item->key()))
        return logFailure(kErrAlreadyOpen, __LINE__);
    mItems.emplace(item->key(), item.copy());
    if (outItem)
        *outItem = item.copy();
    return 0;
}

// ---------------------------------------------------------------------------
// Stored settings

int PCDocMgr::applyPhotoSettings(PCDocItem *item)
{
    if (!item)
        return logFailure(kErrMissing, __LINE__);
    // A layered file may have any number of layers; every other photo has
    // one.
    const int expected = item->path().isZNPhoto() || item->path().isPhotoshop() ? -1 : 1;
    ZNCoreRef<ZNExploreService> explore = ZNCoreRef<ZNExploreService>::adopt(ZNExploreService::sharedInstanceAddRef());
    if (!explore)
        return kErrNoService;

    if (item->hasBackup()) {
        CFDataRef data = item->backupData();
        if (!PCDocItem::settingsMatch(data, expected)) {
            item->setSettingsProblem(true);
            data = nullptr;
        }
        item->setSettingsData(data);
        return 0;
    }

    QString guid;
    if (const int result = explore->guidForKey(item->key(), guid))
        return logFailure(result, __LINE__);

    ZNCoreRef<ZNNDService> settings;
    {
        std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
        settings = ZNCoreRef<ZNNDService>(mSettings);
    }
    if (!settings)
        settings = ZNCoreRef<ZNNDService>::adopt(ZNNDService::sharedInstanceAddRef());
    if (!settings)
        return kErrNoService;

    bool newer = false;
    if (settings->getNewerTypeExistsForPhoto(guid, newer) == 0)
        item->setNewerEdits(newer);
    if (pcDebugOptions().choosePhotoSettingsPresetType)
        choosePhotoSettings(item, guid);

    ZNNDPresetWrapper *found = nullptr;
    if (const int result = settings->getSettingForPhotoCopy2(guid, QByteArray::fromStdString(item->settingsType()),
                                                             found, true, true))
        return logFailure(result, __LINE__);
    ZNCoreRef<ZNNDPresetWrapper> stored = ZNCoreRef<ZNNDPresetWrapper>::adopt(found);
    if (!stored)
        return 0;
    if (stored->isLoadable() && PCDocItem::settingsMatch(stored->data(), expected)) {
        item->setSettingsData(stored->data());
    } else {
        item->setSettingsProblem(true);
        item->setSettingsData(nullptr);
    }
    return 0;
}

QString PCDocMgr::settingsTypeDisplayName(const std::string &type)
{
    // The host configuration names no kinds of this edition's settings, so
    // a kind shows as itself.
    return QString::fromStdString(type);
}

int PCDocMgr::execSettingsDialog(QDialog &dialog)
{
    return dialog.exec();
}

int PCDocMgr::choosePhotoSettings(PCDocItem *item, const QString &guid)
{
    if (!item)
        return 0;
    ZNCoreRef<ZNNDService> settings = ZNCoreRef<ZNNDService>::adopt(ZNNDService::sharedInstanceAddRef());
    if (!settings)
        return 0;
    QStringList kinds;
    if (const int result = settings->getSettingTypesForPhoto(guid, kinds)) {
        logFailure(result, __LINE__);
        return 0;
    }
    if (kinds.isEmpty())
        return 0;

    QDialog dialog(parentWidget(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    dialog.setWindowTitle(QStringLiteral("Choose Photo Settings"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Photo settings preset type:"), &dialog));
    auto *combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("mSettingsTypeCombo"));
    layout->addWidget(combo);

    const std::string current = item->settingsType();
    combo->addItem(QStringLiteral("Default (%1)").arg(settingsTypeDisplayName(current)),
                   QString::fromStdString(current));
    QSet<QString> offered{QString::fromStdString(current)};
    // The default kind is the service's current key: it is the default
    // entry already.
    if (current.empty())
        offered.insert(QString::fromUtf8(settings->currentSettingsKey()));
    for (const QString &kind : kinds) {
        if (offered.contains(kind))
            continue;
        ZNNDPresetWrapper *found = nullptr;
        if (settings->getSettingForPhotoCopy(guid, kind.toUtf8(), found) != 0 || !found)
            continue;
        found->Release();
        combo->addItem(settingsTypeDisplayName(kind.toStdString()), kind);
        offered.insert(kind);
    }
    if (combo->count() <= 1)
        return 0;

    auto *buttons = new QHBoxLayout;
    auto *exportButton = new VemoButton(QStringLiteral("Export"), &dialog);
    auto *okButton = new VemoButton(QStringLiteral("OK"), &dialog);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    layout->addLayout(buttons);
    const QString fileName = item->path().filename();
    connect(exportButton, &QPushButton::clicked, &dialog, [this, &dialog, combo, guid, fileName] {
        // A failed export is logged and the dialog stays open.
        logFailure(exportPhotoSettingsXml(&dialog, guid, fileName, combo->currentData().toString().toStdString()),
                   __LINE__);
    });
    connect(okButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    execSettingsDialog(dialog);
    item->setSettingsType(combo->currentData().toString().toStdString());
    return 0;
}

QString PCDocMgr::exportFileName(const QString &fileName, const QString &guid, const QString &type)
{
    auto clean = [](QString text) {
        for (const QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
            text.replace(c, u'-');
        return text;
    };
    return QStringLiteral("%1 - %2 - %3.xml").arg(clean(fileName), guid, clean(type));
}

QString PCDocMgr::chooseExportPath(QWidget *parent, const QString &proposedName)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Export Photo Settings XML"), proposedName,
                                        QStringLiteral("XML (*.xml)"));
}

int PCDocMgr::exportPhotoSettingsXml(QWidget *parent, const QString &guid, const QString &fileName,
                                     const std::string &type)
{
    ZNCoreRef<ZNNDService> settings = ZNCoreRef<ZNNDService>::adopt(ZNNDService::sharedInstanceAddRef());
    if (!settings)
        return kErrNoService;
    ZNNDPresetWrapper *found = nullptr;
    if (const int result = settings->getSettingForPhotoCopy2(guid, QByteArray::fromStdString(type), found, true, true))
        return logFailure(result, __LINE__);
    ZNCoreRef<ZNNDPresetWrapper> stored = ZNCoreRef<ZNNDPresetWrapper>::adopt(found);
    if (!stored || !stored->data())
        return logFailure(kErrWrongKind, __LINE__);

    // The archive is a property list: the dictionary it holds is written
    // out again as XML.
    CFPropertyListRef info =
        CFPropertyListCreateWithData(kCFAllocatorDefault, stored->data(), kCFPropertyListImmutable, nullptr, nullptr);
    if (!info || CFGetTypeID(info) != CFDictionaryGetTypeID()) {
        if (info)
            CFRelease(info);
        return logFailure(kErrWrongKind, __LINE__);
    }
    CFDataRef xml = ZNUtilsCreateXMLData(info);
    CFRelease(info);
    if (!xml)
        return logFailure(kErrNotMade, __LINE__);
    const QByteArray bytes = ZNCFDataToByteArray(xml);
    CFRelease(xml);

    const QString target = chooseExportPath(parent, exportFileName(fileName, guid, QString::fromStdString(type)));
    if (target.isEmpty())
        return 0;
    if (const int result = ZNQtPathUtils::writeFileContents(bytes, ZNQtPath(target)))
        return logFailure(result, __LINE__);
    return 0;
}

// ---------------------------------------------------------------------------
// Loading

PCDocItem *PCDocMgr::createItem()
{
    return new PCDocItem;
}

PCDocLoadJob *PCDocMgr::createLoadJob()
{
    return new PCDocLoadJob;
}

int PCDocMgr::loadDoc(PCDocItem *item, bool cancelOthers)
{
    if (!item)
        return logFailure(kErrAlreadyOpen, __LINE__);
    ZNCoreRef<PCDocViewInfos> views = ZNCoreRef<PCDocViewInfos>::adopt(new PCDocViewInfos);
    {
        std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
        if (mHost) {
            for (ZNCoreViewController *controller : {mHost->mainViewController(),
                                                     static_cast<ZNCoreViewController *>(mHost->secondViewController())}) {
                const QSize size = maxViewSize(controller);
                if (!size.isEmpty())
                    views->sizes.append(size);
            }
        }
    }
    return logFailure(scheduleLoad100(item, views.get(), cancelOthers), __LINE__);
}

int PCDocMgr::scheduleLoad100(PCDocItem *item, PCDocViewInfos *views, bool cancelOthers)
{
    if (!item)
        return logFailure(kErrMissing, __LINE__);
    ZNCoreRef<ZNExploreService> explore = ZNCoreRef<ZNExploreService>::adopt(ZNExploreService::sharedInstanceAddRef());
    if (!explore)
        return kErrNoService;

    // The title is read before the lock: the catalog may take its time.
    QString title;
    if (item->key().kind == kKindSyncPreview) {
        ZNExploreBaseItem *record = nullptr;
        const int read = explore->readCopy(item->key(), kReadNameOnly, record);
        logFailure(read, __LINE__);
        if (record) {
            title = record->name();
            record->Release();
        }
    } else {
        title = item->path().filename();
    }

    // Held from here to the stored job id: a completion of the new job
    // waits for it, so it always finds the id it clears.
    std::lock_guard<std::recursive_mutex> lock(mShared->mutex);
    if (!mTaskMgr)
        return logFailure(kErrNoService, __LINE__);
    ZNCoreRef<PCDocLoadJob> job = ZNCoreRef<PCDocLoadJob>::adopt(createLoadJob());
    ZNCoreRef<ZNBackgroundTaskMgrJobParams> params =
        ZNCoreRef<ZNBackgroundTaskMgrJobParams>::adopt(new ZNBackgroundTaskMgrJobParams);

    item->startLoadTimer();
    item->fixDocPath();
    job->lensCorrection = mHost && mHost->applyLensCorrectionToRaw();
    job->setViewInfos(views);
    job->key = item->key();
    job->setDoc(item->doc());
    job->setProxyDocCtrlr(item->proxyDocCtrlr());
    job->setDocCtrlr(item->docCtrlr());
    job->backupDocPath = item->backupDocPath();
    job->settingsType = item->settingsType();
    item->setLoadStage(kLoadStageScheduled);

    params->title = title;
    params->threadCount = QThread::idealThreadCount();
    params->category = QStringLiteral("PCDocMgr");
    params->clientID = mClientId;
    params->showProgress = true;
    params->modal = false;
    params->priority = kJobPriority;
    params->weight = 1;
    std::shared_ptr<Shared> shared = mShared;
    const quint64 generation = mGeneration;
    params->setCallback([shared, generation](IZNBackgroundTaskMgrImplementation *done, int status,
                                             const QList<ZNBackgroundTaskProgressError> &) {
        std::lock_guard<std::recursive_mutex> lock(shared->mutex);
        if (shared->owner)
            shared->owner->onLoadDone(static_cast<PCDocLoadJob *>(done), status, generation);
    });

    if (cancelOthers)
        cancelLoadsLocked();
    int jobId = 0;
    if (const int result = mTaskMgr->addJob(job.get(), params.get(), &jobId))
        return logFailure(result, __LINE__);
    item->setJobId(jobId);
    // The table holds what is loading: an item dropped earlier comes back.
    if (!mItems.count(item->key())) {
        item->AddRef();
        mItems.emplace(item->key(), item);
    }
    if (cancelOthers) {
        for (auto entry = mItems.begin(); entry != mItems.end();) {
            if (entry->second->jobId() == -1) {
                entry->second->Release();
                entry = mItems.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    return 0;
}

// Runs on the thread that ended the job, under the lock.
void PCDocMgr::onLoadDone(PCDocLoadJob *job, int status, quint64 generation)
{
    if (!mActive || generation != mGeneration)
        return;
    // A job dropped before it ran reports 1007 without having run; one
    // cancelled while it ran counts as cancelled whatever it got to.
    const int result = status == kErrCancelled || job->isCanceled() ? kErrCancelled : job->result();
    const auto found = mItems.find(job->key);
    // Only the item's own job changes it: one it has since been given
    // another job for is over for it.
    if (found != mItems.end() && found->second->jobId() == job->jobID()) {
        PCDocItem *item = found->second;
        if (result == 0) {
            // A backup the user went on with stays until the first save;
            // any other is stale now.
            if (!item->backupInUse())
                item->discardBackup();
            item->setDoc(job->doc());
            item->setDocCtrlr(job->docCtrlr());
            item->setLrMigrated(job->migratedSettings);
        }
        item->setJobId(-1);
    }

    PCDocMsg message;
    message.result = result == kErrCancelled ? 0 : result;
    message.key = job->key;
    message.resetSettings = job->resetSettings;
    message.loadStart = job->created;
    emit docReady(message);

    if (mTaskMgr && mTaskMgr->runningJobs() == 0)
        emit ELEmitter::sharedInstance()->documentReadyForEditing();
}
