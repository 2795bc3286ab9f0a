#include "platform/qtcore/services/ZNNDService.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/IZNNDSidecarPathResolver.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDPhotoMetadataTools.h"
#include "platform/qtcore/services/ZNNDSidecarFile.h"
#include "platform/qtcore/services/nd/ZNNDStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtCore/QSysInfo>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>

#include <algorithm>
#include <mutex>

namespace {

constexpr const char *kSource = "ZNNDService";
constexpr int kErrMalformed = 1001;
constexpr int kErrBadArgument = 1005;
constexpr int kErrRequiredObjectMissing = 1026;
constexpr int kErrFileMissing = 1059;

// A version's entry in its photo's sidecar: the photo's file name, this
// separator and the version's GUID (no file name holds it on the systems
// whose sidecars we share).
constexpr QChar kVersionSeparator = QLatin1Char(':');

const QString kContextDeletePhoto = QStringLiteral("deletePhoto");
const QString kContextFromSidecar = QStringLiteral("updateFromSidecar");
const QString kContextCopy = QStringLiteral("copySettingsForPhotos");
const QString kContextUpdatePath = QStringLiteral("ND::updatePath");

QMutex gSharedMutex;
ZNNDService *gShared = nullptr;
bool gShutDown = false;

// The module part of a settings key (the key without its release digits)
// and its release number.
QByteArray moduleOf(const QByteArray &key)
{
    qsizetype end = key.size();
    while (end > 0 && key.at(end - 1) >= '0' && key.at(end - 1) <= '9')
        --end;
    return key.left(end);
}

int releaseOf(const QByteArray &key)
{
    const QByteArray digits = key.mid(moduleOf(key).size());
    return digits.isEmpty() ? 0 : digits.toInt();
}

bool looksLikePath(const QString &id)
{
    return id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\'));
}

// Times the store and the sidecars share: whole seconds, as a sidecar keeps them.
qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Drops one entry of a sidecar.
int removeSidecarEntry(const ZNQtPath &sidecar, const QString &entryName)
{
    return ZNNDSidecarFile::updateEntry(sidecar, entryName, [](ZNNDSidecarEntry &, bool &remove) { remove = true; });
}

QString storeFolder(const ZNQtPath &serviceDataFolder)
{
    return QDir(serviceDataFolder.path()).filePath(QLatin1String(ZNNDService::kStoreFolderName));
}

QString storeFile(const ZNQtPath &serviceDataFolder)
{
    return QDir(storeFolder(serviceDataFolder)).filePath(QLatin1String(ZNNDService::kStoreFileName));
}

} // namespace

const char *const ZNNDService::kZNTYLPluginIDBrowse = "com.corvel.browse";
const char *const ZNNDService::kZNTYLPluginIDBrowseLight = "com.corvel.browselight";
const char *const ZNNDService::kZNTYLPluginIDDevelop = "com.corvel.develop";
const char *const ZNNDService::kZNTYLPluginIDEmpty = "com.corvel.empty";
const char *const ZNNDService::kZNTYLPluginIDExactoEffects = "com.corvel.effects";
const char *const ZNNDService::kZNTYLPluginIDExactoLayers = "com.corvel.layers";
const char *const ZNNDService::kZNTYLPluginIDExactoMask = "com.corvel.mask";
const char *const ZNNDService::kZNTYLPluginIDExactoPortrait = "com.corvel.portrait";
const char *const ZNNDService::kZNTYLPluginIDExactoResize = "com.corvel.exactoresize";
const char *const ZNNDService::kZNTYLPluginIDExport = "com.corvel.export";
const char *const ZNNDService::kZNTYLPluginIDHDR = "com.corvel.hdr";
const char *const ZNNDService::kZNTYLPluginIDHome = "com.corvel.home";
const char *const ZNNDService::kZNTYLPluginIDHushline = "com.corvel.hushdesk";
const char *const ZNNDService::kZNTYLPluginIDLocalAdjustments = "com.corvel.local";
const char *const ZNNDService::kZNTYLPluginIDProcess = "com.corvel.process";
const char *const ZNNDService::kZNTYLPluginIDReplaceSky = "com.corvel.sky";
const char *const ZNNDService::kZNTYLPluginIDResize = "com.corvel.resize";
const char *const ZNNDService::kZNTYLPluginIDRestore = "com.corvel.restore";
const char *const ZNNDService::kSidecarExtension = ".corvel";
const char *const ZNNDService::kStoreFolderName = "Core";
const char *const ZNNDService::kStoreFileName = "NDSettings.db";
const int ZNNDService::kSchemaVersion = ZNNDStore::kSchemaVersion;

