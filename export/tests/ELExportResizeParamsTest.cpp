#include "export/params/ELExportResizeParams.h"

#include <gtest/gtest.h>

namespace {

struct SizeCase {
    const char *what;
    int type;
    ZNRect source;
    // The record's inputs that the case sets; the rest keep their defaults.
    double edge = 0;
    int edgeUnits = ELExportResizeParams::kUnitPixels;
    float width = 0, height = 0;
    int dimensionUnits = ELExportResizeParams::kUnitPixels;
    int crop = 0;
    double percentage = 100;
    int megapixels = 0;
    double resolution = 300;
    int result = 0;
    ZNRect expected{};
};

ELExportResizeParams recordFor(const SizeCase &c)
{
    ELExportResizeParams params;
    params.type = c.type;
    params.resizeByLongEdge = c.edge;
    params.resizeByLongEdgeUnits = c.edgeUnits;
    params.resizeByShortEdge = c.edge;
    params.resizeByShortEdgeUnits = c.edgeUnits;
    params.width = c.width;
    params.height = c.height;
    params.dimensionUnits = c.dimensionUnits;
    params.crop = c.crop;
    params.percentage = c.percentage;
    params.megapixels = c.megapixels;
    params.resolution = c.resolution;
    return params;
}

} // namespace

TEST(ELExportResizeParams, OutputSizesOfEveryType)
{
    using P = ELExportResizeParams;
    const ZNRect landscape{0, 0, 6000, 4000};
    const ZNRect portrait{0, 0, 4000, 6000};
    const ZNRect sentinel{7, 7, 7, 7};
    const SizeCase cases[] = {
        {.what = "long edge px, landscape", .type = P::kTypeLongEdge, .source = landscape, .edge = 2000, .edgeUnits = P::kUnitPixels, .expected = {0, 0, 2000, 1333}},
        {.what = "long edge px, portrait", .type = P::kTypeLongEdge, .source = portrait, .edge = 2000, .edgeUnits = P::kUnitPixels, .expected = {0, 0, 1333, 2000}},
        {.what = "short edge px", .type = P::kTypeShortEdge, .source = landscape, .edge = 1000, .edgeUnits = P::kUnitPixels, .expected = {0, 0, 1500, 1000}},
        {.what = "short edge px, portrait", .type = P::kTypeShortEdge, .source = portrait, .edge = 1000, .edgeUnits = P::kUnitPixels, .expected = {0, 0, 1000, 1500}},
        {.what = "long edge 10 in at 300 ppi", .type = P::kTypeLongEdge, .source = landscape, .edge = 10, .edgeUnits = P::kUnitInches, .expected = {0, 0, 3000, 2000}},
        {.what = "long edge 254 mm at 300 ppi", .type = P::kTypeLongEdge, .source = landscape, .edge = 254, .edgeUnits = P::kUnitMillimetres, .expected = {0, 0, 3000, 2000}},
        {.what = "long edge 25.4 cm at 300 ppi", .type = P::kTypeLongEdge, .source = landscape, .edge = 25.4, .edgeUnits = P::kUnitCentimetres, .expected = {0, 0, 3000, 2000}},
        {.what = "long edge with resolution 0", .type = P::kTypeLongEdge, .source = landscape, .edge = 2000, .edgeUnits = P::kUnitPixels, .resolution = 0, .result = 1005},
        {.what = "percentage 50 rounds halves up", .type = P::kTypePercentage, .source = {0, 0, 3001, 2001}, .percentage = 50, .expected = {0, 0, 1501, 1001}},
        {.what = "percentage 400 is allowed", .type = P::kTypePercentage, .source = {0, 0, 10, 5}, .percentage = 400, .expected = {0, 0, 40, 20}},
        {.what = "percentage 0", .type = P::kTypePercentage, .source = landscape, .percentage = 0, .result = 1005},
        {.what = "percentage 401", .type = P::kTypePercentage, .source = landscape, .percentage = 401, .result = 1005},
        {.what = "megapixels 6 of 24", .type = P::kTypeMegapixels, .source = landscape, .megapixels = 6, .expected = {0, 0, 3000, 2000}},
        {.what = "megapixels of an empty source", .type = P::kTypeMegapixels, .source = {}, .megapixels = 6, .expected = {0, 0, 0, 0}},
        {.what = "fixed, crop 0", .type = P::kTypeFixedDimensions, .source = landscape, .width = 1200, .height = 800, .crop = 0, .result = 1025},
        {.what = "fixed, crop 1 fills the box", .type = P::kTypeFixedDimensions, .source = portrait, .width = 1200, .height = 800, .crop = P::kCropFill, .expected = {0, 0, 1200, 800}},
        {.what = "fixed, crop 2 fits the box", .type = P::kTypeFixedDimensions, .source = landscape, .width = 1200, .height = 800, .crop = P::kCropFit, .expected = {0, 0, 1200, 800}},
        {.what = "fixed, crop 0 without a source height", .type = P::kTypeFixedDimensions, .source = {0, 0, 10, 0}, .width = 1200, .height = 800, .crop = 0, .expected = {0, 0, 1200, 800}},
        {.what = "fixed in inches", .type = P::kTypeFixedDimensions, .source = landscape, .width = 4, .height = 6, .dimensionUnits = P::kUnitInches, .crop = P::kCropFill, .expected = {0, 0, 1200, 1800}},
        {.what = "fixed in millimetres truncates", .type = P::kTypeFixedDimensions, .source = landscape, .width = 100, .height = 100, .dimensionUnits = P::kUnitMillimetres, .crop = P::kCropFit, .expected = {0, 0, 1181, 1181}},
        {.what = "fixed, unknown unit", .type = P::kTypeFixedDimensions, .source = landscape, .width = 1200, .height = 800, .dimensionUnits = 9, .crop = P::kCropFill, .result = 1025},
        {.what = "width", .type = P::kTypeWidth, .source = landscape, .width = 1500, .expected = {0, 0, 1500, 1000}},
        {.what = "height", .type = P::kTypeHeight, .source = landscape, .height = 1000, .expected = {0, 0, 1500, 1000}},
        {.what = "width, unknown unit gives 0 x 0", .type = P::kTypeWidth, .source = landscape, .width = 1500, .dimensionUnits = 9, .expected = {0, 0, 0, 0}},
        {.what = "type 0", .type = P::kTypeNone, .source = landscape, .result = 1025, .expected = sentinel},
        {.what = "unknown type leaves the output", .type = 42, .source = landscape, .expected = sentinel},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const ELExportResizeParams params = recordFor(c);
        ZNRect output = sentinel;
        EXPECT_EQ(params.outputSize(c.source, output), c.result);
        if (c.result == 0 || c.type == P::kTypeNone)
            EXPECT_EQ(output, c.expected);
    }
}

