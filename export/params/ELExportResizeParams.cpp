#include "export/params/ELExportResizeParams.h"

#include "export/params/ELExportJson.h"
#include "platform/core/ZNLog.h"

#include <QtCore/QCoreApplication>

#include <cmath>

namespace {

constexpr int kErrBadValue = 1005;
constexpr int kErrUnsupported = 1025;

// Halves away from zero; values beyond the 32-bit range (and NaN) give 0
// rather than undefined behaviour.
int roundToInt(double value)
{
    const double rounded = std::round(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return 0;
    return int(rounded);
}

int truncToInt(double value)
{
    const double truncated = std::trunc(value);
    if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0))
        return 0;
    return int(truncated);
}

bool isKnownUnit(int unit)
{
    return unit >= ELExportResizeParams::kUnitPixels && unit <= ELExportResizeParams::kUnitMillimetres;
}

// A length in unit at r pixels per inch, in pixels.
double lengthToPixels(double length, int unit, double r)
{
    switch (unit) {
    case ELExportResizeParams::kUnitInches:
        return length * r;
    case ELExportResizeParams::kUnitCentimetres:
        return length * r * ELExportResizeParams::kInchesPerCentimetre;
    case ELExportResizeParams::kUnitMillimetres:
        return length * r * ELExportResizeParams::kInchesPerMillimetre;
    default:
        return length;
    }
}

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

std::shared_ptr<ELExportResizeParams> ELExportResizeParams::clone() const
{
    return std::make_shared<ELExportResizeParams>(*this);
}

int ELExportResizeParams::fromJson(const QJsonObject &object)
{
    using namespace ELExportJson;
    enabled = readBool(object, "enabled", false);
    expanded = readBool(object, "expanded", false);
    type = readInt(object, "type", kTypeFixedDimensions);
    dontEnlarge = readBool(object, "dontEnlarge", false);
    rotateToMatch = readBool(object, "rotateToMatch", false);
    resolution = readDouble(object, "resolution", 300.0);
    resUnits = readInt(object, "resUnits", kPixelsPerInch);
    lockProportions = readBool(object, "lockProportions", true);
    resizeByLongEdge = readDouble(object, "resizeByLongEdge", 0.0);
    resizeByLongEdgeUnits = readInt(object, "resizeByLongEdgeUnits", kUnitPixels);
    resizeByShortEdge = readDouble(object, "resizeByShortEdge", 0.0);
    resizeByShortEdgeUnits = readInt(object, "resizeByShortEdgeUnits", kUnitPixels);
    percentage = readDouble(object, "percentage", 100.0);
    megapixels = readInt(object, "megapixels", 0);
    crop = readInt(object, "crop", 0);
    method = readInt(object, "method", 3);
    const QJsonObject fixed = object.value(QLatin1String("fixedDimensions")).toObject();
    width = float(readDouble(fixed, "width", 0.0));
    height = float(readDouble(fixed, "height", 0.0));
    dimensionUnits = readInt(object, "dimensionUnits", kUnitPixels);
    return 0;
}

QJsonObject ELExportResizeParams::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("enabled"), enabled);
    object.insert(QLatin1String("expanded"), expanded);
    object.insert(QLatin1String("type"), type);
    object.insert(QLatin1String("dontEnlarge"), dontEnlarge);
    object.insert(QLatin1String("rotateToMatch"), rotateToMatch);
    object.insert(QLatin1String("resolution"), resolution);
    object.insert(QLatin1String("resUnits"), resUnits);
    object.insert(QLatin1String("lockProportions"), lockProportions);
    object.insert(QLatin1String("resizeByLongEdge"), resizeByLongEdge);
    object.insert(QLatin1String("resizeByLongEdgeUnits"), resizeByLongEdgeUnits);
    object.insert(QLatin1String("resizeByShortEdge"), resizeByShortEdge);
    object.insert(QLatin1String("resizeByShortEdgeUnits"), resizeByShortEdgeUnits);
    object.insert(QLatin1String("percentage"), percentage);
    object.insert(QLatin1String("megapixels"), megapixels);
    object.insert(QLatin1String("crop"), crop);
    object.insert(QLatin1String("method"), method);
    object.insert(QLatin1String("dimensionUnits"), dimensionUnits);
    if (type == kTypeFixedDimensions || type == kTypeWidth || type == kTypeHeight) {
        QJsonObject fixed;
        fixed.insert(QLatin1String("width"), double(width));
        fixed.insert(QLatin1String("height"), double(height));
        object.insert(QLatin1String("fixedDimensions"), fixed);
    }
    return object;
}