// What an operation works with, taken under the service's mutex and used
// outside it.
struct ZNNDService::Snapshot {
    std::shared_ptr<ZNNDStore> store;
    ZNCoreRef<ZNNDServiceParams> params;
    bool writeSidecars = false;
};

// ---------------------------------------------------------------------------
// Life

ZNNDService *ZNNDService::sharedInstanceAddRef()
{
    QMutexLocker lock(&gSharedMutex);
    if (!gShared && !gShutDown)
        gShared = new ZNNDService();
    if (gShared)
        gShared->AddRef();
    return gShared;
}

int ZNNDService::shutdown()
{
    ZNNDService *service = nullptr;
    {
        QMutexLocker lock(&gSharedMutex);
        service = gShared;
        gShared = nullptr;
        gShutDown = true;
    }
    if (service) {
        service->close();
        service->Release();
    }
    return 0;
}

void ZNNDService::resetForTesting()
{
    QMutexLocker lock(&gSharedMutex);
    gShutDown = false;
}

ZNNDService *ZNNDService::createStandalone()
{
    return new ZNNDService();
}

ZNNDService::ZNNDService() : mBus(ZNMessageBus<ZNNDServiceMsg>::create())
{
}

ZNNDService::~ZNNDService()
{
    close();
}

void ZNNDService::close()
{
    ZNMessageBus<ZNNDServiceMsg> *bus = nullptr;
    std::shared_ptr<ZNNDStore> store;
    ZNNDServiceParams *params = nullptr;
    ZNExploreService *explore = nullptr;
    {
        QMutexLocker lock(&mMutex);
        bus = std::exchange(mBus, nullptr);
        store = std::move(mStore);
        params = std::exchange(mParams, nullptr);
        explore = std::exchange(mExploreService, nullptr);
    }
    // Outside the mutex: stopping waits for a delivery that may be calling
    // into this service.
    if (bus) {
        bus->stop();
        bus->Release();
    }
    store.reset();
    if (params)
        params->Release();
    if (explore)
        explore->Release();
}

int ZNNDService::initialize(ZNExploreService *exploreService, ZNNDServiceParams *params)
{
    if (!params)
        return ZN_LOG_FAILURE(kErrBadArgument);
    {
        // The folders and objects are known even when the store cannot be
        // opened: the preset readers use them.
        QMutexLocker lock(&mMutex);
        ZNReplaceReference(mExploreService, exploreService);
        ZNReplaceReference(mParams, params);
        mWriteSidecars = params->writeSidecars;
    }
    if (params->serviceDataFolder.isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);
    const QString folder = storeFolder(params->serviceDataFolder);
    if (!QDir().mkpath(folder)) {
        ZNLogWithParams(0, kSource, ZNNDStore::kErrCannotOpen, "cannot make the store folder %s",
                        qUtf8Printable(folder));
        return ZNNDStore::kErrCannotOpen;
    }
    std::shared_ptr<ZNNDStore> store;
    bool restored = false;
    const bool existed = QFileInfo::exists(storeFile(params->serviceDataFolder));
    const int result = ZNNDStore::open(storeFile(params->serviceDataFolder), false, store, &restored);
    if (result != 0) {
        ZNLogWithParams(0, kSource, result, "cannot open the settings store in %s", qUtf8Printable(folder));
        return result;
    }
    {
        QMutexLocker lock(&mMutex);
        mStore = std::move(store);
        mRestored = restored;
        mFreshStore = restored || !existed;
        mSidecarChecked.clear();
    }
    ZNLogWithParams(2, kSource, 0, "started: store %s%s, sidecars %s", qUtf8Printable(storeFile(params->serviceDataFolder)),
                    restored ? " (damaged store set aside and made anew)" : "",
                    params->writeSidecars ? "written" : "not written");
    ZNNDServiceMsg started;
    started.kind = ZNNDServiceMsg::kStarted;
    post(started);
    return 0;
}

bool ZNNDService::isInitialized() const
{
    QMutexLocker lock(&mMutex);
    return mStore != nullptr;
}

ZNNDServiceParams *ZNNDService::params() const
{
    QMutexLocker lock(&mMutex);
    return mParams;
}

ZNNDService::Snapshot ZNNDService::snapshot() const
{
    QMutexLocker lock(&mMutex);
    Snapshot snap;
    snap.store = mStore;
    snap.params = ZNCoreRef<ZNNDServiceParams>(mParams);
    snap.writeSidecars = mWriteSidecars;
    return snap;
}

int ZNNDService::pause()
{
    const std::shared_ptr<ZNNDStore> store = snapshot().store;
    return store ? store->pause() : 0;
}

int ZNNDService::resume()
{
    const std::shared_ptr<ZNNDStore> store = snapshot().store;
    return store ? store->resume() : 0;
}

