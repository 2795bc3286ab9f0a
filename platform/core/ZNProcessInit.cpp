#include "platform/core/ZNProcessInit.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

// Nothing to prepare: the original set up process-wide exception and
// priority handling that Linux processes do not need.
int ZNProcessInit()
{
    return 0;
}

// Leaves out the vectorised image kernels' dispatch tables; the code here
// uses the compiler's own vectorisation.
int ZNAccelerateInit()
{
    return 0;
}

// Nothing to tear down; see ZNAccelerateInit.
int ZNAccelerateShutdown()
{
    return 0;
}

// Leaves out the sanitizer report file: sanitised builds report to
// standard error.
int ZNAddressSanitizerSetupReportPath()
{
    return 0;
}

int ZNFileMgrGetFolderPathCopy(int, int kind, CFStringRef subfolder, CFURLRef *outURL)
{
    if (!outURL)
        return 1026;
    *outURL = nullptr;
    QString base;
    switch (kind) {
    case kZNFolderKindUserData: base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); break;
    case kZNFolderKindTemporary: base = QDir::tempPath(); break;
    case kZNFolderKindDocuments: base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
    case kZNFolderKindPictures: base = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); break;
    case kZNFolderKindDesktop: base = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); break;
    case kZNFolderKindCache: base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation); break;
    case kZNFolderKindConfig: base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); break;
    case kZNFolderKindApplication:
        base = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
        break;
    case kZNFolderKindHome: base = QDir::homePath(); break;
    default: return 1009;
    }
    if (base.isEmpty())
        return 1002;
    QString path = base;
    const QString sub = ZNCFStringToQString(subfolder);
    if (!sub.isEmpty())
        path = QDir::cleanPath(base + QLatin1Char('/') + sub);
    CFStringRef s = ZNCFStringCreateFromQString(path);
    *outURL = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, true);
    CFRelease(s);
    return *outURL ? 0 : 1002;
}

int ZNFileMgrRecycleItemCopy(CFURLRef url, CFURLRef *outURL)
{
    if (outURL)
        *outURL = nullptr;
    CFStringRef cfPath = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    if (!cfPath)
        return 1026;
    const QString source = QFileInfo(ZNCFStringToQString(cfPath)).absoluteFilePath();
    CFRelease(cfPath);
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists() && !sourceInfo.isSymLink())
        return 1059;

    // The framework follows the desktop's trash rules (the home trash, or
    // the trash at the top of another volume) and writes the record that
    // lets a file manager restore the item. It never falls back to copying
    // and deleting, so a failure leaves the item where it was. Qt 6.4 does
    // not create the folders above the home trash, and when it cannot make
    // the trash it moves the item into "files" below the current working
    // folder instead; so the home trash is made here first, and without it
    // nothing is moved.
    const QString homeTrash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    if (!QDir().mkpath(homeTrash + QStringLiteral("/files")) || !QDir().mkpath(homeTrash + QStringLiteral("/info"))) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    QFile::setPermissions(homeTrash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString pathInTrash;
    if (!QFile::moveToTrash(source, &pathInTrash)) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    if (outURL) {
        CFStringRef s = ZNCFStringCreateFromQString(pathInTrash);
        *outURL = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, QFileInfo(pathInTrash).isDir());
        CFRelease(s);
    }
    return 0;
}

std::string ZNUtilsCFStringToStdString(CFStringRef str)
{
    return ZNCFStringToQString(str).toStdString();
}