QString ELExportResizeParams::summary() const
{
    const QString r = resolutionUnitsLabel(resUnits);
    const QString res = number(resolution);
    switch (type) {
    case kTypeFixedDimensions:
        return QStringLiteral("%1%2 x %3%4 @ %5 %6")
            .arg(number(width), unitsLabel(dimensionUnits), number(height), unitsLabel(dimensionUnits), res, r);
    case kTypeLongEdge:
        return QStringLiteral("%1%2 Long Side @ %3 %4")
            .arg(number(resizeByLongEdge), unitsLabel(resizeByLongEdgeUnits), res, r);
    case kTypeShortEdge:
        return QStringLiteral("%1%2 Short Side @ %3 %4")
            .arg(number(resizeByShortEdge), unitsLabel(resizeByShortEdgeUnits), res, r);
    case kTypeWidth:
        return QStringLiteral("%1%2 Width @ %3 %4").arg(number(width), unitsLabel(dimensionUnits), res, r);
    case kTypeHeight:
        return QStringLiteral("%1%2 Height @ %3 %4").arg(number(height), unitsLabel(dimensionUnits), res, r);
    case kTypeMegapixels:
        return QStringLiteral("%1 Megapixels @ %2 %3").arg(QString::number(megapixels), res, r);
    case kTypePercentage:
        return QStringLiteral("%1% @ %2 %3").arg(number(percentage), res, r);
    default:
        return QString();
    }
}

double ELExportResizeParams::pixelsPerInch() const
{
    const float r = float(resolution);
    if (resUnits == kPixelsPerCentimetre)
        return double(r) * kCentimetresPerInch;
    return double(r);
}

bool ELExportResizeParams::boxInPixels(ZNSize &box) const
{
    box = ZNSize{};
    if (!isKnownUnit(dimensionUnits))
        return false;
    if (dimensionUnits == kUnitPixels) {
        box = ZNSize{roundToInt(width), roundToInt(height)};
        return true;
    }
    const double r = pixelsPerInch();
    box.width = truncToInt(float(lengthToPixels(width, dimensionUnits, r)));
    box.height = truncToInt(float(lengthToPixels(height, dimensionUnits, r)));
    return true;
}

int ELExportResizeParams::outputSize(const ZNRect &source, ZNRect &output) const
{
    int result = 0;
    switch (type) {
    case kTypeNone:
        // Nothing to resize to: the caller skips resizing, no fault.
        return kErrUnsupported;
    case kTypeFixedDimensions:
        result = fixedDimensionsSize(source, output);
        break;
    case kTypeLongEdge:
        result = edgeSize(source, output, true);
        break;
    case kTypeShortEdge:
        result = edgeSize(source, output, false);
        break;
    case kTypeWidth:
        result = sideSize(source, output, true);
        break;
    case kTypeHeight:
        result = sideSize(source, output, false);
        break;
    case kTypeMegapixels:
        result = megapixelsSize(source, output);
        break;
    case kTypePercentage:
        result = percentageSize(source, output);
        break;
    default:
        return 0;
    }
    return result;
}

int ELExportResizeParams::fixedDimensionsSize(const ZNRect &source, ZNRect &output) const
{
    ZNSize box;
    if (!boxInPixels(box))
        return ZN_LOG_FAILURE(kErrUnsupported);
    // Only when both proportions exist does the crop mode matter; an
    // unknown mode is refused rather than guessed.
    if (box.height != 0 && source.height != 0 && crop != kCropFill && crop != kCropFit)
        return ZN_LOG_FAILURE(kErrUnsupported);
    output = ZNRect{0, 0, box.width, box.height};
    return 0;
}

int ELExportResizeParams::edgeSize(const ZNRect &source, ZNRect &output, bool longEdge) const
{
    if (!(resolution > 0))
        return ZN_LOG_FAILURE(kErrBadValue);
    const double edge = longEdge ? resizeByLongEdge : resizeByShortEdge;
    const int unit = longEdge ? resizeByLongEdgeUnits : resizeByShortEdgeUnits;
    const float length = float(lengthToPixels(edge, unit, pixelsPerInch()));
    const float w = float(source.width), h = float(source.height);
    // The edge named goes to the height when the photo's height is that
    // edge, else to the width; the other side keeps the proportions.
    const bool edgeIsHeight = longEdge ? source.height > source.width : source.width > source.height;
    if (edgeIsHeight) {
        output = ZNRect{0, 0, h != 0 ? roundToInt(length / h * w) : 0, roundToInt(length)};
    } else {
        output = ZNRect{0, 0, roundToInt(length), w != 0 ? roundToInt(length / w * h) : 0};
    }
    return 0;
}