int ZNNDService::verifyDatabase(const ZNQtPath &serviceDataFolder, bool &sane)
{
    sane = false;
    if (serviceDataFolder.isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);
    return ZNNDStore::verify(storeFile(serviceDataFolder), sane);
}

bool ZNNDService::wasDatabaseRestored() const
{
    QMutexLocker lock(&mMutex);
    return mRestored;
}

QString ZNNDService::machineUUID()
{
    // A name-based id of the system's machine id: the same on every run,
    // without handing the machine id itself to other computers.
    static const QString id = [] {
        const QByteArray machine = QSysInfo::machineUniqueId();
        const QUuid ns(QStringLiteral("6f1c2b0e-5d4a-4f7e-9a53-2c8e1d7b4a90"));
        const QUuid uuid = machine.isEmpty() ? QUuid::createUuid() : QUuid::createUuidV5(ns, machine);
        return uuid.toString(QUuid::WithoutBraces).toUpper();
    }();
    return id;
}

void ZNNDService::setWriteSidecars(bool write)
{
    QMutexLocker lock(&mMutex);
    mWriteSidecars = write;
}

bool ZNNDService::writeSidecars() const
{
    QMutexLocker lock(&mMutex);
    return mWriteSidecars;
}

void ZNNDService::reportError(const ZNNDServiceParams *params, const ZNQtPath &path, const QString &message)
{
    ZNLogWithParams(1, kSource, 0, "%s: %s", qUtf8Printable(path.path()), qUtf8Printable(message));
    if (params && params->errorDialogCallback())
        params->errorDialogCallback()(path, message);
}

// ---------------------------------------------------------------------------
// Messages

ZNMessageBus<ZNNDServiceMsg> *ZNNDService::busAddRef() const
{
    QMutexLocker lock(&mMutex);
    if (mBus)
        mBus->AddRef();
    return mBus;
}

void ZNNDService::addListener(IZNNDServiceListener *listener, qint64 intervalMs)
{
    if (ZNMessageBus<ZNNDServiceMsg> *bus = busAddRef()) {
        bus->addListener(listener, intervalMs);
        bus->Release();
    }
}

void ZNNDService::removeListener(IZNNDServiceListener *listener)
{
    if (ZNMessageBus<ZNNDServiceMsg> *bus = busAddRef()) {
        bus->removeListener(listener);
        bus->Release();
    }
}

void ZNNDService::post(const ZNNDServiceMsg &message)
{
    // No lock of the service is held here: a listener may call back into it.
    if (ZNMessageBus<ZNNDServiceMsg> *bus = busAddRef()) {
        bus->post(message);
        bus->Release();
    }
}

void ZNNDService::postPhotoMessage(uint32_t kind, const QString &guid, const QByteArray &key,
                                   ZNNDPresetWrapper *settings, const QString &context, const QString &sender)
{
    ZNNDServiceMsg message;
    message.kind = kind;
    message.guid = guid;
    message.settingsKey = key;
    message.context = context;
    message.sender = sender;
    if (settings) {
        message.settings = ZNCoreRef<ZNNDPresetWrapper>(settings);
        message.presetId = settings->uuid().toStdString();
        message.pluginIDs = settings->pluginID();
        for (const QByteArray &category : settings->categoryMemberships())
            message.categories.append(QString::fromUtf8(category));
        if (settings->hasData()) {
            message.itemState = 1;
            message.archiveParts = {settings->dataBytes()};
        }
    }
    post(message);
}

// ---------------------------------------------------------------------------
// Keys

QByteArray ZNNDService::currentSettingsKey() const
{
    const Snapshot snap = snapshot();
    return currentKeyOf(snap.params.get());
}

QByteArray ZNNDService::currentKeyOf(const ZNNDServiceParams *params)
{
    if (!params)
        return QByteArray();
    return params->photoSettingPresetTypes().value(QByteArray(kZNTYLPluginIDProcess)).value(0);
}

QByteArray ZNNDService::resolveKey(const QByteArray &key) const
{
    if (!key.isEmpty())
        return key;
    return currentSettingsKey();
}

QList<QByteArray> ZNNDService::readableListFor(const ZNNDServiceParams *params, const QByteArray &key)
{
    if (!params)
        return {};
    const QHash<QByteArray, QList<QByteArray>> types = params->photoSettingPresetTypes();
    // The edit module's list first: it decides for keys listed twice.
    const QList<QByteArray> process = types.value(QByteArray(kZNTYLPluginIDProcess));
    if (process.contains(key))
        return process;
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        if (it.value().contains(key))
            return it.value();
    }
    return {};
}

