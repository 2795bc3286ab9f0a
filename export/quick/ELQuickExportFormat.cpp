#include "export/quick/ELQuickExportTypes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace ELQuickExportFormat {

QString extensionForType(int fileType)
{
    switch (fileType) {
    case kJPEG: return QStringLiteral("jpg");
    case kTIFF: return QStringLiteral("tif");
    case kPSB: return QStringLiteral("psb");
    case kPNG: return QStringLiteral("png");
    case kDNG: return QStringLiteral("dng");
    case kNative: return QStringLiteral("znphoto");
    case kJXL: return QStringLiteral("jxl");
    default: return QStringLiteral("psd");
    }
}

static QStringList acceptedSuffixes(int fileType, bool &known)
{
    known = true;
    switch (fileType) {
    case kJPEG: return {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    case kTIFF: return {QStringLiteral("tif"), QStringLiteral("tiff")};
    case kPSD: return {QStringLiteral("psd")};
    case kPSB: return {QStringLiteral("psb")};
    case kPNG: return {QStringLiteral("png")};
    case kDNG: return {QStringLiteral("dng")};
    case kNative: return {QStringLiteral("znphoto")};
    case kJXL: return {QStringLiteral("jxl")};
    default: known = false; return {};
    }
}

bool hasAcceptedSuffix(const QString &name, int fileType)
{
    bool known = false;
    const QStringList suffixes = acceptedSuffixes(fileType, known);
    if (!known)
        return true;
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

QString nameWithExtension(const QString &name, int fileType)
{
    const QString trimmed = name.trimmed();
    if (hasAcceptedSuffix(trimmed, fileType))
        return trimmed;
    return trimmed + QLatin1Char('.') + extensionForType(fileType);
}

QString renamedForType(const QString &name, int fileType)
{
    QString base = QFileInfo(name).completeBaseName();
    if (base.isEmpty())
        base = name;
    if (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    return base + QLatin1Char('.') + extensionForType(fileType);
}

int typeOfPath(const ZNQtPath &path)
{
    const QString suffix = path.suffix().toLower();
    if (suffix == QLatin1String("psd"))
        return kPSD;
    if (suffix == QLatin1String("psb"))
        return kPSB;
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return kTIFF;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return kJPEG;
    if (suffix == QLatin1String("png"))
        return kPNG;
    if (suffix == QLatin1String("dng"))
        return kDNG;
    if (suffix == QLatin1String("jxl"))
        return kJXL;
    if (suffix == QLatin1String("znphoto"))
        return kNative;
    return 0;
}

double estimateMegabytes(const EstimateInput &in)
{
    if (in.width <= 0 || in.height <= 0)
        return 0.0;
    const double p = double(in.width) * double(in.height);
    const double b = in.bitDepth == 16 ? 2.0 : 1.0;
    switch (in.fileType) {
    case kJPEG:
    case kJXL: return 3.0 * p / std::max(18.0 - in.quality * 0.125, 2.0) / 1e6;
    case kTIFF: {
        const double c = in.removeTransparency ? 3.0 : 4.0;
        const double k = in.compression == 205 ? 0.83 : in.compression == 204 ? 0.65 : 1.0;
        return c * p * b * k / 1e6;
    }
    case kPSD:
    case kPSB:
    case kNative: return 4.0 * p * b * (in.flatten ? 1 : std::max(in.layerCount, 1)) / 1e6;
    case kDNG: return 3.0 * p * b / 1e6;
    case kPNG: return 4.0 * p * b * 0.65 / 1e6;
    default: return 0.0;
    }
}

QString estimateText(double megabytes)
{
    if (!(megabytes > 0.0))
        return QCoreApplication::translate("ELQuickExportDialog", "Estimated File Size: Not Available");
    const QString number = QString::number(megabytes, 'f', megabytes < 1.0 ? 1 : 0);
    return QCoreApplication::translate("ELQuickExportDialog", "Estimated File Size: %1MB").arg(number);
}

bool isLargeDocument(uint64_t bytes, int width, int height)
{
    return bytes + kSizeSlack > (uint64_t(1) << 31) || width > 30000 || height > 30000;
}

bool fitsUnder4GB(uint64_t bytes)
{
    return bytes + kSizeSlack < (uint64_t(1) << 32);
}

} // namespace ELQuickExportFormat
