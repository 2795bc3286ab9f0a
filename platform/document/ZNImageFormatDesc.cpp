// The formats the library knows: names, file types, extensions, and which
// of them the writer handles.

#include "platform/document/ZNImageFormatWrite.h"

#include "platform/document/ZNDocURLPath.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

struct ZNImageFormatDesc {
    int type = 0;
    bool transparency = false;
    bool writable = false;
    CFStringRef displayName = nullptr;   // kept for the process
    CFArrayRef extensions = nullptr;     // of CFStringRef, kept for the process
};

namespace {

struct Entry {
    int type;
    const char *name;
    bool transparency;
    bool writable;
    std::vector<const char *> extensions;   // the preferred first
};

// The order is that of a file type list: the written formats first. Made
// once and kept for the process (never destroyed, so that the strings the
// descriptors hold stay theirs to the end, even while static objects are
// torn down).
const std::vector<ZNImageFormatDesc> &descriptors()
{
    static const std::vector<ZNImageFormatDesc> *const all = new std::vector<ZNImageFormatDesc>([] {
        const Entry entries[] = {
            {kZNImageFormatTypeJPEG, "JPEG", false, true, {"jpg", "jpeg", "jpe"}},
            {kZNImageFormatTypeTIFF, "TIFF", true, true, {"tif", "tiff"}},
            {kZNImageFormatTypePNG, "PNG", true, true, {"png"}},
            {kZNImageFormatTypePSD, "PSD", true, true, {"psd"}},
            {kZNImageFormatTypePSB, "PSB", true, true, {"psb"}},
            {kZNImageFormatTypeJPEG2000, "JPEG 2000", true, true, {"jp2", "j2k"}},
            {kZNImageFormatTypeDNG, "DNG", false, true, {"dng"}},
            {kZNImageFormatTypeZNPhoto, "ZNPhoto", true, false, {"znphoto"}},
            {kZNImageFormatTypeHEIC, "HEIC", true, true, {"heic", "heif"}},
            {kZNImageFormatTypeJPEGXL, "JPEG XL", true, true, {"jxl"}},
        };
        std::vector<ZNImageFormatDesc> descs;
        for (const Entry &entry : entries) {
            ZNImageFormatDesc desc;
            desc.type = entry.type;
            desc.transparency = entry.transparency;
            desc.writable = entry.writable;
            desc.displayName = CFStringCreateWithCString(nullptr, entry.name, kCFStringEncodingUTF8);
            std::vector<const void *> values;
            for (const char *extension : entry.extensions)
                values.push_back(CFStringCreateWithCString(nullptr, extension, kCFStringEncodingUTF8));
            desc.extensions = CFArrayCreate(nullptr, values.data(), CFIndex(values.size()), &kCFTypeArrayCallBacks);
            for (const void *value : values)
                CFRelease(value);
            descs.push_back(desc);
        }
        return descs;
    }());
    return *all;
}

const ZNImageFormatDesc *descForType(int type)
{
    for (const ZNImageFormatDesc &desc : descriptors()) {
        if (desc.type == type)
            return &desc;
    }
    return nullptr;
}

int typeOfSuffix(const QString &suffix)
{
    const QString lower = suffix.toLower();
    for (const ZNImageFormatDesc &desc : descriptors()) {
        for (CFIndex i = 0; i < CFArrayGetCount(desc.extensions); ++i) {
            if (ZNCFStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(desc.extensions, i))) == lower)
                return desc.type;
        }
    }
    return kZNImageFormatTypeUnknown;
}

CFArrayRef createArray(bool writableOnly)
{
    std::vector<const void *> values;
    for (const ZNImageFormatDesc &desc : descriptors()) {
        if (!writableOnly || desc.writable)
            values.push_back(&desc);
    }
    // The descriptors are not CF objects: no callbacks.
    return CFArrayCreate(nullptr, values.data(), CFIndex(values.size()), nullptr);
}

} // namespace

CFArrayRef ZNImageFormatGetImageFormatDescs()
{
    static const CFArrayRef all = createArray(false);
    return all;
}

CFArrayRef ZNImageFormatGetExportDescsCopy()
{
    return createArray(true);
}

CFStringRef ZNImageFormatDescGetDisplayName(ZNImageFormatDescRef desc)
{
    return desc ? desc->displayName : nullptr;
}

int ZNImageFormatDescGetType(ZNImageFormatDescRef desc)
{
    return desc ? desc->type : kZNImageFormatTypeUnknown;
}

CFArrayRef ZNImageFormatDescGetExtensions(ZNImageFormatDescRef desc)
{
    return desc ? desc->extensions : nullptr;
}

int ZNImageFormatDescGetTransparency(ZNImageFormatDescRef desc)
{
    return desc && desc->transparency ? 1 : 0;
}

int ZNImageFormatGetTypeFromPath(CFURLRef fileURL)
{
    const QString path = ZNDocPathOfURL(fileURL);
    if (path.isEmpty())
        return kZNImageFormatTypeUnknown;
    return typeOfSuffix(QFileInfo(path).suffix());
}

CFStringRef ZNImageFormatGetPreferredExtensionByType(int fileType)
{
    const ZNImageFormatDesc *desc = descForType(fileType);
    if (!desc || CFArrayGetCount(desc->extensions) == 0)
        return nullptr;
    return static_cast<CFStringRef>(CFArrayGetValueAtIndex(desc->extensions, 0));
}

CFURLRef ZNImageFormatCreateValidPath(CFURLRef fileURL, int fileType)
{
    const QString path = ZNDocPathOfURL(fileURL);
    CFStringRef preferred = ZNImageFormatGetPreferredExtensionByType(fileType);
    if (path.isEmpty() || !preferred)
        return nullptr;
    const QFileInfo info(path);
    QString valid = path;
    const QString suffix = info.suffix();
    if (suffix.isEmpty() || typeOfSuffix(suffix) != fileType) {
        const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
        valid = base + QLatin1Char('.') + ZNCFStringToQString(preferred);
    }
    CFStringRef text = ZNCFStringCreateFromQString(valid);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
    CFRelease(text);
    return url;
}