int ZNNDService::resolveId(const ZNNDServiceParams *params, const QString &id, QString &guid)
{
    guid.clear();
    if (id.isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);
    if (!looksLikePath(id)) {
        guid = id;
        return 0;
    }
    IZNNDSidecarPathResolver *resolver = params ? params->sidecarPathResolver() : nullptr;
    if (!resolver)
        return 0;   // no catalog to ask: an unknown photo
    return ZN_LOG_FAILURE(resolver->guidForPath(ZNQtPath(id), guid));
}

int ZNNDService::openPhoto(const QString &id, Snapshot &snap, QString &guid) const
{
    snap = snapshot();
    if (const int result = resolveId(snap.params.get(), id, guid))
        return result;
    if (!snap.store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    return 0;
}

// ---------------------------------------------------------------------------
// Photo settings

int ZNNDService::getSettingForPhotoCopy(const QString &id, const QByteArray &key, ZNNDPresetWrapper *&out,
                                        bool findOlder)
{
    return getSettingForPhotoCopy2(id, key, out, findOlder, true);
}

int ZNNDService::getSettingForPhotoCopy(const QString &id, ZNNDPresetWrapper *&out, const QByteArray &key,
                                        bool findOlder)
{
    return getSettingForPhotoCopy2(id, key, out, findOlder, true);
}

int ZNNDService::getSettingForPhotoCopy2(const QString &id, const QByteArray &key, ZNNDPresetWrapper *&out,
                                         bool findOlder, bool includeNotLoadable)
{
    out = nullptr;
    Snapshot snap;
    QString guid;
    if (const int result = openPhoto(id, snap, guid))
        return result;
    if (guid.isEmpty())
        return 0;
    const QByteArray wanted = key.isEmpty() ? currentKeyOf(snap.params.get()) : key;
    QList<QByteArray> candidates{wanted};
    if (findOlder) {
        const QList<QByteArray> list = readableListFor(snap.params.get(), wanted);
        const qsizetype at = list.indexOf(wanted);
        if (at >= 0)
            candidates.append(list.mid(at + 1));
    }
    for (const QByteArray &candidate : candidates) {
        ZNNDPresetWrapper *record = nullptr;
        if (const int result = snap.store->read(guid, candidate, record))
            return ZN_LOG_FAILURE(result);
        if (!record)
            continue;
        if (!record->isLoadable() && !includeNotLoadable) {
            record->Release();
            return 0;
        }
        out = record;
        return 0;
    }
    if (importSidecarOnce(snap, guid))
        return getSettingForPhotoCopy2(id, key, out, findOlder, includeNotLoadable);
    return 0;
}

bool ZNNDService::importSidecarOnce(const Snapshot &snap, const QString &guid)
{
    {
        QMutexLocker lock(&mMutex);
        if (!mFreshStore || mSidecarChecked.contains(guid))
            return false;
        mSidecarChecked.insert(guid);
    }
    IZNNDSidecarPathResolver *resolver = snap.params ? snap.params->sidecarPathResolver() : nullptr;
    ZNQtPath photo;
    if (!resolver || resolver->pathForGuid(guid, photo) != 0 || photo.isEmpty())
        return false;
    // Most photos have no sidecar: then there is nothing to ask again for.
    ZNQtPath sidecar;
    if (createSidecarPathForImage(photo, sidecar) != 0 || !sidecar.exists())
        return false;
    return updateFromSidecarByPhotoPath(photo, 0) == 0;
}

int ZNNDService::setSettingForPhoto(const QString &id, const QByteArray &key, ZNNDPresetWrapper *settings, bool touch,
                                    bool writeSidecar, const QString &context)
{
    if (!settings)
        return ZN_LOG_FAILURE(kErrBadArgument);
    Snapshot snap;
    QString guid;
    if (const int result = openPhoto(id, snap, guid))
        return result;
    if (guid.isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);   // a path the catalog does not know
    const QByteArray storedKey = key.isEmpty() ? currentKeyOf(snap.params.get()) : key;

    if (settings->uuid().isEmpty())
        settings->setUUID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    ZNCoreRef<ZNNDPresetWrapper> copy = ZNCoreRef<ZNNDPresetWrapper>::adopt(settings->deepCopy());
    copy->setNotLoadable(false);
    const qint64 now = nowSeconds();
    if (touch) {
        copy->setModified(QDateTime::fromSecsSinceEpoch(now, Qt::UTC));
        copy->setLastEditMachineUUID(machineUUID());
    }
    if (const int result = snap.store->put(guid, storedKey, *copy, now * 1000))
        return ZN_LOG_FAILURE(result);

    return settingsChanged(snap, guid, writeSidecar, ZNNDServiceMsg::kPhotoSettingsStored, storedKey, copy.get(),
                           context);
}

int ZNNDService::settingsChanged(const Snapshot &snap, const QString &guid, bool writeSidecar, uint32_t kind,
                                 const QByteArray &key, ZNNDPresetWrapper *settings, const QString &context)
{
    int sidecarResult = 0;
    if (writeSidecar && snap.writeSidecars)
        sidecarResult = writeSidecarFor(snap, guid, true, false);
    postPhotoMessage(kind, guid, key, settings, context, context);
    return sidecarResult;
}

int ZNNDService::removeSettingForPhoto(const QString &id, const QByteArray &key, bool writeSidecar,
                                       const QString &context)
{
    Snapshot snap;
    QString guid;
    if (const int result = openPhoto(id, snap, guid))
        return result;
    if (guid.isEmpty())
        return 0;
    const QByteArray storedKey = key.isEmpty() ? currentKeyOf(snap.params.get()) : key;
    ZNNDPresetWrapper *removed = nullptr;
    if (const int result = snap.store->remove(guid, storedKey, nowSeconds() * 1000, removed))
        return ZN_LOG_FAILURE(result);
    if (!removed)
        return 0;
    const ZNCoreRef<ZNNDPresetWrapper> held = ZNCoreRef<ZNNDPresetWrapper>::adopt(removed);
    return settingsChanged(snap, guid, writeSidecar, ZNNDServiceMsg::kPhotoSettingsRemoved, storedKey, removed,
                           context);
}

int ZNNDService::deletePhoto(const QString &id, const QString &sender)
{
    Snapshot snap;
    QString guid;
    if (const int result = openPhoto(id, snap, guid))
        return result;
    if (guid.isEmpty())
        return 0;
    // The sidecar's place is asked before the catalog forgets the photo.
    ZNQtPath sidecar;
    QString entryName;
    if (snap.writeSidecars)
        sidecarPathFor(snap.params.get(), guid, sidecar, entryName);

    QList<ZNNDStore::Entry> removed;
    if (const int result = snap.store->removeAll(guid, removed))
        return ZN_LOG_FAILURE(result);
    int sidecarResult = 0;
    if (!sidecar.isEmpty() && !entryName.isEmpty()) {
        sidecarResult = removeSidecarEntry(sidecar, entryName);
        ZN_LOG_FAILURE(sidecarResult);
    }
    for (const ZNNDStore::Entry &entry : removed)
        postPhotoMessage(ZNNDServiceMsg::kPhotoSettingsRemoved, guid, entry.first, entry.second, kContextDeletePhoto,
                         sender);
    ZNNDStore::releaseEntries(removed);
    return sidecarResult;
}

int ZNNDService::copySettingsForPhotos(const QString &sourceId, const QString &destinationId,
                                       const CopyCallback &callback)
{
    const Snapshot snap = snapshot();
    QString source;
    QString destination;
    if (const int result = resolveId(snap.params.get(), sourceId, source))
        return result;
    if (const int result = resolveId(snap.params.get(), destinationId, destination))
        return result;
    if (!snap.store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    if (source.isEmpty() || destination.isEmpty() || source == destination)
        return 0;
    QList<ZNNDStore::Entry> entries;
    if (const int result = snap.store->readAll(source, entries))
        return ZN_LOG_FAILURE(result);
    int result = 0;
    for (const ZNNDStore::Entry &entry : entries) {
        ZNCoreRef<ZNNDPresetWrapper> copy = ZNCoreRef<ZNNDPresetWrapper>::adopt(entry.second->deepCopy());
        // The copy is a record of its own.
        copy->setUUID(QByteArray());
        if (callback && (result = callback(copy.get())) != 0)
            break;
        if ((result = setSettingForPhoto(destination, entry.first, copy.get(), false, true, kContextCopy)) != 0)
            break;
    }
    ZNNDStore::releaseEntries(entries);
    return ZN_LOG_FAILURE(result);
}

bool ZNNDService::hasPhotoSettings(const ZNNDPresetWrapper *settings)
{
    return settings && settings->hasData();
}

int ZNNDService::getSettingTypesForPhoto(const QString &id, QStringList &types)
{
    types.clear();
    Snapshot snap;
    QString guid;
    if (const int result = openPhoto(id, snap, guid))
        return result;
    if (guid.isEmpty())
        return 0;
    QList<QByteArray> keys;
    if (const int result = snap.store->keys(guid, keys))
        return ZN_LOG_FAILURE(result);
    if (keys.isEmpty() && importSidecarOnce(snap, guid))
        return getSettingTypesForPhoto(id, types);
    for (const QByteArray &key : keys)
        types.append(QString::fromUtf8(key));
    return 0;
}

int ZNNDService::getNewerTypeExistsForPhoto(const QString &id, bool &exists)
{
    exists = false;
    Snapshot snap;
    QString guid;
    if (const int result = openPhoto(id, snap, guid))
        return result;
    if (guid.isEmpty() || !snap.params)
        return 0;
    QList<QByteArray> stored;
    if (const int result = snap.store->keys(guid, stored))
        return ZN_LOG_FAILURE(result);
    // The newest readable release of every module that has readable keys.
    QHash<QByteArray, int> newest;
    const QHash<QByteArray, QList<QByteArray>> types = snap.params->photoSettingPresetTypes();
    for (const QList<QByteArray> &keys : types) {
        for (const QByteArray &key : keys) {
            const QByteArray module = moduleOf(key);
            newest[module] = std::max(newest.value(module, 0), releaseOf(key));
        }
    }
    for (const QByteArray &key : stored) {
        const auto it = newest.constFind(moduleOf(key));
        if (it != newest.cend() && releaseOf(key) > it.value()) {
            exists = true;
            break;
        }
    }
    return 0;
}

int ZNNDService::updateCorruptSettings(const QList<ZNNDServiceParams::BadPhotoSetting> &settings)
{
    const Snapshot snap = snapshot();
    if (!snap.store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    int first = 0;
    for (const ZNNDServiceParams::BadPhotoSetting &bad : settings) {
        if (bad.guid.isEmpty())
            continue;
        int count = 0;
        const int result = snap.store->quarantine(bad.guid, count);
        if (result != 0 && first == 0)
            first = result;
        if (count > 0)
            ZNLogWithParams(1, kSource, 0, "settings of %s quarantined (%s)", qUtf8Printable(bad.guid),
                            qUtf8Printable(bad.text));
    }
    return ZN_LOG_FAILURE(first);
}

// ---------------------------------------------------------------------------
// Sidecars

int ZNNDService::createSidecarPathForImage(const ZNQtPath &image, ZNQtPath &sidecar) const
{
    sidecar.clear();
    if (image.isEmpty() || image.isFolder())
        return ZN_LOG_FAILURE(kErrBadArgument);
    sidecar = image.pathOnly().appended(image.baseName() + QLatin1String(kSidecarExtension), false);
    return 0;
}

int ZNNDService::sidecarPathFor(const ZNNDServiceParams *params, const QString &guid, ZNQtPath &sidecar,
                                QString &entryName)
{
    sidecar.clear();
    entryName.clear();
    IZNNDSidecarPathResolver *resolver = params ? params->sidecarPathResolver() : nullptr;
    if (!resolver)
        return 0;
    bool changed = false;
    if (const int result = resolver->sidecarPath(guid, sidecar, changed))
        return ZN_LOG_FAILURE(result);
    ZNQtPath photo;
    if (const int result = resolver->pathForGuid(guid, photo)) {
        sidecar.clear();
        return ZN_LOG_FAILURE(result);
    }
    if (sidecar.isEmpty() || photo.isEmpty()) {
        sidecar.clear();
        return 0;
    }
    entryName = photo.fileName();
    // A version shares its photo's path and sidecar; its entry is named
    // after the photo and itself.
    QString owner;
    if (resolver->guidForPath(photo, owner) == 0 && !owner.isEmpty() && owner != guid)
        entryName += kVersionSeparator + guid;
    return 0;
}

int ZNNDService::writeSidecarFor(const Snapshot &snap, const QString &guid, bool settings, bool metadata)
{
    ZNQtPath sidecar;
    QString entryName;
    if (const int result = sidecarPathFor(snap.params.get(), guid, sidecar, entryName))
        return result;
    if (sidecar.isEmpty())
        return 0;
    ZNNDPhotoMetadataTools *tools = snap.params ? snap.params->photoMetadataTools() : nullptr;
    int readResult = 0;
    const int result = ZNNDSidecarFile::updateEntry(sidecar, entryName, [&](ZNNDSidecarEntry &entry, bool &remove) {
        // Read under the sidecar's lock: the last writer writes the latest
        // committed settings, whichever thread stored them.
        entry.guid = guid;
        if (settings) {
            QList<ZNNDStore::Entry> records;
            qint64 changedMs = 0;
            readResult = snap.store->readAll(guid, records);
            if (readResult == 0)
                readResult = snap.store->photoChanged(guid, changedMs);
            if (readResult != 0) {
                ZNNDStore::releaseEntries(records);
                return;   // the entry stays as it was
            }
            entry.settings.clear();
            for (const ZNNDStore::Entry &record : records)
                entry.settings.insert(record.first, record.second->toVariantMap());
            ZNNDStore::releaseEntries(records);
            if (changedMs > 0)
                entry.modified = QDateTime::fromMSecsSinceEpoch(changedMs, Qt::UTC);
        }
        if (metadata && tools)
            entry.metadata = tools->metadataForPhoto(guid);
        remove = entry.settings.isEmpty() && entry.metadata.isEmpty();
    });
    if (readResult != 0)
        return ZN_LOG_FAILURE(readResult);
    if (result != 0) {
        reportError(snap.params.get(), sidecar,
                    QCoreApplication::translate("ZNNDService", "The photo settings could not be written beside the photo."));
        return ZN_LOG_FAILURE(result);
    }
    return 0;
}

int ZNNDService::updateSidecar(const QString &id, bool settings, bool metadata)
{
    Snapshot snap;
    QString guid;
    if (const int result = openPhoto(id, snap, guid))
        return result;
    if (guid.isEmpty() || !snap.writeSidecars || (!settings && !metadata))
        return 0;
    return writeSidecarFor(snap, guid, settings, metadata);
}

int ZNNDService::updateFromSidecarByPhotoPath(const ZNQtPath &path, int flags)
{
    if (path.isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);
    const Snapshot snap = snapshot();
    if (!snap.store) {
        // The catalog discovers photos before this service has started:
        // their sidecars are read when discovery comes by again.
        ZNLogWithParams(3, kSource, 0, "not started: sidecar of %s not read", qUtf8Printable(path.path()));
        return 0;
    }
    ZNQtPath sidecar;
    if (const int result = createSidecarPathForImage(path, sidecar))
        return result;
    ZNNDSidecarContents contents;
    const int read = ZNNDSidecarFile::read(sidecar, contents);
    if (read == kErrFileMissing)
        return 0;
    if (read != 0) {
        ZNLogWithParams(1, kSource, read, "sidecar %s refused", qUtf8Printable(sidecar.path()));
        return read;
    }

    // Which entries belong to the photo and its versions, and for which GUID.
    // The params' reference keeps the resolver.
    IZNNDSidecarPathResolver *resolver = snap.params ? snap.params->sidecarPathResolver() : nullptr;
    const QString fileName = path.fileName();
    struct Import {
        QString guid;
        const ZNNDSidecarEntry *entry;
        QList<ZNNDStore::Entry> records;
    };
    QList<Import> imports;
    for (auto it = contents.photos.cbegin(); it != contents.photos.cend(); ++it) {
        const QString &name = it.key();
        QString guid;
        if (name == fileName) {
            if (resolver) {
                if (const int result = resolver->guidForPath(path, guid))
                    return ZN_LOG_FAILURE(result);
            } else {
                guid = it->guid;
            }
        } else if (name.startsWith(fileName + kVersionSeparator)) {
            guid = name.mid(fileName.size() + 1);
            // A sidecar comes from outside: it may only speak for versions
            // whose settings live in this very sidecar.
            if (resolver) {
                ZNQtPath versionSidecar;
                bool changed = false;
                if (resolver->sidecarPath(guid, versionSidecar, changed) != 0 || versionSidecar != sidecar)
                    guid.clear();
            }
        }
        if (!guid.isEmpty())
            imports.append({guid, &it.value(), {}});
    }

    // Every record is checked before anything is stored: a sidecar with one
    // bad value changes nothing.
    auto releaseAll = [&imports] {
        for (Import &import : imports)
            ZNNDStore::releaseEntries(import.records);
    };
    for (Import &import : imports) {
        for (auto it = import.entry->settings.cbegin(); it != import.entry->settings.cend(); ++it) {
            int error = 0;
            ZNNDPresetWrapper *record = ZNNDPresetWrapper::createFromVariantMap(it.value(), &error);
            if (!record) {
                releaseAll();
                ZNLogWithParams(1, kSource, kErrMalformed, "sidecar %s: settings %s of %s refused",
                                qUtf8Printable(sidecar.path()), it.key().constData(), qUtf8Printable(import.guid));
                return kErrMalformed;
            }
            import.records.append({it.key(), record});
        }
    }

    const bool force = (flags & kUpdateForce) != 0;
    ZNNDPhotoMetadataTools *tools = snap.params ? snap.params->photoMetadataTools() : nullptr;
    int first = 0;
    for (Import &import : imports) {
        qint64 changedMs = 0;
        int result = snap.store->photoChanged(import.guid, changedMs);
        const qint64 entryMs = import.entry->modified.toMSecsSinceEpoch();
        if (result == 0 && !force && entryMs <= changedMs)
            continue;   // what the store holds is as new or newer
        QList<QByteArray> removedKeys;
        if (result == 0)
            result = snap.store->replaceAll(import.guid, import.records, entryMs, removedKeys);
        if (result != 0) {
            if (first == 0)
                first = result;
            continue;
        }
        if (tools && !import.entry->metadata.isEmpty())
            ZN_LOG_FAILURE(tools->applyMetadata(import.guid, import.entry->metadata));
        for (const ZNNDStore::Entry &record : import.records)
            postPhotoMessage(ZNNDServiceMsg::kPhotoSettingsStored, import.guid, record.first, record.second,
                             kContextFromSidecar, kContextFromSidecar);
        for (const QByteArray &key : removedKeys)
            postPhotoMessage(ZNNDServiceMsg::kPhotoSettingsRemoved, import.guid, key, nullptr, kContextFromSidecar,
                             kContextFromSidecar);
    }
    releaseAll();
    return ZN_LOG_FAILURE(first);
}

int ZNNDService::deleteAllSidecarMetadata()
{
    const Snapshot snap = snapshot();
    if (!snap.store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    ZNLogWithParams(2, kSource, 0, "sidecar times forgotten: every sidecar is read again");
    return ZN_LOG_FAILURE(snap.store->clearChangeTimes());
}

int ZNNDService::canRemoveCorvelSidecar(const ZNQtPath &sidecar, const QList<ZNQtPath> &selected,
                                        const QStringList &folderContents, bool &canRemove) const
{
    canRemove = false;
    if (sidecar.isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);
    canRemove = true;
    const ZNQtPath folder = sidecar.pathOnly();
    const QString base = sidecar.baseName();
    for (const QString &name : folderContents) {
        const ZNQtPath file = folder.appended(name, false);
        if (file.baseName() != base || file.isCorvel() || file.isXMP())
            continue;
        if (!selected.contains(file)) {
            canRemove = false;
            break;
        }
    }
    ZNLogWithParams(3, kSource, 0, "sidecar %s %s go with the selection", qUtf8Printable(sidecar.path()),
                    canRemove ? "may" : "may not");
    return 0;
}

int ZNNDService::loadFolderContentsHelper(const ZNQtPath &sidecar, QStringList &folderContents) const
{
    folderContents.clear();
    if (sidecar.isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);
    folderContents = QDir(sidecar.pathOnly().path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    ZNLogWithParams(3, kSource, 0, "folder of %s: %d files", qUtf8Printable(sidecar.path()), int(folderContents.size()));
    return 0;
}

int ZNNDService::sidecarDeleted(const ZNQtPath &sidecar)
{
    ZNLogWithParams(3, kSource, 0, "sidecar %s deleted", qUtf8Printable(sidecar.path()));
    return 0;
}

int ZNNDService::pruneSidecar(const ZNQtPath &sidecar)
{
    if (sidecar.isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);
    ZNNDSidecarContents contents;
    const int read = ZNNDSidecarFile::read(sidecar, contents);
    if (read == kErrFileMissing)
        return 0;
    if (read != 0)
        return read;
    const ZNQtPath folder = sidecar.pathOnly();
    int first = 0;
    for (auto it = contents.photos.cbegin(); it != contents.photos.cend(); ++it) {
        const QString photo = it.key().section(kVersionSeparator, 0, 0);
        if (QFileInfo::exists(folder.appended(photo, false).path()))
            continue;
        ZNLogWithParams(3, kSource, 0, "sidecar %s: entry %s pruned", qUtf8Printable(sidecar.path()),
                        qUtf8Printable(it.key()));
        const int result = removeSidecarEntry(sidecar, it.key());
        if (result != 0 && first == 0)
            first = result;
    }
    return ZN_LOG_FAILURE(first);
}

int ZNNDService::updatePath(const ZNQtPath &oldPath, const ZNQtPath &newPath)
{
    const Snapshot snap = snapshot();
    if (!snap.store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    IZNNDSidecarPathResolver *resolver = snap.params ? snap.params->sidecarPathResolver() : nullptr;
    ZNLogWithParams(3, kSource, 0, "photo moved from %s to %s", qUtf8Printable(oldPath.path()),
                    qUtf8Printable(newPath.path()));
    if (!resolver || newPath.isEmpty())
        return 0;
    QString guid;
    if (resolver->guidForPath(newPath, guid) != 0 || guid.isEmpty())
        resolver->guidForPath(oldPath, guid);
    if (guid.isEmpty())
        return 0;
    int result = 0;
    if (snap.writeSidecars)
        result = writeSidecarFor(snap, guid, true, true);
    postPhotoMessage(ZNNDServiceMsg::kPhotoSettingsStored, guid, currentKeyOf(snap.params.get()), nullptr,
                     kContextUpdatePath, kContextUpdatePath);
    return result;
}

int ZNNDService::stackSettingsToBitfield(const PCStackSettings *settings)
{
    // The bits come from the develop stack's model, which this layer does
    // not have yet: no settings read as no edits.
    static std::once_flag logged;
    std::call_once(logged, [] { ZNLogWithParams(3, kSource, 0, "stackSettingsToBitfield: no stack model, 0"); });
    Q_UNUSED(settings);
    return 0;
}

// The preset methods are in ZNNDServicePresets.cpp.
