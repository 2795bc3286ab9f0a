// The cached group: values read into members once and written back together.

#include "app/settings/ELSettings.h"

#include "app/shell/ELHostConfig.h"
#include "browse/views/BRViewLocation.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/tyl/ZNBookmark.h"
#include "platform/tyl/ZNBookmarkManager.h"

#include <QtCore/QDir>

namespace {

const char *const kLastOpenPath = "LastOpenPath";
const char *const kLastBrowserColumnMode = "LastBrowserColumnMode";
const char *const kLastPresetExportPath = "LastPresetExportPath";
const char *const kPresetBrowserViewMode = "PresetBrowserViewMode";

const char *const kDropboxPathBM = "DropboxPathBM";
const char *const kDropboxPath = "DropboxPath";
const char *const kGoogleDrivePathBM = "kGoogleDrivePathBM";
const char *const kGoogleDrivePath = "kGoogleDrivePath";
const char *const kSkyDrivePathBM = "SkyDrivePathBM";
const char *const kSkyDrivePath = "SkyDrivePath";

const char *const kLightroomColorspace = "LightroomColorspace";
const char *const kLightroomFileType = "LightroomFileType";
const char *const kLightroomBitDepth = "LightroomBitDepth";
const char *const kLightroomResolutionUnits = "LightroomResolutionUnits";
const char *const kLightroomResolution = "LightroomResolution";
const char *const kLightroomStackWithOriginal = "LightroomStackWithOriginal";
const char *const kLightroomUseOriginalWithSinglePSD = "LightroomUseOriginalWithSinglePSD";
const char *const kLightroomAskEveryTime = "LightroomAskEveryTime";

const char *const kRecentFilesBM = "RecentFilesBM";
const char *const kDocEditOptions = "DocEditOptions";
const char *const kExternalEditorsBM = "ExternalEditorsBM";
const char *const kSubfolderViewRoots = "RootPathsThatSupportSubfolderViewEnabled";

const char *const kES10MigrateStarted = "ES10MigrateStarted";
const char *const kES10MigrateFinished = "ES10MigrateFinished";
const char *const kEffectsModuleTabNameSelected = "EffectsModuleTabNameSelected";

const char *const kBrowseLastBrowsedPath = "BrowseLastBrowsedPath";
const char *const kPluginsPathBM = "PluginsPathBM";
const char *const kLastBrowsedPathBM = "LastBrowsedPathBM";
const char *const kMemoryCachePath = "MemoryCachePath";

// A folder bookmark of the path, or null for an empty path.
ZNBookmark *folderBookmark(const QString &path)
{
    ZNBookmark *bookmark = nullptr;
    if (!path.isEmpty())
        ZNBookmark::create(path, true, bookmark);
    return bookmark;
}

// The current product's per-user data folder as a file-system path; empty
// when there is none.
QString productDataFolder()
{
    CFURLRef url = ZNQtPathUtils::getUserAppDataPathForProduct(ELHostConfig::sharedInstance()->productName());
    if (!url)
        return QString();
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString text = ZNCFStringToQString(path);
    if (path)
        CFRelease(path);
    CFRelease(url);
    return text;
}

} // namespace

int ELSettings::defaultLightroomFileType()
{
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    const bool hasEffectsModules = config->productIsPhotoSuite() || config->productIsEffects()
                                   || config->productIsHDR() || config->productIsPortrait()
                                   || config->productIsSkyReplacement();
    if (hasEffectsModules)
        return 4;
    return config->productIsHushline() ? 5 : 0;
}

// ---------------------------------------------------------------------------
// The cached read. Key groups come in the order in which the file has always
// been read; a group keeps its keys together.

void ELSettings::readCachedGroup()
{
    QMutexLocker locker(&mStoreMutex);
    readCachedBrowsing();
    readCachedHostEditors();
    readCachedLists();
    readCachedBookmarks();
}

void ELSettings::readCachedBrowsing()
{
    readBookmarkPath(kLastOpenPath, mLastOpenPath);
    if (mLastOpenPath.isEmpty()) {
        const QString pictures = QStringLiteral("%1%2%3").arg(QDir::homePath(), QDir::separator(), tr("Pictures"));
        mLastOpenPath.setPath(pictures, true);
    }
    ZNBookmarkManager::sharedInstance()->checkOutPath(mLastOpenPath);

    mLastBrowserColumnMode = value(kLastBrowserColumnMode, QStringLiteral("2")).toInt();
    mLastPresetExportPath = value(kLastPresetExportPath, QString()).toString();
    mPresetBrowserViewMode = value(kPresetBrowserViewMode, 0).toInt();

    readCloudFolderBookmark(kDropboxPathBM, kDropboxPath, true, mDropboxPathBM);
    readCloudFolderBookmark(kGoogleDrivePathBM, kGoogleDrivePath, false, mGoogleDrivePathBM);
    readCloudFolderBookmark(kSkyDrivePathBM, kSkyDrivePath, false, mSkyDrivePathBM);
}

// Earlier versions kept the cloud folders as plain paths; a path found there
// becomes a bookmark and the plain key goes.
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
    if (member)
        member->Release();
    member = bookmark;
}

void ELSettings::readCachedHostEditors()
{
    mLightroomColorspace = value(kLightroomColorspace, 1).toInt();
    mLightroomFileType = value(kLightroomFileType, defaultLightroomFileType()).toInt();
    mLightroomBitDepth = value(kLightroomBitDepth, 16).toInt();
    mLightroomResolutionUnits = value(kLightroomResolutionUnits, 1).toInt();
    mLightroomResolution = value(kLightroomResolution, 300).toInt();
    mLightroomStackWithOriginal = boolValue(kLightroomStackWithOriginal, true);
    mLightroomUseOriginalWithSinglePSD = boolValue(kLightroomUseOriginalWithSinglePSD, true);
    mLightroomAskEveryTime = boolValue(kLightroomAskEveryTime, true);
}

