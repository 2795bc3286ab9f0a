#include "platform/widgets/VemoStyle.h"
#include "platform/widgets/VemoStyleTheme.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

class VemoStyleThemeTest : public ::testing::Test
{
protected:
    void TearDown() override { VemoStyleTheme::loadGlobalConfig("dark", "blue"); }
};

TEST_F(VemoStyleThemeTest, LoadsThemeAndAccentOrFallsBack)
{
    struct Case
    {
        const char *theme;
        const char *accent;
        int result;
        const char *expectedTheme;
        const char *expectedAccent;
    };
    const Case cases[] = {
        {"light", "green", 0, "light", "green"},
        {"dark", "orange", 0, "dark", "orange"},
        {"sepia", "green", 1009, "dark", "green"},
        {"light", "teal", 1009, "light", "blue"},
        {"", "", 1009, "dark", "blue"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.theme) + "-" + c.accent);
        EXPECT_EQ(VemoStyleTheme::loadGlobalConfig(c.theme, c.accent), c.result);
        const VemoStyleTheme &theme = VemoStyleTheme::instance();
        EXPECT_EQ(theme.themeName(), c.expectedTheme);
        EXPECT_EQ(theme.accentName(), c.expectedAccent);
        EXPECT_EQ(theme.accentColor(), VemoStyleTheme::accentColorFor(c.expectedAccent));
        EXPECT_EQ(theme.palette().color(QPalette::Active, QPalette::Highlight), theme.accentColor());
        // Text must stand out from its background in either direction.
        const int window = theme.windowBackgroundColor().lightness();
        const int text = theme.windowTextColor().lightness();
        if (theme.isDark())
            EXPECT_GT(text - window, 100);
        else
            EXPECT_GT(window - text, 100);
    }
}

TEST_F(VemoStyleThemeTest, EveryNamedAccentHasAColour)
{
    for (const QString &accent : VemoStyleTheme::accentNames())
        EXPECT_TRUE(VemoStyleTheme::accentColorFor(accent).isValid()) << accent.toStdString();
    EXPECT_FALSE(VemoStyleTheme::accentColorFor("no-such-accent").isValid());
}

TEST_F(VemoStyleThemeTest, InstallingTheStyleAppliesTheThemePalette)
{
    VemoStyleTheme::loadGlobalConfig("light", "red");
    QApplication::setStyle(new VemoStyle);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              VemoStyleTheme::instance().windowBackgroundColor());
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), VemoStyleTheme::accentColorFor("red"));

    VemoStyleTheme::loadGlobalConfig("dark", "blue");
    QApplication::setStyle(new VemoStyle);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              VemoStyleTheme::instance().windowBackgroundColor());
}

} // namespace
