// The two property-list files that programs outside this one read: the host
// editor's edit options and the interface language of the filter plug-in.

#include "app/settings/ELSettings.h"

#include "app/shell/ELHostConfig.h"
#include "platform/core/ZNFileMgr.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNUtils.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNQtPathUtils.h"

#include <QtCore/QFileInfo>

namespace {

constexpr int kUserCancelled = 1007;

CFStringRef colorSpaceName(int colorspace)
{
    switch (colorspace) {
    case 0:
        return CFSTR("sRGB");
    case 2:
        return CFSTR("ProPhotoRGB");
    default:
        return CFSTR("AdobeRGB");
    }
}

CFStringRef fileTypeName(int fileType)
{
    switch (fileType) {
    case 1:
        return CFSTR("ORIGINAL");
    case 2:
        return CFSTR("TIFF");
    case 3:
        return CFSTR("JPEG");
    case 4:
        return CFSTR("SMART_PHOTO_PSD");
    case 5:
        return CFSTR("DNG");
    default:
        return CFSTR("PSD");
    }
}

// The host editor's reader expects the flags as the texts "true" and
// "false", not as property-list booleans.
CFStringRef flagText(bool flag)
{
    return flag ? CFSTR("true") : CFSTR("false");
}

void setInteger(CFMutableDictionaryRef dictionary, CFStringRef key, int value)
{
    const int32_t number = value;
    CFNumberRef cfNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number);
    CFDictionarySetValue(dictionary, key, cfNumber);
    CFRelease(cfNumber);
}

CFMutableDictionaryRef createDictionary()
{
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

// The configured product's per-user data folder; null when there is none.
CFURLRef createProductDataFolderURL()
{
    return ZNQtPathUtils::getUserAppDataPathForProduct(ELHostConfig::sharedInstance()->productName());
}

QString filePath(CFURLRef url)
{
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString text = ZNCFStringToQString(path);
    if (path)
        CFRelease(path);
    return text;
}

CFURLRef createFileURL(const QString &path, bool isFolder)
{
    CFStringRef text = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, isFolder);
    CFRelease(text);
    return url;
}

// Writes the dictionary as the whole XML property-list file.
int writePropertyListFile(CFDictionaryRef dictionary, const QString &path)
{
    CFDataRef xml = ZNUtilsCreateXMLData(dictionary);
    CFURLRef url = createFileURL(path, false);
    const int result = ZNFileMgrWriteFileContents(url, xml);
    CFRelease(url);
    if (xml)
        CFRelease(xml);
    return result;
}

int ensureFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return 0;
    CFURLRef url = createFileURL(path, true);
    const int result = ZNFileMgrCreateDirectory(url);
    CFRelease(url);
    return result;
}

} // namespace

void ELSettings::lightroomEditOptions(CFMutableDictionaryRef dictionary) const
{
    CFDictionarySetValue(dictionary, CFSTR("color_space"), colorSpaceName(mCached.lightroomColorspace));
    CFDictionarySetValue(dictionary, CFSTR("file_type"), fileTypeName(mCached.lightroomFileType));
    setInteger(dictionary, CFSTR("bit_depth"), mCached.lightroomBitDepth);
    setInteger(dictionary, CFSTR("resolution"), mCached.lightroomResolution);
    CFDictionarySetValue(dictionary, CFSTR("resolution_units"),
                         mCached.lightroomResolutionUnits == 1 ? CFSTR("inch") : CFSTR("cm"));
    CFDictionarySetValue(dictionary, CFSTR("stack_with_original"), flagText(mCached.lightroomStackWithOriginal));
    CFDictionarySetValue(dictionary, CFSTR("use_original_for_single_PSD"),
                         flagText(mCached.lightroomUseOriginalWithSinglePSD));
    CFDictionarySetValue(dictionary, CFSTR("ask_edit_options_every_time"), flagText(mCached.lightroomAskEveryTime));
}

int ELSettings::writeSharedPreferencesFile()
{
    CFURLRef folderURL = createProductDataFolderURL();
    if (!folderURL)
        return 0;
    const QString folder = filePath(folderURL);
    CFRelease(folderURL);
    if (folder.isEmpty())
        return 0;
    if (const int result = ensureFolder(folder))
        return result;

    CFMutableDictionaryRef dictionary = createDictionary();
    lightroomEditOptions(dictionary);
    const int result = writePropertyListFile(dictionary, folder + QStringLiteral("/ExactoLayersLRPrefs.plist"));
    CFRelease(dictionary);
    return result;
}

int ELSettings::addLanguageToDictionary(CFMutableDictionaryRef dictionary) const
{
    CFStringRef name = ZNCFStringCreateFromQString(QLocale::languageToString(language()));
    CFDictionarySetValue(dictionary, CFSTR("language"), name);
    CFRelease(name);
    return 0;
}

unsigned ELSettings::writeLocalePlist()
{
    if (ZNProcessGetSandboxed())
        return 0;
    CFURLRef folderURL = createProductDataFolderURL();
    if (!folderURL)
        return 0;
    QString folder = filePath(folderURL);
    CFRelease(folderURL);
    if (folder.isEmpty())
        return 0;

    // The file lives one level above the product's own folder, where the
    // plug-ins of every product find it.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder.truncate(folder.lastIndexOf(QLatin1Char('/')));
    folder.truncate(folder.lastIndexOf(QLatin1Char('/')) + 1);

    int result = ensureFolder(folder);
    if (result != 0) {
        if (result != kUserCancelled)
            ZNLogEvent(result, __FILE__, __LINE__);
        return unsigned(result);
    }
    CFMutableDictionaryRef dictionary = createDictionary();
    addLanguageToDictionary(dictionary);
    result = writePropertyListFile(dictionary, folder + QStringLiteral("locale.plist"));
    CFRelease(dictionary);
    if (result != 0 && result != kUserCancelled)
        ZNLogEvent(result, __FILE__, __LINE__);
    return unsigned(result);
}
