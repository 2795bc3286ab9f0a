#include "edit/backup/PCBackupMgr.h"

#include "edit/save/ZNCoreStackDocSave.h"

#include "platform/core/ZNFileMgr.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

namespace {

constexpr const char *kSource = "Source/Common/Plugin/Process/PCBackupMgr";

QMutex gFolderMutex;
ZNQtPath gFolder;

int logged(int code, int line)
{
    if (code != 0 && code != 1007)
        ZNLogEvent(code, kSource, line);
    return code;
}

struct CFHolder {
    CFTypeRef p = nullptr;
    ~CFHolder()
    {
        if (p)
            CFRelease(p);
    }
};

CFURLRef fileURL(const QString &path, bool folder)
{
    CFStringRef text = ZNCFStringCreateFromQString(path);
    CFURLRef url = text ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, folder)
                        : nullptr;
    if (text)
        CFRelease(text);
    return url;
}

QString pathOf(CFURLRef url)
{
    CFStringRef text = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString path = text ? ZNCFStringToQString(text) : QString();
    if (text)
        CFRelease(text);
    return path;
}

// Writes into a new temporary file beside target, then moves it over
// target; write fills the temporary file. Nothing changes at target unless
// everything was written.
template <typename Write>
int writeThenReplace(const QString &target, Write write)
{
    CFHolder folder{fileURL(QFileInfo(target).absolutePath(), true)};
    CFHolder targetURL{fileURL(target, false)};
    CFURLRef temp = nullptr;
    int result = ZNFileMgrCreateUniqueFileNameTemp(static_cast<CFURLRef>(folder.p), CFSTR("temp"), 0, &temp);
    if (result != 0)
        return result;
    CFHolder tempHolder{temp};
    result = write(temp);
    if (result == 0)
        result = ZNFileMgrReplaceFileWithFile(temp, static_cast<CFURLRef>(targetURL.p));
    if (result != 0)
        QFile::remove(pathOf(temp));
    return result;
}

} // namespace

PCBackupMgr::PCBackupMgr() = default;

PCBackupMgr::~PCBackupMgr()
{
    setBackupSettings(nullptr);
}

ZNQtPath PCBackupMgr::backupFolder()
{
    {
        QMutexLocker lock(&gFolderMutex);
        if (!gFolder.isEmpty())
            return gFolder;
    }
    return ZNQtPathUtils::getUserAppDataPathForProduct(QCoreApplication::applicationName(), QString(), true)
        .appended(QStringLiteral("ProcessBackup"), true);
}

void PCBackupMgr::setBackupFolder(const ZNQtPath &folder)
{
    QMutexLocker lock(&gFolderMutex);
    gFolder = folder;
}

QString PCBackupMgr::baseName(const QString &fileName, const QString &guid)
{
    // Both come from outside (a file name, a catalog record): neither may
    // lead out of the backup folder.
    const auto clean = [](QString text) {
        text.replace(QLatin1Char('/'), QLatin1Char('_'));
        text.replace(QLatin1Char('\\'), QLatin1Char('_'));
        return text;
    };
    return QStringLiteral("%1 - %2").arg(clean(fileName), clean(guid));
}

int PCBackupMgr::ensureFolder(ZNQtPath *outFolder)
{
    const ZNQtPath folder = backupFolder();
    if (folder.isEmpty())
        return 1026;
    if (const int result = ZNQtPathUtils::createDirectory(folder))
        return result;
    *outFolder = folder;
    return 0;
}

void PCBackupMgr::setBackupSettings(CFDataRef data)
{
    if (data)
        CFRetain(data);
    if (mBackupSettings)
        CFRelease(mBackupSettings);
    mBackupSettings = data;
}

int PCBackupMgr::backup(TYLHost *host, ZNCoreStackDocCtrlr *docCtrlr, const QString &guid, bool withDocument)
{
    if (!docCtrlr || docCtrlr->docPath().isEmpty())
        return 1026;
    const QString base = baseName(QFileInfo(docCtrlr->docPath()).fileName(), guid);
    ZNQtPath folder;
    int result = ensureFolder(&folder);
    if (result != 0)
        return logged(result, __LINE__);
    mSettingsBackupPath = folder.appended(QStringLiteral("%1.settings.backup").arg(base), false);

    CFDataRef archive = nullptr;
    result = docCtrlr->createArchive(archive);
    if (result != 0)
        return logged(result, __LINE__);
    CFHolder archiveHolder{archive};
    result = writeThenReplace(mSettingsBackupPath.path(),
                              [archive](CFURLRef temp) { return ZNFileMgrWriteFileContents(temp, archive); });
    if (result != 0)
        return logged(result, __LINE__);

    if (!withDocument)
        return 0;
    mDocBackupPath = folder.appended(QStringLiteral("%1.backup.znphoto").arg(base), false);
    // The saver writes from its own copy, through a temporary file that
    // replaces the previous backup only once it is whole.
    ZNCoreStackDocSave saver;
    return saver.saveBackup(host, docCtrlr, mDocBackupPath);
}

int PCBackupMgr::loadBackup(const ZNQtPath &photoPath, const QString &guid)
{
    setBackupSettings(nullptr);
    const QString base = baseName(photoPath.fileName(), guid);
    ZNQtPath folder;
    int result = ensureFolder(&folder);
    if (result != 0)
        return logged(result, __LINE__);
    const ZNQtPath settingsPath = folder.appended(QStringLiteral("%1.settings.backup").arg(base), false);
    mDocBackupPath = folder.appended(QStringLiteral("%1.backup.znphoto").arg(base), false);
    if (!QFileInfo::exists(settingsPath.path()))
        return 0;
    mSettingsBackupPath = settingsPath;
    QByteArray bytes;
    result = ZNQtPathUtils::readFileContentsCopy(settingsPath, bytes);
    if (result != 0)
        return logged(result, __LINE__);
    CFDataRef data = ZNCFDataCreateFromByteArray(bytes);
    setBackupSettings(data);
    if (data)
        CFRelease(data);
    return 0;
}

void PCBackupMgr::removeBackup()
{
    if (!mSettingsBackupPath.isEmpty())
        QFile::remove(mSettingsBackupPath.path());
    if (!mDocBackupPath.isEmpty())
        QFile::remove(mDocBackupPath.path());
    setBackupSettings(nullptr);
}
