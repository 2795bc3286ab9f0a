// The metadata of photo files is outside input: whatever bytes a file
// holds, reading its metadata (EXIF, IPTC and XMP through exiv2, HEIF
// blocks through libheif) and every typed value gives a value or an error
// code, never a crash, a hang or a read out of bounds.
//
// The reader takes files, so each input is written to a file first; its
// first byte picks the name's suffix, as a name that claims a kind changes
// what a failure means.

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNMetaData.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

const char *const kSuffixes[] = {"jpg", "heic", "tif", "png", "webp", "cr2", "xmp", "bin"};

void release(CFTypeRef value)
{
    if (value)
        CFRelease(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const char *suffix = kSuffixes[data[0] % (sizeof kSuffixes / sizeof kSuffixes[0])];
    const QString path = QDir::tempPath() + QStringLiteral("/metadata-fuzz-%1.%2")
                                                .arg(qint64(getpid()))
                                                .arg(QLatin1String(suffix));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    CFStringRef text = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
    CFRelease(text);

    ZNMetaDataRef metaData = nullptr;
    if (ZNMetaDataCreateFromFile(url, &metaData) == 0) {
        release(ZNMetaDataGetMakeCopy(metaData));
        release(ZNMetaDataGetModelCopy(metaData));
        release(ZNMetaDataGetLensModelCopy(metaData));
        ZNMetaDataExposure exposure;
        ZNMetaDataGetExposure(metaData, &exposure);
        ZNMetaDataDateTime date;
        ZNMetaDataGetDateTime(metaData, &date);
        double latitude = 0, longitude = 0, altitude = 0;
        ZNMetaDataGetGPS(metaData, &latitude, &longitude, &altitude);
        ZNMetaDataGetOrientation(metaData);
        ZNMetaDataGetColorSpace(metaData);
        ZNMetaDataGetRating(metaData);
        release(ZNMetaDataGetLabelCopy(metaData));
        release(ZNMetaDataGetKeywordsCopy(metaData));
        release(ZNMetaDataGetHierarchicalKeywordsCopy(metaData));
        int32_t width = 0, height = 0;
        ZNMetaDataGetDimensions(metaData, &width, &height);
        release(ZNMetaDataShowCopy(metaData, kZNMetaDataValueText));
        CFDataRef xmp = nullptr;
        ZNMetaDataGetXMP(metaData, &xmp);
        release(xmp);
        ZNMetaDataRelease(metaData);
    }
    CFRelease(url);
    QFile::remove(path);
    return 0;
}
