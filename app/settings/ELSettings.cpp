#include "app/settings/ELSettings.h"

#include "app/shell/ELHostConfig.h"
#include "app/shell/ELUtils.h"
#include "browse/views/BRViewLocation.h"
#include "platform/core/ZNLog.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/tyl/ZNBookmark.h"

#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace {

constexpr int kErrRequiredObjectMissing = 1016;

// Set before the first load, so that code run by the load that asks for the
// store finds the one being loaded.
ELSettings *gSharedSettings = nullptr;

const char *const kMainWindowPosition = "MainWindowPositionV4";
const char *const kMainWindowSize = "MainWindowSizeV4";
const char *const kMainWindowState = "MainWindowStateV4";

} // namespace

ELSettings *ELSettings::sharedInstance()
{
    if (gSharedSettings)
        return gSharedSettings;
    TYLSettings *store = ELUtils::createProductSettings(ELHostConfig::sharedInstance()->settingsProductID());
    if (!store) {
        ZNLogEvent(kErrRequiredObjectMissing, __FILE__, __LINE__);
        return nullptr;
    }
    gSharedSettings = new ELSettings(store);
    gSharedSettings->load();
    return gSharedSettings;
}

ELSettings::ELSettings(TYLSettings *store)
    : mStore(store)
{
    // The store's deferred write runs on the thread of its event loop; the
    // filter makes it take the lock like every other access.
    mStore->installEventFilter(this);
    mRecentFiles.setMaxCount(10);
    mCached.lightroomFileType = defaultLightroomFileType(*this).toInt();
}

ELSettings::~ELSettings()
{
    releaseCachedObjects();
    delete mTemporaryDir;
    mTemporaryDir = nullptr;
    QMutexLocker locker(&mStoreMutex);
    mStore->removeEventFilter(this);
    delete mStore; // writes what is still pending
    mStore = nullptr;
}

void ELSettings::load()
{
    readCachedGroup();
    loadMainWindowGeometry();
    ensureSettingsFile();
    writeSharedPreferencesFile();
    writeLocalePlist();
}

bool ELSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mStore && event->type() == QEvent::UpdateRequest) {
        flush();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Loading and saving

int ELSettings::sync()
{
    writeCachedGroup();
    flush();
    return writeSharedPreferencesFile();
}

void ELSettings::flush()
{
    // QSettings writes a temporary file and renames it over the old one, so
    // a crash during the write keeps the previous file.
    withStore([](TYLSettings &store) { store.sync(); });
}

QString ELSettings::fileName() const
{
    return withStore([](TYLSettings &store) { return store.fileName(); });
}

void ELSettings::ensureSettingsFile()
{
    if (QFileInfo::exists(fileName()))
        return;
    writeCachedGroup();
    flush();
}

void ELSettings::resetToDefaults()
{
    withStore([](TYLSettings &store) { store.clear(); });
    releaseCachedObjects();
    readCachedGroup();
    if (!QFileInfo::exists(fileName()))
        writeCachedGroup();
    writeSharedPreferencesFile();
    writeLocalePlist();
}

void ELSettings::releaseCachedObjects()
{
    auto release = [](auto *&object) {
        if (object)
            object->Release();
        object = nullptr;
    };
    release(mPluginsPathBM);
    release(mLastBrowsedPathBM);
    release(mBrowseLastBrowsedPath);
    release(mMemoryCachePath);
    release(mDropboxPathBM);
    release(mGoogleDrivePathBM);
    release(mSkyDrivePathBM);
}

// ---------------------------------------------------------------------------
// Store access

QVariant ELSettings::value(const char *key, const QVariant &defaultValue) const
{
    return withStore([&](TYLSettings &store) { return store.value(key, defaultValue); });
}

QVariant ELSettings::value(const QString &key, const QVariant &defaultValue) const
{
    return withStore([&](TYLSettings &store) { return store.value(key, defaultValue); });
}

void ELSettings::setValue(const char *key, const QVariant &value)
{
    withStore([&](TYLSettings &store) { store.setValue(key, value); });
}

void ELSettings::setValue(const QString &key, const QVariant &value)
{
    withStore([&](TYLSettings &store) { store.setValue(key, value); });
}

bool ELSettings::contains(const QString &key) const
{
    return withStore([&](TYLSettings &store) { return store.contains(key); });
}

void ELSettings::remove(const QString &key)
{
    withStore([&](TYLSettings &store) { store.remove(key); });
}

bool ELSettings::boolValue(const char *key, bool defaultValue) const
{
    return value(key, QVariant(defaultValue)).toBool();
}

int ELSettings::readBookmark(const char *key, ZNBookmark *&out) const
{
    out = nullptr;
    const QByteArray bytes = value(key).toByteArray();
    if (bytes.isEmpty())
        return 0;
    return ZNBookmark::load(bytes, out);
}

int ELSettings::readBookmarkPath(const char *key, ZNQtPath &path) const
{
    ZNBookmark *bookmark = nullptr;
    const int result = readBookmark(key, bookmark);
    if (bookmark) {
        path.setPath(bookmark->path(), true);
        bookmark->Release();
    }
    return result;
}

void ELSettings::saveBookmarkForPath(const char *key, const ZNQtPath &path)
{
    if (path.isEmpty())
        return;
    ZNBookmark *bookmark = nullptr;
    if (ZNBookmark::create(path.path(), path.isFolder(), bookmark) != 0 || !bookmark)
        return;
    setValue(key, bookmark->save());
    bookmark->Release();
}

void ELSettings::saveBookmark(const char *key, const ZNBookmark *bookmark)
{
    if (bookmark)
        setValue(key, bookmark->save());
}

// ---------------------------------------------------------------------------
// Main window geometry

void ELSettings::loadMainWindowGeometry()
{
    QMutexLocker locker(&mStoreMutex);
    mMainWindowPosition = value(kMainWindowPosition, QPoint(-1, -1)).toPoint();
    mMainWindowSize = value(kMainWindowSize, QSize(-1, -1)).toSize();
    mMainWindowState = value(kMainWindowState, 2u).toUInt();
}

void ELSettings::saveMainWindowGeometry()
{
    QMutexLocker locker(&mStoreMutex);
    setValue(kMainWindowPosition, mMainWindowPosition);
    setValue(kMainWindowSize, mMainWindowSize);
    setValue(kMainWindowState, mMainWindowState);
}
