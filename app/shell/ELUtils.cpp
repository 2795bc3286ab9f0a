#include "app/shell/ELUtils.h"

#include "app/settings/ELSettings.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/tyl/TYLSettings.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace {
constexpr int kErrNotOffered = 1025;
}

int ELUtils::readFileData(const QString &path, CFDataRef &out)
{
    out = nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return int(file.error());
    const qint64 size = file.size();
    CFMutableDataRef data = CFDataCreateMutable(kCFAllocatorDefault, 0);
    CFDataSetLength(data, CFIndex(size));
    const qint64 read = size > 0 ? file.read(reinterpret_cast<char *>(CFDataGetMutableBytePtr(data)), size) : 0;
    if (read != size) {
        CFRelease(data);
        const int error = int(file.error());
        return error != 0 ? error : int(QFileDevice::ReadError);
    }
    out = data;
    return 0;
}

TYLSettings *ELUtils::createProductSettings(CFStringRef productID)
{
    ZNProductRef product = ZNProductGetProduct(productID, nullptr);
    if (!product)
        return nullptr;
    return new TYLSettings(QSettings::IniFormat, QSettings::UserScope,
                           ZNCFStringToQString(ZNProductGetPrefFolder(product)),
                           ZNCFStringToQString(ZNProductGetPrefName(product)));
}

namespace {

// The formats the image library reads. The library does not list its
// formats yet, so they are kept here until it does; the open dialogs and
// every "is this a photo" test read this one table.
const ELImageFormatDesc kReadableImageFormats[] = {
    {{"jpg", "jpeg", "jpe"}, false},
    {{"png"}, true},
    {{"tif", "tiff"}, true},
    {{"heic", "heif"}, true},
    {{"webp"}, true},
    {{"avif"}, true},
    {{"jxl"}, true},
    {{"psd", "psb"}, true},
    {{"bmp"}, false},
    {{"gif"}, true},
    // Camera raw files.
    {{"dng", "3fr", "arw", "cr2", "cr3", "crw", "erf", "fff", "iiq", "kdc", "mef", "mos", "mrw",
      "nef", "nrw", "orf", "pef", "raf", "raw", "rw2", "rwl", "sr2", "srf", "srw", "x3f"},
     false},
};

// Factors of the big browse preview for the "fitsize" option 0 to 8.
constexpr double kFitSizeFactors[] = {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2};

int roundUpPastMultipleOf8(int value)
{
    return value - value % 8 + 8;
}

} // namespace

bool ELImageFormatLists::supports(const QString &extension) const
{
    return extensions.contains(extension, Qt::CaseInsensitive);
}

ELImageFormatLists ELUtils::imageFormatFilters(const QList<ELImageFormatDesc> &formats)
{
    ELImageFormatLists lists;
    lists.dialogFilter = QStringLiteral("Images (");
    for (const ELImageFormatDesc &format : formats) {
        for (const QString &extension : format.extensions) {
            const QString pattern = QStringLiteral("*.%1").arg(extension);
            lists.extensions.append(extension);
            lists.dialogFilter += pattern + QLatin1Char(' ');
            if (format.transparency)
                lists.transparentPatterns += pattern + QLatin1Char(' ');
            lists.patterns.append(pattern);
        }
    }
    lists.dialogFilter += QLatin1Char(')');
    return lists;
}

ELImageFormatLists ELUtils::imageFormatFilters()
{
    return imageFormatFilters(
        QList<ELImageFormatDesc>(std::begin(kReadableImageFormats), std::end(kReadableImageFormats)));
}

const ELImageFormatLists &ELUtils::imageFormatLists()
{
    // Batch jobs ask from worker threads; the local static is built once,
    // and every thread waits for that build.
    static const ELImageFormatLists lists = imageFormatFilters();
    return lists;
}

QString ELUtils::imageFileDialogFilter()
{
    return imageFormatLists().dialogFilter;
}

QString ELUtils::transparentImageFilter()
{
    return imageFormatLists().transparentPatterns;
}

QStringList ELUtils::imagePatterns()
{
    return imageFormatLists().patterns;
}

bool ELUtils::isSupportedImageExtension(const QString &extension)
{
    return imageFormatLists().supports(extension);
}

void ELUtils::computeBrowseFitSizes(int largestScreenSide, int factor, int factorBig, int fitSizeOption,
                                    int catalogFitSize, QSize &previewSize, QSize &bigPreviewSize)
{
    previewSize = QSize(830, 854);
    bigPreviewSize = QSize(830, 854);
    if (largestScreenSide != 0) {
        if (factor > 0) {
            const int side = (largestScreenSide - 25) / factor;
            previewSize = QSize(side, side);
        }
        if (factorBig > 0) {
            const int side = (largestScreenSide - 25) / factorBig;
            bigPreviewSize = QSize(side, side);
        }
    }
    if (fitSizeOption != 0) {
        // An option outside the table leaves the big size as it is.
        if (fitSizeOption > 0 && fitSizeOption < int(std::size(kFitSizeFactors))) {
            const double f = kFitSizeFactors[fitSizeOption];
            bigPreviewSize = QSize(int(bigPreviewSize.width() * f), int(bigPreviewSize.height() * f));
        }
    } else {
        const double f = catalogFitSize == 1 ? 0.8 : 0.5;
        if (bigPreviewSize.width() * f > previewSize.width())
            bigPreviewSize = QSize(int(bigPreviewSize.width() * f), int(bigPreviewSize.height() * f));
    }
    previewSize = QSize(roundUpPastMultipleOf8(previewSize.width()), roundUpPastMultipleOf8(previewSize.height()));
    bigPreviewSize = QSize(roundUpPastMultipleOf8(bigPreviewSize.width()), roundUpPastMultipleOf8(bigPreviewSize.height()));
}

void ELUtils::browseFitSizes(QSize &previewSize, QSize &bigPreviewSize)
{
    int largest = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QSize size = screen->size();
        const double ratio = screen->devicePixelRatio();
        for (const double side : {size.width() * ratio, size.height() * ratio}) {
            const double rounded = std::clamp(std::round(side), double(INT_MIN), double(INT_MAX));
            largest = std::max(largest, int(rounded));
        }
    }
    const ELSettings *settings = ELSettings::sharedInstance();
    const int factor = settings ? int(settings->magicSizePreviewFactor()) : 3;
    const int factorBig = settings ? int(settings->magicSizePreviewFactorBig()) : 1;
    const int catalogFitSize = settings ? settings->catalogFitSize() : 0;
    const int option = ZNConfig::sharedInstance()->valueInt(QStringLiteral("browse"), QStringLiteral("fitsize"), 0);
    computeBrowseFitSizes(largest, factor, factorBig, option, catalogFitSize, previewSize, bigPreviewSize);
}

int ELUtils::createCloudProxy(const ZNExploreKey &key, int option, ZNProgressRef progress, CFDataRef *out)
{
    // Reduced copies are rendered by the preview service, which renders
    // nothing yet; cloud sync is told that it cannot have one.
    Q_UNUSED(key);
    Q_UNUSED(option);
    Q_UNUSED(progress);
    if (out)
        *out = nullptr;
    return kErrNotOffered;
}
