// The cached group: values read into members once and written back together,
// row by row of the key table (ELSettingsCachedKeys.cpp).

#include "app/settings/ELCachedKey.h"
#include "app/settings/ELSettings.h"

#include "app/shell/ELHostConfig.h"
#include "browse/views/BRViewLocation.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackBundlePortrait.h"
#include "platform/tyl/ZNBookmark.h"
#include "platform/tyl/ZNBookmarkManager.h"

#include <QtCore/QDataStream>
#include <QtCore/QDir>

#include <cstring>

namespace {

const char *const kDropboxPathBM = "DropboxPathBM";
const char *const kDropboxPath = "DropboxPath";
const char *const kGoogleDrivePathBM = "kGoogleDrivePathBM";
const char *const kGoogleDrivePath = "kGoogleDrivePath";
const char *const kSkyDrivePathBM = "SkyDrivePathBM";
const char *const kSkyDrivePath = "SkyDrivePath";
const char *const kRecentFilesBM = "RecentFilesBM";
const char *const kDocEditOptions = "DocEditOptions";
const char *const kExternalEditorsBM = "ExternalEditorsBM";
const char *const kSubfolderViewRoots = "RootPathsThatSupportSubfolderViewEnabled";
const char *const kBrowseLastBrowsedPath = "BrowseLastBrowsedPath";
const char *const kPluginsPathBM = "PluginsPathBM";
const char *const kLastBrowsedPathBM = "LastBrowsedPathBM";
const char *const kMemoryCachePath = "MemoryCachePath";
const char *const kPortraitDefault = "PortraitDefault";
const char *const kDenoiseAIDefault = "DenoiseAIDefault";
const char *const kLayersPaneNestLocation = "LayersPaneNestLocation";
const char *const kStackInspectDocPos = "StackInspectDocPos";

// A folder bookmark of the path, or null for an empty path.
ZNBookmark *folderBookmark(const QString &path)
{
    ZNBookmark *bookmark = nullptr;
    if (!path.isEmpty())
        ZNBookmark::create(path, true, bookmark);
    return bookmark;
}

// Gives up the held object and holds the new one, which already carries the
// reference the slot keeps.
template <typename T>
void replaceHeld(T *&slot, T *object)
{
    if (slot)
        slot->Release();
    slot = object;
}

// ---------------------------------------------------------------------------
// Stored forms of the plain member kinds.

template <typename T>
QVariant storedForm(const T &value, unsigned flags)
{
    if constexpr (std::is_same_v<T, bool>)
        return (flags & ELCachedKey::kBoolAsInteger) ? QVariant(value ? 1 : 0) : QVariant(value);
    else if constexpr (std::is_same_v<T, std::string>)
        return QString::fromStdString(value);
    else if constexpr (std::is_same_v<T, ZNExploreKey>)
        return value.toVariant();
    else if constexpr (std::is_same_v<T, QList<ZNExploreKey>>)
        return ELSettings::encodeExploreKeyList(value);
    else
        return QVariant::fromValue(value);
}

template <typename T>
T fromStoredForm(const QVariant &stored)
{
    if constexpr (std::is_same_v<T, bool>)
        return stored.toBool();
    else if constexpr (std::is_same_v<T, int>)
        return stored.toInt();
    else if constexpr (std::is_same_v<T, uint32_t>)
        return stored.toUInt();
    else if constexpr (std::is_same_v<T, double>)
        return stored.toDouble();
    else if constexpr (std::is_same_v<T, float>)
        return stored.toFloat();
    else if constexpr (std::is_same_v<T, QString>)
        return stored.toString();
    else if constexpr (std::is_same_v<T, QByteArray>)
        return stored.toByteArray();
    else if constexpr (std::is_same_v<T, std::string>)
        return stored.toString().toStdString();
    else if constexpr (std::is_same_v<T, ZNExploreKey>)
        return ZNExploreKey::fromVariant(stored);
    else
        return ELSettings::decodeExploreKeyList(stored.toByteArray());
}

} // namespace

// ---------------------------------------------------------------------------
// The passes