int ELExportResizeParams::sideSize(const ZNRect &source, ZNRect &output, bool byWidth) const
{
    if (!(resolution > 0))
        return ZN_LOG_FAILURE(kErrBadValue);
    ZNSize box;
    boxInPixels(box);   // an unknown unit leaves a 0 x 0 box
    const float w = float(source.width), h = float(source.height);
    if (byWidth) {
        const float side = float(box.width);
        output = ZNRect{0, 0, box.width, w != 0 ? roundToInt(side / w * h) : 0};
    } else {
        const float side = float(box.height);
        output = ZNRect{0, 0, h != 0 ? roundToInt(side / h * w) : 0, box.height};
    }
    return 0;
}

int ELExportResizeParams::megapixelsSize(const ZNRect &source, ZNRect &output) const
{
    const double sourceMegapixels = double(source.width) * double(source.height) / 1000000.0;
    // An empty source has no proportions to keep.
    if (!(sourceMegapixels > 0) || megapixels <= 0) {
        output = ZNRect{};
        return 0;
    }
    const double scale = std::sqrt(double(megapixels) / sourceMegapixels);
    output = ZNRect{0, 0, roundToInt(source.width * scale), roundToInt(source.height * scale)};
    return 0;
}

int ELExportResizeParams::percentageSize(const ZNRect &source, ZNRect &output) const
{
    if (!(percentage > 0 && percentage <= 400))
        return ZN_LOG_FAILURE(kErrBadValue);
    const double factor = percentage / 100.0;
    output = ZNRect{0, 0, roundToInt(source.width * factor), roundToInt(source.height * factor)};
    return 0;
}

QString ELExportResizeParams::unitsLabel(int unit)
{
    switch (unit) {
    case kUnitPixels:
        return QCoreApplication::translate("ELExportResizeParams", "px");
    case kUnitInches:
        return QCoreApplication::translate("ELExportResizeParams", "in");
    case kUnitCentimetres:
        return QCoreApplication::translate("ELExportResizeParams", "cm");
    case kUnitMillimetres:
        return QCoreApplication::translate("ELExportResizeParams", "mm");
    default:
        return QString();
    }
}

QString ELExportResizeParams::resolutionUnitsLabel(int unit)
{
    switch (unit) {
    case kPixelsPerInch:
        return QCoreApplication::translate("ELExportResizeParams", "ppi");
    case kPixelsPerCentimetre:
        return QCoreApplication::translate("ELExportResizeParams", "ppcm");
    default:
        return QString();
    }
}

float convertResizeUnits(int fromUnit, float value, int toUnit, double pixelsPerInch)
{
    const double pixels = lengthToPixels(value, fromUnit, pixelsPerInch);
    switch (toUnit) {
    case ELExportResizeParams::kUnitInches:
        return float(pixels / pixelsPerInch);
    case ELExportResizeParams::kUnitCentimetres:
        return float(pixels / (pixelsPerInch * ELExportResizeParams::kInchesPerCentimetre));
    case ELExportResizeParams::kUnitMillimetres:
        return float(pixels / (pixelsPerInch * ELExportResizeParams::kInchesPerMillimetre));
    default:
        return float(pixels);
    }
}

double convertResolutionUnits(int resolutionUnit, double resolution, int wantedUnit)
{
    float perInch = float(resolution);
    if (resolutionUnit == ELExportResizeParams::kPixelsPerCentimetre)
        perInch = perInch * 2.54f;
    if (wantedUnit == ELExportResizeParams::kPixelsPerCentimetre)
        return double(perInch / 2.54f);
    return double(perInch);
}

int resolutionUnitToResizeUnit(int resolutionUnit)
{
    switch (resolutionUnit) {
    case ELExportResizeParams::kPixelsPerInch:
        return ELExportResizeParams::kUnitPixels;
    case ELExportResizeParams::kPixelsPerCentimetre:
        return ELExportResizeParams::kUnitCentimetres;
    default:
        return 0;
    }
}
