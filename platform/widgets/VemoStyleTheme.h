#pragma once

// The colour theme of the interface: a light or dark palette with an accent
// colour. loadGlobalConfig chooses the theme for the whole application; the
// palette reaches the widgets when a VemoStyle is installed (again) after it.
// Colour-group arguments are QPalette::ColorGroup values (0 = active).

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QPalette>

class VemoStyleTheme
{
public:
    static VemoStyleTheme &instance();

    // Theme "dark" or "light"; accent one of accentNames(). Unknown names
    // fall back to "dark" and "blue" and give 1009; otherwise 0.
    static int loadGlobalConfig(const QString &theme, const QString &accent);

    static QStringList themeNames();
    static QStringList accentNames();
    // The accent's colour, for swatches; invalid for an unknown accent.
    static QColor accentColorFor(const QString &accent);

    QString themeName() const { return mTheme; }
    QString accentName() const { return mAccent; }
    bool isDark() const;

    QPalette palette() const { return mPalette; }
    QColor color(int group, QPalette::ColorRole role) const;

    QColor accentColor(int group = QPalette::Active) const;
    QColor windowTextColor(int group = QPalette::Active) const;
    QColor windowBackgroundColor(int group = QPalette::Active) const;
    QColor paneBackgroundColor(int group = QPalette::Active) const;
    QColor highlightedTextColor(int group = QPalette::Active) const;
    QColor checkMarkColor(int group = QPalette::Active) const;
    QColor sliderGrooveColor(int group = QPalette::Active) const;
    QColor dropShadowColor() const;

    static QColor previewBackgroundColorBlack();
    static QColor previewBackgroundColorDarkGray();
    static QColor previewBackgroundColorLightGray();
    static QColor previewBackgroundColorWhite();

    // A theme built without touching the application's one.
    static VemoStyleTheme make(const QString &theme, const QString &accent);

private:
    VemoStyleTheme();
    void build();

    QString mTheme;
    QString mAccent;
    QPalette mPalette;
    QColor mPane[QPalette::NColorGroups];
};
