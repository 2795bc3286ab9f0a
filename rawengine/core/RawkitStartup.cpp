#include "rawengine/core/RawkitStartup.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <atomic>
#include <cstdio>

namespace {

constexpr int kErrPathNotConvertible = 1034;
constexpr int kErrCannotRead = 1003;
constexpr int kErrNoObjectGiven = 1026;

std::atomic<int> gMatchReferenceDisabled{0};
std::atomic<int> gLensCorrectionLogging{0};
std::atomic<bool> gDebug{false};
std::atomic<bool> gInitialized{false};

QMutex gInitMutex;
QByteArray gSupportFolder;   // written once under gInitMutex, before gInitialized

// The engine is a library of its own and does not share the program's log
// object; its few errors go to standard error in the log's event form.
int logged(int code, int line)
{
    std::fprintf(stderr, "Event %d (RawkitStartup.cpp:%d)\n", code, line);
    return code;
}

// A file URL as a native path; empty when the URL names none.
QString filePath(CFURLRef url)
{
    if (!url)
        return QString();
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    if (!path)
        return QString();
    const QString text = ZNCFStringToQString(path);
    CFRelease(path);
    return text;
}

// The support files are read whole; the engine keeps what it needs of them.
bool readable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.readAll();
    return file.error() == QFileDevice::NoError;
}

struct CropSize {
    const char *camera;
    int x;
    int y;
};

// The cameras whose raw files carry no default crop of their own.
constexpr CropSize kDefaultCropSizes[] = {
    {"Canon EOS 5D Mark III", 5760, 3840},
    {"Nikon D750", 6016, 4016},
    {"Olympus E-P3", 4032, 3024},
    {"Sony ILCE-7M3", 6000, 4000},
};

CFNumberRef intNumber(int value)
{
    return CFNumberCreate(nullptr, kCFNumberIntType, &value);
}

} // namespace

extern "C" int RawkitInit(CFURLRef cameraList, CFURLRef cameraSpecs, CFURLRef isoSpecs)
{
    QMutexLocker lock(&gInitMutex);
    if (gInitialized)
        return 0;

    const QString paths[] = {filePath(cameraList), filePath(cameraSpecs), filePath(isoSpecs)};
    for (const QString &path : paths) {
        if (path.isEmpty())
            return logged(kErrPathNotConvertible, __LINE__);
    }
    for (const QString &path : paths) {
        if (!readable(path))
            return logged(kErrCannotRead, __LINE__);
    }
    gSupportFolder = QDir::toNativeSeparators(QFileInfo(paths[1]).absolutePath()).toUtf8();
    gInitialized = true;
    return 0;
}

extern "C" bool RawkitIsInitialized(void)
{
    return gInitialized;
}

extern "C" const char *RawkitGetSupportFolder(void)
{
    return gInitialized ? gSupportFolder.constData() : "";
}

extern "C" void RawkitDisableMatchReference(int disable)
{
    gMatchReferenceDisabled = disable;
}

extern "C" int RawkitIsMatchReferenceDisabled(void)
{
    return gMatchReferenceDisabled;
}

extern "C" int RawkitCreateDefaultCropSizeTable(CFMutableDictionaryRef *outTable)
{
    if (!outTable)
        return kErrNoObjectGiven;
    CFMutableDictionaryRef table =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (const CropSize &entry : kDefaultCropSizes) {
        CFMutableDictionaryRef size =
            CFDictionaryCreateMutable(nullptr, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFNumberRef x = intNumber(entry.x);
        CFNumberRef y = intNumber(entry.y);
        CFDictionarySetValue(size, CFSTR("x"), x);
        CFDictionarySetValue(size, CFSTR("y"), y);
        CFRelease(x);
        CFRelease(y);
        CFStringRef name = CFStringCreateWithCString(nullptr, entry.camera, kCFStringEncodingUTF8);
        CFDictionarySetValue(table, name, size);
        CFRelease(name);
        CFRelease(size);
    }
    *outTable = table;
    return 0;
}

extern "C" void RawkitSetLensCorrectionLogging(int enabled)
{
    gLensCorrectionLogging = enabled;
}

extern "C" int RawkitIsLensCorrectionLoggingEnabled(void)
{
    return gLensCorrectionLogging;
}

extern "C" void setZNRawDebug(bool enabled)
{
    gDebug = enabled;
}

extern "C" bool getZNRawDebug(void)
{
    return gDebug;
}
