#include "platform/qtcore/services/ZNColorProfileNames.h"

#include <gtest/gtest.h>

// The name is the colour-management library's own description of its sRGB
// profile, the text profile lists show.
TEST(ColorProfileNames, SRGBNameIsTheLibrarysDescription)
{
    const QString name = ZNColorProfileNames::sRGBDisplayName();
    EXPECT_TRUE(name.startsWith(QLatin1String("sRGB"))) << name.toStdString();
    EXPECT_FALSE(name.contains(QChar(0)));
    EXPECT_EQ(name, name.trimmed());
}
