#include "platform/widgets/VemoFont.h"

#include <QtGui/QFont>

#include <gtest/gtest.h>

namespace {

class VemoFontTest : public ::testing::Test
{
protected:
    void TearDown() override { VemoFont::setUserSelectedFontPointSizeModifier(0); }
};

TEST_F(VemoFontTest, UserModifierMovesTheWholeScale)
{
    for (int modifier : {0, 2, 4, -2}) {
        SCOPED_TRACE(modifier);
        VemoFont::setUserSelectedFontPointSizeModifier(modifier);
        const int main = VemoFont::mainFontSize();
        EXPECT_EQ(VemoFont::mainFont().pointSize(), main);
        EXPECT_LT(VemoFont::extraSmallFont().pointSize(), VemoFont::smallFont().pointSize());
        EXPECT_LT(VemoFont::smallFont().pointSize(), main);
        EXPECT_LT(main, VemoFont::largeFont().pointSize());
        EXPECT_LT(VemoFont::largeFont().pointSize(), VemoFont::largeFontPlus().pointSize());
        EXPECT_LT(VemoFont::largeFontPlus().pointSize(), VemoFont::extraLargeFont().pointSize());
        EXPECT_EQ(VemoFont::fontPlus().pointSize(), main + 1);
    }
    VemoFont::setUserSelectedFontPointSizeModifier(0);
    const int base = VemoFont::mainFontSize();
    VemoFont::setUserSelectedFontPointSizeModifier(2);
    EXPECT_EQ(VemoFont::mainFontSize(), base + 2);
}

TEST_F(VemoFontTest, VeryNegativeModifierKeepsTextReadable)
{
    VemoFont::setUserSelectedFontPointSizeModifier(-50);
    EXPECT_GE(VemoFont::extraSmallFont().pointSize(), 6);
    EXPECT_GE(VemoFont::mainFont().pointSize(), 6);
}

TEST_F(VemoFontTest, LoadingWithoutFontFilesKeepsTheSystemFamily)
{
    const QString family = VemoFont::mainFont().family();
    EXPECT_EQ(VemoFont::loadApplicationFonts(), 0);
    EXPECT_EQ(VemoFont::mainFont().family(), family);
    VemoFont::unloadApplicationFonts();
    EXPECT_EQ(VemoFont::mainFont().family(), family);
}

} // namespace
