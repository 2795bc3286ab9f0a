#include "files/listeners/ELNDSvcListener.h"

#include "browse/utils/BRUtils.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNCloudConnect.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/types/ZNExploreItemLocker.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <chrono>

namespace {

int logged(int result, int line)
{
    return ZNLogFailure(result, "ELNDSvcListener", line);
}
#define LISTENER_LOGGED(expr) logged((expr), __LINE__)

// The context of the records of a deleted photo: nothing is left to derive.
const QString kDeletePhotoContext = QStringLiteral("deletePhoto");
const QString kUpdateContext = QStringLiteral("ELNDSvcListener");
// The catalog's update flag for fields derived from the settings.
constexpr int kUpdateDerivedFields = 256;

bool isSettingsChange(uint32_t kind)
{
    return kind == ZNNDServiceMsg::kPhotoSettingsStored || kind == ZNNDServiceMsg::kPhotoSettingsRemoved;
}

// Items of the cloud's catalog get their derived fields from cloud sync.
bool isCloudItem(const ZNExploreKey &key)
{
    return key.keyOrigin() == ZNExploreKey::kKeyOriginCloud || key.kind == 2;
}

template <typename T>
struct Held {
    T *item = nullptr;
    ~Held()
    {
        if (item)
            item->Release();
    }
};

} // namespace

// What the settings service holds: it forwards deliveries to the listener
// for as long as the listener has not stopped. The forward runs under the
// proxy's mutex, so once detach() has returned no delivery is running into
// the listener and none will start, whatever thread the service delivers
// on.
class ELNDSvcListener::ListenerProxy : public IZNNDServiceListener
{
public:
    explicit ListenerProxy(ELNDSvcListener *owner) : mOwner(owner) {}

    void receive(const QList<ZNNDServiceMsg> &messages) override
    {
        std::lock_guard lock(mMutex);
        if (mOwner)
            mOwner->receive(messages);
    }

    void detach()
    {
        std::lock_guard lock(mMutex);
        mOwner = nullptr;
    }

private:
    std::mutex mMutex;
    ELNDSvcListener *mOwner;
};

ELNDSvcListener::ELNDSvcListener(QObject *parent)
    : QThread(parent)
{
    mLog.level = 0;
    mLog.flags = ZNQtLog::kToStream;
    mLog.name = QStringLiteral("ELNDSvcListener");
    setObjectName(QStringLiteral("ELNDSvcListener"));
    mProxy = new ListenerProxy(this);
    mService = ZNNDService::sharedInstanceAddRef();
    if (mService)
        mService->addListener(mProxy);
    if (ZNConfig *config = ZNConfig::sharedInstance())
        mLog.level = config->valueInt(QLatin1String(ZNExploreService::kConfigExploreService),
                                      QLatin1String(ZNExploreService::kConfigExploreService_LogLevel), 0);
    start(QThread::InheritPriority);
}

ELNDSvcListener::~ELNDSvcListener()
{
    stop();
    if (mService)
        mService->Release();
}

void ELNDSvcListener::stop()
{
    if (mProxy) {
        if (mService)
            mService->removeListener(mProxy);
        mProxy->detach();
        mProxy->Release();
        mProxy = nullptr;
    }
    {
        // Under the mutex, so that the wake cannot fall between the
        // worker's look at the flag and its wait.
        std::lock_guard lock(mMutex);
        mStopRequested = true;
        mWake.notify_all();
    }
    if (QThread::currentThread() != this) {
        wait();
        // The loop's last act is to leave this mutex; taking it once more
        // orders everything the thread did before whatever the owner does
        // next (deleting the listener) in a way thread checkers can see,
        // which QThread::wait alone is not.
        std::lock_guard lock(mMutex);
    }
}

IZNNDServiceListener *ELNDSvcListener::proxy() const
{
    return mProxy;
}

bool ELNDSvcListener::isStopping() const
{
    std::lock_guard lock(mMutex);
    return mStopRequested;
}

void ELNDSvcListener::receive(const QList<ZNNDServiceMsg> &messages)
{
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return;
    bool queued = false;
    for (const ZNNDServiceMsg &message : messages) {
        if (!isSettingsChange(message.kind))
            continue;
        if (message.context != QLatin1String(ZNCloudConnect::kContext) && message.context != kDeletePhotoContext
            && !message.guid.isEmpty()) {
            {
                std::lock_guard lock(mMutex);
                mQueue.append(message.guid);
            }
            queued = true;
            // The grid shows the change now; the derived fields follow from
            // the worker.
            Held<ZNExploreBaseItem> item;
            const int result = LISTENER_LOGGED(catalog->readCopy(message.guid, 0, item.item));
            if (result == 0 && item.item) {
                ZNExploreKey key;
                ZNExploreKey parent;
                {
                    ZNExploreItemLocker lock(item.item);
                    key = item.item->key();
                    parent = item.item->parent();
                }
                if (!isCloudItem(key) && catalog->isFolderCataloged(parent))
                    LISTENER_LOGGED(catalog->catalogPhotoChanged(key, ZNExploreService::kPhotoChangedSettings));
            }
        }
        if (mLog.level > 1)
            ZNQtLog::write(mLog, QStringLiteral("ELNDSvcListener[INFO] Photo settings changed."));
    }
    if (queued) {
        std::lock_guard lock(mMutex);
        mWake.notify_all();
    }
    catalog->Release();
}

void ELNDSvcListener::run()
{
    for (;;) {
        QStringList taken;
        {
            std::lock_guard lock(mMutex);
            if (mStopRequested)
                return;
            taken.swap(mQueue);
        }
        for (const QString &guid : std::as_const(taken))
            emit guidRefreshed(guid, refresh(guid));
        std::unique_lock lock(mMutex);
        if (mStopRequested)
            return;
        if (mQueue.isEmpty())
            mWake.wait_for(lock, std::chrono::milliseconds(kWaitMs));
    }
}

int ELNDSvcListener::refresh(const QString &guid)
{
    constexpr int kNoService = 1063;
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog || !mService) {
        if (catalog)
            catalog->Release();
        return kNoService;
    }
    Held<ZNExploreBaseItem> item;
    int result = LISTENER_LOGGED(catalog->readCopy(guid, ZNExploreService::kReadSkipMetadata, item.item));
    auto *photo = dynamic_cast<ZNExplorePhoto *>(item.item);
    bool excluded = true;
    if (photo) {
        ZNExploreItemLocker lock(photo);
        // The catalog keeps nothing derived for files it cannot read.
        excluded = photo->corrupt();
    }
    if (result == 0 && photo && !excluded) {
        Held<ZNNDPresetWrapper> settings;
        result = LISTENER_LOGGED(mService->getSettingForPhotoCopy(guid, settings.item, QByteArray(), false));
        if (result == 0) {
            bool changed = false;
            {
                ZNExploreItemLocker lock(photo);
                const uint64_t bits = photo->ndeSettings();
                const QDateTime edited = photo->lastEditDate();
                result = BRUtils::updatePhotoFromSettings(settings.item, photo);
                changed = photo->ndeSettings() != bits || photo->lastEditDate() != edited;
            }
            // A record that changes nothing the catalog shows is not written
            // (and announced) again.
            if (result == 0 && changed)
                result = LISTENER_LOGGED(catalog->update(photo, kUpdateDerivedFields, kUpdateContext));
        }
    }
    catalog->Release();
    return result;
}
