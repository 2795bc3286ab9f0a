// The format rules of quick export: the large-document rule, file names per
// type, the size estimate, and what a file name may hold.

#include "export/quick/ELQuickExportTypes.h"
#include "platform/widgets/VemoFilePathValidator.h"

#include <gtest/gtest.h>

using namespace ELQuickExportFormat;

TEST(QuickExportFormat, LargeDocumentRuleCountsTheSlackAndEitherSide)
{
    constexpr uint64_t limit = (uint64_t(1) << 31) - kSizeSlack;
    EXPECT_FALSE(isLargeDocument(limit, 100, 100));
    EXPECT_TRUE(isLargeDocument(limit + 1, 100, 100));
    EXPECT_FALSE(isLargeDocument(1000, 30000, 30000));
    EXPECT_TRUE(isLargeDocument(1000, 30001, 100));
    EXPECT_TRUE(isLargeDocument(1000, 100, 30001));

    constexpr uint64_t tiffLimit = (uint64_t(1) << 32) - kSizeSlack;
    EXPECT_TRUE(fitsUnder4GB(tiffLimit - 1));
    EXPECT_FALSE(fitsUnder4GB(tiffLimit));
}

TEST(QuickExportFormat, NamesTakeTheTypesExtensionUnlessTheyHaveAnAcceptedOne)
{
    struct Case {
        const char *typed;
        int type;
        const char *written;
    } cases[] = {
        {"photo.JPEG", kJPEG, "photo.JPEG"},
        {"photo.png", kJPEG, "photo.png.jpg"},
        {"  photo  ", kTIFF, "photo.tif"},
        {"photo.tiff", kTIFF, "photo.tiff"},
        {"photo.psd", kPSB, "photo.psd.psb"},
        {"photo.jxl", kJXL, "photo.jxl"},
        {"photo", kNative, "photo.znphoto"},
        {"photo.whatever", 11, "photo.whatever"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nameWithExtension(QString::fromUtf8(c.typed), c.type), QString::fromUtf8(c.written)) << c.typed;
}

TEST(QuickExportFormat, TypeChangeReplacesTheLastSuffixOnly)
{
    EXPECT_EQ(renamedForType(QStringLiteral("photo.png"), kJPEG), QStringLiteral("photo.jpg"));
    EXPECT_EQ(renamedForType(QStringLiteral("my.photo.tif"), kPNG), QStringLiteral("my.photo.png"));
    EXPECT_EQ(renamedForType(QStringLiteral("photo"), kTIFF), QStringLiteral("photo.tif"));
    EXPECT_EQ(renamedForType(QStringLiteral("photo."), kDNG), QStringLiteral("photo.dng"));
    EXPECT_EQ(renamedForType(QStringLiteral(".hidden"), kJPEG), QStringLiteral(".hidden.jpg"));
    EXPECT_EQ(renamedForType(QStringLiteral("x"), 5), QStringLiteral("x.psd"));
}

TEST(QuickExportFormat, EstimatesAndTheirText)
{
    struct Case {
        const char *what;
        EstimateInput input;
        const char *text;
    } cases[] = {
        {"JPEG 6000 x 4000 at 90", {6000, 4000, kJPEG, 90}, "Estimated File Size: 11MB"},
        {"PNG 100 x 100 at 8 bits", {100, 100, kPNG, 90, 8}, "Estimated File Size: 0.0MB"},
        {"JPEG at 100", {1000, 1000, kJPEG, 100}, "Estimated File Size: 0.5MB"},
        {"TIFF LZW 16 bits with transparency", {1000, 1000, kTIFF, 90, 16, false, 205}, "Estimated File Size: 7MB"},
        {"TIFF ZIP 8 bits without transparency", {1000, 1000, kTIFF, 90, 8, true, 204}, "Estimated File Size: 2MB"},
        {"PSD counts layers", {1000, 1000, kPSD, 90, 8, false, 0, false, 3}, "Estimated File Size: 12MB"},
        {"flattened PSD is one layer", {1000, 1000, kPSD, 90, 8, false, 0, true, 3}, "Estimated File Size: 4MB"},
        {"DNG", {1000, 1000, kDNG, 90, 16}, "Estimated File Size: 6MB"},
        {"no size", {0, 4000, kJPEG, 90}, "Estimated File Size: Not Available"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(estimateText(estimateMegabytes(c.input)), QString::fromUtf8(c.text)) << c.what;
}

TEST(QuickExportFormat, FileNamesStayInsideTheChosenFolder)
{
    struct Case {
        QString name;
        bool acceptable;
    } cases[] = {
        {QStringLiteral("photo.jpg"), true},
        {QStringLiteral("photo..jpg"), true},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("."), false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("a\nb"), false},
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VemoFilePathValidator::isAcceptableName(c.name), c.acceptable) << c.name.toStdString();
}
