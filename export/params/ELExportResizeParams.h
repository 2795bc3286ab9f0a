#pragma once

// How an exported image is scaled: to fixed dimensions, by its long or
// short edge, to a width or height, to a number of megapixels or by a
// percentage; the units its lengths are given in, the output resolution
// and the resampling method. Also the size arithmetic that turns a source
// pixel size into an output pixel size, the unit conversions the resize
// and metadata panes share, and the one-line summary of the preset list.
//
// The conversion constants are single-precision values widened to double,
// so that sizes match earlier releases bit for bit. Halves round away from
// zero everywhere.

#include "platform/core/ZNGeometry.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <memory>

class ELExportResizeParams
{
public:
    enum Type : int {
        kTypeNone = 0,
        kTypeFixedDimensions = 1,
        kTypeLongEdge = 2,
        kTypeShortEdge = 3,
        kTypeWidth = 4,
        kTypeHeight = 5,
        kTypeMegapixels = 6,
        kTypePercentage = 7,
    };
    // Length units of the sizes.
    enum Unit : int { kUnitPixels = 1, kUnitInches = 2, kUnitCentimetres = 3, kUnitMillimetres = 4 };
    // Resolution units.
    enum ResolutionUnit : int { kPixelsPerInch = 1, kPixelsPerCentimetre = 2 };
    // Fixed dimensions: fill the box (crop to its proportions) or fit in it.
    enum Crop : int { kCropFill = 1, kCropFit = 2 };

    static constexpr double kCentimetresPerInch = 2.5399999618530273;
    static constexpr double kInchesPerCentimetre = 0.3937007784843445;
    static constexpr double kInchesPerMillimetre = 0.03937007859349251;

    bool enabled = false;
    bool expanded = false;
    int type = kTypeFixedDimensions;
    bool dontEnlarge = false;   // applied by the runner's resize step, not here
    bool rotateToMatch = true;
    double resolution = 300.0;
    int resUnits = kPixelsPerInch;
    bool lockProportions = true;
    double resizeByLongEdge = 0.0;
    int resizeByLongEdgeUnits = kUnitPixels;
    double resizeByShortEdge = 0.0;
    int resizeByShortEdgeUnits = kUnitPixels;
    double percentage = 100.0;
    int megapixels = 0;
    int crop = 0;
    int method = 3;
    float width = 0.0f;
    float height = 0.0f;
    int dimensionUnits = kUnitPixels;

    std::shared_ptr<ELExportResizeParams> clone() const;
    // Reads every key, a missing or mistyped one as its fallback. Always 0.
    int fromJson(const QJsonObject &object);
    // "width" and "height" go inside "fixedDimensions", only for the types
    // that use them (fixed dimensions, width, height).
    QJsonObject toJson() const;

    QString summary() const;

    // The output size for the record's type. 1025 for type 0; an unknown
    // type returns 0 and leaves the output as it was.
    int outputSize(const ZNRect &source, ZNRect &output) const;
    // The per-type sizes. Errors: 1005 for a resolution not above 0 or a
    // percentage outside (0, 400]; 1025 for an unknown unit or crop mode of
    // fixed dimensions.
    int fixedDimensionsSize(const ZNRect &source, ZNRect &output) const;
    int edgeSize(const ZNRect &source, ZNRect &output, bool longEdge) const;
    int sideSize(const ZNRect &source, ZNRect &output, bool width) const;
    int megapixelsSize(const ZNRect &source, ZNRect &output) const;
    int percentageSize(const ZNRect &source, ZNRect &output) const;

    // Translated labels ("px", "in", "cm", "mm"; "ppi", "ppcm"); empty for
    // other values.
    static QString unitsLabel(int unit);
    static QString resolutionUnitsLabel(int unit);

private:
    // The output resolution in pixels per inch.
    double pixelsPerInch() const;
    // The fixed box in whole pixels; false for an unknown unit.
    bool boxInPixels(ZNSize &box) const;
};

// A length from one unit into another at a resolution in pixels per inch;
// unknown units count as pixels.
float convertResizeUnits(int fromUnit, float value, int toUnit, double pixelsPerInch);
// A resolution from one resolution unit into another.
double convertResolutionUnits(int resolutionUnit, double resolution, int wantedUnit);
// The length unit that goes with a resolution unit, as the panes pair
// them: per inch 1, per centimetre 3 (centimetres); anything else 0.
int resolutionUnitToResizeUnit(int resolutionUnit);