void ELSettings::readCachedGroup()
{
    QMutexLocker locker(&mStoreMutex);
    for (const ELCachedKey &row : cachedKeys())
        readCachedKey(row);
}

void ELSettings::writeCachedGroup()
{
    QMutexLocker locker(&mStoreMutex);
    for (const ELCachedKey &row : cachedKeys())
        writeCachedKey(row);
    writeLocalePlist();
}

void ELSettings::readCachedKey(const ELCachedKey &row)
{
    if (row.flags & ELCachedKey::kWriteOnly)
        return;
    std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), std::monostate>) {
                if (row.read)
                    (this->*row.read)();
            } else {
                auto &target = mCached.*member;
                using T = std::decay_t<decltype(target)>;
                if constexpr (std::is_same_v<T, ZNQtPath>) {
                    // Bytes that are no bookmark leave the path as it was.
                    readBookmarkPath(row.key, target);
                } else {
                    QVariant fallback = row.defaultValue;
                    if (row.defaultOf)
                        fallback = row.defaultOf(*this);
                    else if (row.flags & ELCachedKey::kCurrentAsDefault)
                        fallback = storedForm(target, row.flags);
                    target = fromStoredForm<T>(value(row.key, fallback));
                }
                if (row.afterRead)
                    (this->*row.afterRead)();
            }
        },
        row.member);
}

void ELSettings::writeCachedKey(const ELCachedKey &row)
{
    if ((row.flags & ELCachedKey::kReadOnly) || (row.writeIf && !row.writeIf(*this)))
        return;
    std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), std::monostate>) {
                if (row.write)
                    (this->*row.write)();
            } else {
                const auto &source = mCached.*member;
                if constexpr (std::is_same_v<std::decay_t<decltype(source)>, ZNQtPath>)
                    saveBookmarkForPath(row.key, source); // nothing for an empty path
                else
                    setValue(row.key, storedForm(source, row.flags));
            }
        },
        row.member);
}

const ELCachedKey *ELSettings::findCachedKey(const char *key) const
{
    for (const ELCachedKey &row : cachedKeys()) {
        if (std::strcmp(row.key, key) == 0)
            return &row;
    }
    return nullptr;
}

bool ELSettings::reloadCachedKey(const char *key)
{
    const ELCachedKey *row = findCachedKey(key);
    if (!row)
        return false;
    QMutexLocker locker(&mStoreMutex);
    readCachedKey(*row);
    return true;
}

bool ELSettings::saveCachedKey(const char *key)
{
    const ELCachedKey *row = findCachedKey(key);
    if (!row)
        return false;
    QMutexLocker locker(&mStoreMutex);
    writeCachedKey(*row);
    return true;
}

// ---------------------------------------------------------------------------
// Lists of catalog keys

QByteArray ELSettings::encodeExploreKeyList(const QList<ZNExploreKey> &keys)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const ZNExploreKey &key : keys)
        stream << key;
    return bytes;
}

QList<ZNExploreKey> ELSettings::decodeExploreKeyList(const QByteArray &bytes)
{
    QList<ZNExploreKey> keys;
    QDataStream stream(bytes);
    while (!stream.atEnd()) {
        ZNExploreKey key;
        stream >> key;
        if (stream.status() != QDataStream::Ok)
            break;
        if (key.isValid())
            keys.append(key);
    }
    return keys;
}

// ---------------------------------------------------------------------------
// Rules of single rows

void ELSettings::readSRGBProfileName()
{
    mSRGBProfileName = ZNCFStringToQString(kZNColorProfileDisplayNameSRGB);
}

void ELSettings::completeLastOpenPath()
{
    ZNQtPath &path = mCached.lastOpenPath;
    if (path.isEmpty())
        path.setPath(QStringLiteral("%1%2%3").arg(QDir::homePath(), QDir::separator(), tr("Pictures")), true);
    ZNBookmarkManager::sharedInstance()->checkOutPath(path);
}

void ELSettings::completeLastBrowsedTab()
{
    if (mCached.lastBrowsedTab.isEmpty())
        mCached.lastBrowsedTab = QStringLiteral("Browse");
}

void ELSettings::normaliseQuickExportCompression()
{
    QString &text = mCached.lastQuickExportCompressionType;
    text = compressionToText(compressionFromText(text));
}