TEST(ELExportResizeParams, JsonKeepsDimensionsOnlyForTheTypesThatUseThem)
{
    ELExportResizeParams params;
    params.width = 1200;
    params.height = 800;
    for (int type : {1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(type);
        params.type = type;
        const QJsonObject json = params.toJson();
        const bool expected = type == 1 || type == 4 || type == 5;
        EXPECT_EQ(json.contains(QLatin1String("fixedDimensions")), expected);
        ELExportResizeParams back;
        back.fromJson(json);
        EXPECT_EQ(back.width, expected ? 1200.0f : 0.0f);
        EXPECT_EQ(back.height, expected ? 800.0f : 0.0f);
        EXPECT_EQ(back.type, type);
    }

    // An empty object reads the fallbacks, which differ from a new record
    // in rotateToMatch only.
    ELExportResizeParams empty;
    empty.fromJson(QJsonObject());
    ELExportResizeParams fresh;
    EXPECT_FALSE(empty.rotateToMatch);
    fresh.rotateToMatch = false;
    EXPECT_EQ(empty.toJson(), fresh.toJson());

    // Values of the wrong type read as their fallbacks.
    ELExportResizeParams mistyped;
    mistyped.fromJson(QJsonObject{{"type", "2"}, {"resolution", true}, {"percentage", "50"}});
    EXPECT_EQ(mistyped.type, 1);
    EXPECT_EQ(mistyped.resolution, 300.0);
    EXPECT_EQ(mistyped.percentage, 100.0);
}

TEST(ELExportResizeParams, SummaryNamesTheSizeWithTranslatedUnits)
{
    ELExportResizeParams params;
    params.type = ELExportResizeParams::kTypeFixedDimensions;
    params.width = 4;
    params.height = 6.5f;
    params.dimensionUnits = ELExportResizeParams::kUnitInches;
    EXPECT_EQ(params.summary(), QStringLiteral("4in x 6.5in @ 300 ppi"));
    params.type = ELExportResizeParams::kTypeLongEdge;
    params.resizeByLongEdge = 2000;
    params.resolution = 118.11;
    params.resUnits = ELExportResizeParams::kPixelsPerCentimetre;
    EXPECT_EQ(params.summary(), QStringLiteral("2000px Long Side @ 118.11 ppcm"));
    params.type = ELExportResizeParams::kTypeMegapixels;
    params.megapixels = 6;
    EXPECT_EQ(params.summary(), QStringLiteral("6 Megapixels @ 118.11 ppcm"));
    params.type = ELExportResizeParams::kTypePercentage;
    params.percentage = 33.3333333;
    EXPECT_EQ(params.summary(), QStringLiteral("33.3333% @ 118.11 ppcm"));
    params.type = 0;
    EXPECT_TRUE(params.summary().isEmpty());
    EXPECT_TRUE(ELExportResizeParams::unitsLabel(5).isEmpty());
}

TEST(ELExportResizeParams, UnitConvertersRoundTrip)
{
    using P = ELExportResizeParams;
    EXPECT_FLOAT_EQ(convertResizeUnits(P::kUnitInches, 10.0f, P::kUnitPixels, 300.0), 3000.0f);
    EXPECT_NEAR(convertResizeUnits(P::kUnitPixels, 3000.0f, P::kUnitMillimetres, 300.0), 254.0f, 1e-3);
    EXPECT_NEAR(convertResizeUnits(P::kUnitCentimetres, 2.54f, P::kUnitInches, 300.0), 1.0f, 1e-6);
    // Unknown units count as pixels on both sides.
    EXPECT_FLOAT_EQ(convertResizeUnits(9, 123.0f, 9, 300.0), 123.0f);

    EXPECT_NEAR(convertResolutionUnits(P::kPixelsPerInch, 300.0, P::kPixelsPerCentimetre), 118.110236, 1e-4);
    EXPECT_NEAR(convertResolutionUnits(P::kPixelsPerCentimetre, 118.110236, P::kPixelsPerInch), 300.0, 1e-3);
    EXPECT_EQ(convertResolutionUnits(P::kPixelsPerInch, 300.0, P::kPixelsPerInch), 300.0);

    EXPECT_EQ(resolutionUnitToResizeUnit(1), 1);
    EXPECT_EQ(resolutionUnitToResizeUnit(2), 3);
    EXPECT_EQ(resolutionUnitToResizeUnit(7), 0);
}
