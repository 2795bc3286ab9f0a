// The conversions between parameter and control values of bound controls.

#include "edit/panes/ZNCoreStackPaneItemDesc.h"

#include <gtest/gtest.h>

using Desc = ZNCoreStackPaneItemDesc;

TEST(ZNCoreStackPaneValues, SliderPositionsRoundHalfAwayFromZeroInSinglePrecision)
{
    const struct {
        float value;
        float scale;
        int position;
    } cases[] = {
        {0.125f, 100, 13},  {-0.125f, 100, -13}, {0.5f, 100, 50},   {0.0f, 100, 0},
        {0.004f, 100, 0},   {-0.004f, 100, 0},   {1.0f, 100, 100},  {-1.0f, 100, -100},
        {2.5f, 1, 3},       {-2.5f, 1, -3},      {0.3f, 10, 3},     {25.0f, 0.5f, 13},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Desc::sliderPositionFromParam(c.value, c.scale), c.position) << c.value << " x " << c.scale;
}

TEST(ZNCoreStackPaneValues, ParametersComeBackFromSliderValuesThroughTheScale)
{
    EXPECT_FLOAT_EQ(Desc::paramFromSliderPosition(13, 100), 0.13f);
    EXPECT_FLOAT_EQ(Desc::paramFromSliderPosition(-50, 100), -0.5f);
    EXPECT_FLOAT_EQ(Desc::paramFromSliderPosition(7, 1), 7.0f);
    EXPECT_FLOAT_EQ(Desc::paramFromDoubleSliderValue(12.5, 100), 0.125f);
    EXPECT_DOUBLE_EQ(Desc::doubleSliderValueFromParam(0.25f, 100), 25.0);
    // A position shown for a value gives that value back within the step.
    for (float value : {0.0f, 0.37f, -0.81f, 1.0f})
        EXPECT_NEAR(Desc::paramFromSliderPosition(Desc::sliderPositionFromParam(value, 100), 100), value, 0.005f);
}

TEST(ZNCoreStackPaneValues, KindAndRangeNames)
{
    EXPECT_EQ(Desc::itemTypeFromName(QStringLiteral("sliderSteppedDouble")), Desc::kSliderSteppedDouble);
    EXPECT_EQ(Desc::itemTypeFromName(QStringLiteral("groupButtons")), Desc::kGroupButtons);
    EXPECT_EQ(Desc::itemTypeFromName(QStringLiteral("slider")), Desc::kUnset);
    EXPECT_EQ(Desc::itemTypeFromName(QStringLiteral("Checkbox")), Desc::kUnset);
    EXPECT_EQ(Desc::rangeKindFromName(QStringLiteral("point1To60")), Desc::kRangePoint1To60);
    EXPECT_EQ(Desc::rangeKindFromName(QStringLiteral("Automatic")), Desc::kRangeAutomatic);
    for (const char *rejected : {"minus150ToPlus150", "plus2000ToPlus50000", "automatic", ""})
        EXPECT_EQ(Desc::rangeKindFromName(QString::fromLatin1(rejected)), Desc::kRangeNone) << rejected;
}

