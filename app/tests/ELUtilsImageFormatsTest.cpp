// The lists built from the readable image formats, and that the open
// dialogs and the "is this a photo" test agree on them.

#include "app/shell/ELUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageFormats, ListsFollowTheFormatsInOrder)
{
    const ELImageFormatLists lists =
        ELUtils::imageFormatFilters({{{"jpg", "jpeg"}, false}, {{"png"}, true}});
    EXPECT_EQ(lists.dialogFilter, QStringLiteral("Images (*.jpg *.jpeg *.png )"));
    EXPECT_EQ(lists.transparentPatterns, QStringLiteral("*.png "));
    EXPECT_EQ(lists.patterns, QStringList({"*.jpg", "*.jpeg", "*.png"}));
    EXPECT_EQ(lists.extensions, QStringList({"jpg", "jpeg", "png"}));

    EXPECT_TRUE(lists.supports(QStringLiteral("JPG")));
    EXPECT_FALSE(lists.supports(QStringLiteral("tif")));
    EXPECT_FALSE(lists.supports(QString()));

    const ELImageFormatLists none = ELUtils::imageFormatFilters(QList<ELImageFormatDesc>{});
    EXPECT_EQ(none.dialogFilter, QStringLiteral("Images ()"));
    EXPECT_FALSE(none.supports(QStringLiteral("jpg")));
}

TEST(ImageFormats, TheOpenDialogOffersWhatTheProgramAcceptsAsPhotos)
{
    const QString filter = ELUtils::imageFileDialogFilter();
    ASSERT_TRUE(filter.startsWith(QStringLiteral("Images (")));
    for (const char *extension : {"jpg", "jpeg", "png", "tif", "tiff", "heic", "heif", "webp", "dng", "nef", "cr2",
                                  "cr3", "arw", "orf", "raf", "rw2"}) {
        EXPECT_TRUE(ELUtils::isSupportedImageExtension(QString::fromLatin1(extension).toUpper())) << extension;
        EXPECT_TRUE(filter.contains(QStringLiteral("*.%1 ").arg(QLatin1String(extension)))) << extension;
    }
    // Every extension the photo test accepts is offered by the dialog.
    for (const QString &extension : ELUtils::imageFormatLists().extensions)
        EXPECT_TRUE(filter.contains(QStringLiteral("*.%1 ").arg(extension))) << extension.toStdString();
    for (const char *other : {"xmp", "corvel", "txt", "mp4", ""})
        EXPECT_FALSE(ELUtils::isSupportedImageExtension(QString::fromLatin1(other))) << other;
}

} // namespace