void ELSettings::readCachedLists()
{
    // Bytes that are not a list leave the list as it was.
    mRecentFiles.load(value(kRecentFilesBM).toByteArray());
    reloadDocEditOptions();
    mExternalEditors.load(value(kExternalEditorsBM).toByteArray());
    mSubfolderViewRoots.load(value(kSubfolderViewRoots).toByteArray());

    mES10MigrateStarted = value(kES10MigrateStarted, 0).toInt();
    mES10MigrateFinished = value(kES10MigrateFinished, 0).toInt();
    mEffectsModuleTabNameSelected = value(kEffectsModuleTabNameSelected, QString()).toString();

    // A location is always made; bytes that are no dictionary leave it empty.
    auto *location = new BRViewLocation;
    const QByteArray locationBytes = value(kBrowseLastBrowsedPath).toByteArray();
    if (!locationBytes.isEmpty())
        location->setData(locationBytes);
    setBrowseLastBrowsedPath(location);
    location->Release();
}

void ELSettings::readCachedBookmarks()
{
    auto replace = [](ZNBookmark *&member, ZNBookmark *bookmark) {
        if (member)
            member->Release();
        member = bookmark;
    };
    ZNBookmark *bookmark = nullptr;
    readBookmark(kPluginsPathBM, bookmark);
    replace(mPluginsPathBM, bookmark);

    readBookmark(kLastBrowsedPathBM, bookmark);
    if (!bookmark)
        bookmark = folderBookmark(QStringLiteral("%1%2%3").arg(QDir::homePath(), QStringLiteral("/"), tr("Pictures")));
    replace(mLastBrowsedPathBM, bookmark);

    readBookmark(kMemoryCachePath, bookmark);
    if (!bookmark)
        bookmark = folderBookmark(productDataFolder());
    replace(mMemoryCachePath, bookmark);
    if (mMemoryCachePath)
        mMemoryCachePath->checkout();
}

void ELSettings::reloadDocEditOptions()
{
    const QByteArray bytes = value(kDocEditOptions).toByteArray();
    if (bytes.isEmpty())
        saveDocEditOptions();
    else
        mDocEditOptions.fromData(bytes);
}

void ELSettings::saveDocEditOptions()
{
    QByteArray bytes;
    mDocEditOptions.toData(bytes);
    setValue(kDocEditOptions, bytes);
}

void ELSettings::setBrowseLastBrowsedPath(BRViewLocation *location)
{
    if (location)
        location->AddRef();
    if (mBrowseLastBrowsedPath)
        mBrowseLastBrowsedPath->Release();
    mBrowseLastBrowsedPath = location;
}

// ---------------------------------------------------------------------------
// The cached write, in the order of the cached read's groups.

void ELSettings::writeCachedGroup()
{
    QMutexLocker locker(&mStoreMutex);
    writeCachedBrowsing();
    writeCachedHostEditors();
    writeCachedLists();
    writeCachedBookmarks();
    writeLocalePlist();
}

void ELSettings::writeCachedBrowsing()
{
    saveBookmarkForPath(kLastOpenPath, mLastOpenPath);
    setValue(kPresetBrowserViewMode, mPresetBrowserViewMode);
    setValue(kLastBrowserColumnMode, mLastBrowserColumnMode);
    setValue(kLastPresetExportPath, mLastPresetExportPath);
    if (mBrowseLastBrowsedPath)
        setValue(kBrowseLastBrowsedPath, mBrowseLastBrowsedPath->data());
    saveBookmark(kDropboxPathBM, mDropboxPathBM);
    saveBookmark(kGoogleDrivePathBM, mGoogleDrivePathBM);
    saveBookmark(kSkyDrivePathBM, mSkyDrivePathBM);
}

void ELSettings::writeCachedHostEditors()
{
    setValue(kLightroomColorspace, mLightroomColorspace);
    setValue(kLightroomFileType, mLightroomFileType);
    setValue(kLightroomBitDepth, mLightroomBitDepth);
    setValue(kLightroomResolutionUnits, mLightroomResolutionUnits);
    setValue(kLightroomResolution, mLightroomResolution);
    setValue(kLightroomStackWithOriginal, mLightroomStackWithOriginal);
    setValue(kLightroomUseOriginalWithSinglePSD, mLightroomUseOriginalWithSinglePSD);
    setValue(kLightroomAskEveryTime, mLightroomAskEveryTime);
}

void ELSettings::writeCachedLists()
{
    setValue(kEffectsModuleTabNameSelected, mEffectsModuleTabNameSelected);
    setValue(kES10MigrateStarted, mES10MigrateStarted);
    setValue(kES10MigrateFinished, mES10MigrateFinished);

    QByteArray bytes;
    mRecentFiles.save(bytes);
    setValue(kRecentFilesBM, bytes);
    bytes.clear();
    mSubfolderViewRoots.save(bytes);
    setValue(kSubfolderViewRoots, bytes);
    saveDocEditOptions();
    bytes.clear();
    mExternalEditors.save(bytes);
    setValue(kExternalEditorsBM, bytes);
}

void ELSettings::writeCachedBookmarks()
{
    saveBookmark(kPluginsPathBM, mPluginsPathBM);
    saveBookmark(kLastBrowsedPathBM, mLastBrowsedPathBM);
    saveBookmark(kMemoryCachePath, mMemoryCachePath);
}