void ELSettings::completeBrowseDiskCacheLocation()
{
    ZNQtPath &path = mCached.browseDiskCacheLocation;
    if (path.isEmpty())
        path = defaultBrowseCacheLocation();
    ZNBookmarkManager::sharedInstance()->checkOutPath(path);
}

void ELSettings::completeBrowseDefaultPhotoLocation()
{
    ZNQtPath &path = mCached.browseDefaultPhotoLocation;
    if (path.isEmpty())
        path = ZNQtPathUtils::picturesPath();
    ZNBookmarkManager::sharedInstance()->checkOutPath(path);
}

// Earlier versions kept the cloud folders as plain paths; a path found there
// becomes a bookmark and the plain key goes.
void ELSettings::readCloudFolders()
{
    readCloudFolderBookmark(kDropboxPathBM, kDropboxPath, true, mDropboxPathBM);
    readCloudFolderBookmark(kGoogleDrivePathBM, kGoogleDrivePath, false, mGoogleDrivePathBM);
    readCloudFolderBookmark(kSkyDrivePathBM, kSkyDrivePath, false, mSkyDrivePathBM);
}

void ELSettings::readCloudFolderBookmark(const char *bookmarkKey, const char *plainKey, bool removeWhenPathSet,
                                         ZNBookmark *&member)
{
    ZNBookmark *bookmark = nullptr;
    readBookmark(bookmarkKey, bookmark);
    if (!bookmark) {
        const QString plainPath = value(plainKey, QString()).toString();
        bookmark = folderBookmark(plainPath);
        if (bookmark || (removeWhenPathSet && !plainPath.isEmpty()))
            remove(QString::fromLatin1(plainKey));
    }
    replaceHeld(member, bookmark);
}

void ELSettings::writeCloudFolders()
{
    saveBookmark(kDropboxPathBM, mDropboxPathBM);
    saveBookmark(kGoogleDrivePathBM, mGoogleDrivePathBM);
    saveBookmark(kSkyDrivePathBM, mSkyDrivePathBM);
}

void ELSettings::readBrowseLastBrowsedPath()
{
    // A location is always made; bytes that are no dictionary leave it empty.
    auto *location = new BRViewLocation;
    const QByteArray bytes = value(kBrowseLastBrowsedPath).toByteArray();
    if (!bytes.isEmpty())
        location->setData(bytes);
    replaceHeld(mBrowseLastBrowsedPath, location);
}

void ELSettings::writeBrowseLastBrowsedPath()
{
    if (mBrowseLastBrowsedPath)
        setValue(kBrowseLastBrowsedPath, mBrowseLastBrowsedPath->data());
}

void ELSettings::readPluginsPathBookmark()
{
    ZNBookmark *bookmark = nullptr;
    readBookmark(kPluginsPathBM, bookmark);
    replaceHeld(mPluginsPathBM, bookmark);
}

void ELSettings::writePluginsPathBookmark()
{
    saveBookmark(kPluginsPathBM, mPluginsPathBM);
}

void ELSettings::readLastBrowsedPathBookmark()
{
    ZNBookmark *bookmark = nullptr;
    readBookmark(kLastBrowsedPathBM, bookmark);
    if (!bookmark)
        bookmark = folderBookmark(QStringLiteral("%1%2%3").arg(QDir::homePath(), QStringLiteral("/"), tr("Pictures")));
    replaceHeld(mLastBrowsedPathBM, bookmark);
}

void ELSettings::writeLastBrowsedPathBookmark()
{
    saveBookmark(kLastBrowsedPathBM, mLastBrowsedPathBM);
}

void ELSettings::readMemoryCacheBookmark()
{
    ZNBookmark *bookmark = nullptr;
    readBookmark(kMemoryCachePath, bookmark);
    if (!bookmark)
        bookmark = folderBookmark(defaultMemoryCacheLocation());
    replaceHeld(mMemoryCachePath, bookmark);
    if (mMemoryCachePath)
        mMemoryCachePath->checkout();
}

void ELSettings::writeMemoryCacheBookmark()
{
    saveBookmark(kMemoryCachePath, mMemoryCachePath);
}

