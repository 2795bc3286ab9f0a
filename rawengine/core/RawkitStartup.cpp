#include "rawengine/core/RawkitStartup.h"

#include "platform/core/ZNCoreText.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/RawkitInterface.h"
#include "rawengine/processing/ZNRawLensSupport.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kVersion = 440;

// The engine state: one per process, never torn down.
std::atomic<bool> gMatchReferenceDisabled{false};
std::atomic<bool> gLensCorrectionLogging{false};
std::atomic<bool> gLogPerformance{false};
std::atomic<int> gDebug{0};
std::atomic<int> gInitialized{0};
std::atomic<ZNRawLensSupport *> gLensSupport{nullptr};

// Held by RawkitInit and RawkitReloadLensModels for their whole run.
QMutex gInitMutex;
QByteArray gSupportFolder; // written once under gInitMutex, before gInitialized

// A path copy of the core library, freed on every way out.
struct PathCopy {
    explicit PathCopy(CFURLRef url) : text(ZNFileMgrGetFileSystemRepresentationUnicharCopy(url)) {}
    ~PathCopy() { std::free(text); }
    PathCopy(const PathCopy &) = delete;
    PathCopy &operator=(const PathCopy &) = delete;
    QString toString() const { return text ? QString::fromUtf16(reinterpret_cast<const char16_t *>(text)) : QString(); }
    UniChar *text;
};

struct UrlRef {
    explicit UrlRef(CFURLRef u) : url(u) {}
    ~UrlRef()
    {
        if (url)
            CFRelease(url);
    }
    UrlRef(const UrlRef &) = delete;
    UrlRef &operator=(const UrlRef &) = delete;
    CFURLRef url;
};

// Loads the "lensdb" sub-folder of folder; the init mutex is held.
int loadLensDatabase(CFURLRef folder)
{
    const UrlRef lensFolder(folder ? CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("lensdb"), true)
                                   : nullptr);
    const PathCopy path(lensFolder.url);
    if (!path.text)
        return RAWKIT_LOGGED(rawkit::kErrNoPath);
    ZNRawLensSupport *support = gLensSupport.load();
    if (!support) {
        support = new ZNRawLensSupport;
        gLensSupport.store(support);
    }
    if (!support->loadDatabase(path.toString()))
        return RAWKIT_LOGGED(rawkit::kErrLoad);
    return 0;
}

CFNumberRef intNumber(int value)
{
    return CFNumberCreate(nullptr, kCFNumberIntType, &value);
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

} // namespace

extern "C" int RawkitInit(CFURLRef cameraList, CFURLRef cameraSpecs, CFURLRef isoSpecs)
{
    return rawkitGuarded(__LINE__, [&]() -> int {
        QMutexLocker lock(&gInitMutex);
        if (gInitialized.load() > 0)
            return 0;

        const PathCopy camerasPath(cameraList);
        if (!camerasPath.text)
            return RAWKIT_LOGGED(rawkit::kErrNoPath);
        const PathCopy specPath(cameraSpecs);
        if (!specPath.text)
            return RAWKIT_LOGGED(rawkit::kErrNoPath);
        const PathCopy isoPath(isoSpecs);
        if (!isoPath.text)
            return RAWKIT_LOGGED(rawkit::kErrNoPath);

        if (!ZNRawFileSupport::loadCameraSupportFiles(camerasPath.toString(), specPath.toString(), isoPath.toString(),
                                                      true))
            return RAWKIT_LOGGED(rawkit::kErrLoad);

        const UrlRef folder(CFURLCreateCopyDeletingLastPathComponent(nullptr, cameraSpecs));
        const int lensResult = RAWKIT_LOGGED(loadLensDatabase(folder.url));

        gSupportFolder = QDir::toNativeSeparators(QFileInfo(specPath.toString()).absolutePath()).toUtf8();
        gInitialized.store(1);
        return lensResult;
    });
}

extern "C" int RawkitReloadLensModels(CFURLRef folder)
{
    return rawkitGuarded(__LINE__, [&]() -> int {
        QMutexLocker lock(&gInitMutex);
        return loadLensDatabase(folder);
    });
}

extern "C" bool RawkitIsInitialized(void)
{
    return gInitialized.load() > 0;
}

extern "C" const char *RawkitGetSupportFolder(void)
{
    return RawkitIsInitialized() ? gSupportFolder.constData() : "";
}

extern "C" int RawkitGetVersion(void)
{
    return kVersion;
}

extern "C" void RawkitDisableMatchReference(bool disabled)
{
    gMatchReferenceDisabled = disabled;
}

extern "C" bool RawkitIsMatchReferenceDisabled(void)
{
    return gMatchReferenceDisabled;
}

extern "C" void RawkitSetLensCorrectionLogging(bool enabled)
{
    gLensCorrectionLogging = enabled;
}

extern "C" bool RawkitGetLensCorrectionLogging(void)
{
    return gLensCorrectionLogging;
}

extern "C" void RawkitSetLogPeformance(bool enabled)
{
    gLogPerformance = enabled;
}

extern "C" bool RawkitGetLogPerformance(void)
{
    return gLogPerformance;
}

extern "C" int RawkitCreateDefaultCropSizeTable(CFMutableDictionaryRef *outTable)
{
    if (!outTable)
        return rawkit::kErrMissing;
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

extern "C" void setZNRawDebug(bool enabled)
{
    gDebug = enabled ? 1 : 0;
}

extern "C" bool getZNRawDebug(void)
{
    return gDebug.load(std::memory_order_relaxed) != 0;
}

ZNRawLensSupport *RawkitLensSupport()
{
    return gLensSupport.load();
}
