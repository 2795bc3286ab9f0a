#pragma once

// The application's type scale. Every size derives from the main size, which
// the user can move up or down by whole points (preference "FontSize").

class QFont;
class QWidget;

class VemoFont
{
public:
    static void setUserSelectedFontPointSizeModifier(int points);
    static int userSelectedFontPointSizeModifier();

    // Registers the application's own font files, when there are any, and
    // makes their family the main family. Returns 0.
    static int loadApplicationFonts();
    static void unloadApplicationFonts();

    static int mainFontSize(); // points
    static QFont mainFont();
    static QFont extraSmallFont();
    static QFont smallFont();
    static QFont largeFont();
    static QFont largeFontPlus();
    static QFont extraLargeFont();
    // The main font grown by delta points.
    static QFont fontPlus(int delta = 1);

    static void setFont(QWidget *widget, const QFont &font);
};