// The bundles keep their default styles themselves; the store only carries
// them between runs.
void ELSettings::readBundleDefaultStyles()
{
    ZNCoreStackBundlePortrait::setDefaultStyle(
        value(kPortraitDefault, ZNCoreStackBundlePortrait::getDefaultStyle()).toInt());
    ZNCoreStackBundleDenoiseAI::setDefaultStyle(
        value(kDenoiseAIDefault, ZNCoreStackBundleDenoiseAI::getDefaultStyle()).toInt());
}

void ELSettings::writeBundleDefaultStyles()
{
    setValue(kPortraitDefault, ZNCoreStackBundlePortrait::getDefaultStyle());
    setValue(kDenoiseAIDefault, ZNCoreStackBundleDenoiseAI::getDefaultStyle());
}

// Users who have run the program before keep the floating layout they know;
// a first start gets the docked one.
void ELSettings::placeLayoutPanesOnFirstStart()
{
    const int placement = mCached.applicationLaunchCount > 1 ? 1 : 2;
    if (!contains(QString::fromLatin1(kLayersPaneNestLocation)))
        setLayersPaneNestLocation(placement);
    if (!contains(QString::fromLatin1(kStackInspectDocPos)))
        setStackInspectDocPos(placement);
}

// ---------------------------------------------------------------------------
// Held objects and single composite values. The setters take a reference to
// the new object before giving up the old one, so that setting the object
// already held keeps it alive.

void ELSettings::setBrowseLastBrowsedPath(BRViewLocation *location)
{
    ZNReplaceReference(mBrowseLastBrowsedPath, location);
}

void ELSettings::setPluginsPathBookmark(ZNBookmark *bookmark)
{
    ZNReplaceReference(mPluginsPathBM, bookmark);
}

void ELSettings::setLastBrowsedPathBookmark(ZNBookmark *bookmark)
{
    ZNReplaceReference(mLastBrowsedPathBM, bookmark);
}

void ELSettings::setMemoryCacheBookmark(ZNBookmark *bookmark)
{
    ZNReplaceReference(mMemoryCachePath, bookmark);
}

void ELSettings::setDropboxPathBookmark(ZNBookmark *bookmark)
{
    ZNReplaceReference(mDropboxPathBM, bookmark);
}

void ELSettings::setGoogleDriveBookmark(ZNBookmark *bookmark)
{
    ZNReplaceReference(mGoogleDrivePathBM, bookmark);
}

void ELSettings::setOneDriveBookmark(ZNBookmark *bookmark)
{
    ZNReplaceReference(mSkyDrivePathBM, bookmark);
}

void ELSettings::reloadDocEditOptions()
{
    const QByteArray bytes = value(kDocEditOptions).toByteArray();
    if (bytes.isEmpty())
        saveDocEditOptions();
    else
        mDocEditOptions.fromData(bytes); // bytes that do not parse change nothing
}

void ELSettings::saveDocEditOptions()
{
    QByteArray bytes;
    mDocEditOptions.toData(bytes);
    setValue(kDocEditOptions, bytes);
}

namespace {
void saveList(ELSettings &settings, const char *key, const ELFileListPersister &list)
{
    QByteArray bytes;
    list.save(bytes);
    settings.setValue(key, bytes);
}
} // namespace

// Bytes that are not a list leave the list as it was.
void ELSettings::reloadRecentFiles()
{
    mRecentFiles.load(value(kRecentFilesBM).toByteArray());
}

void ELSettings::saveRecentFiles()
{
    saveList(*this, kRecentFilesBM, mRecentFiles);
}

void ELSettings::reloadExternalEditors()
{
    mExternalEditors.load(value(kExternalEditorsBM).toByteArray());
}

void ELSettings::saveExternalEditors()
{
    saveList(*this, kExternalEditorsBM, mExternalEditors);
}

void ELSettings::reloadSubfolderViewRoots()
{
    mSubfolderViewRoots.load(value(kSubfolderViewRoots).toByteArray());
}

void ELSettings::saveSubfolderViewRoots()
{
    saveList(*this, kSubfolderViewRoots, mSubfolderViewRoots);
}
