#include "platform/widgets/VemoStyleTheme.h"

namespace {
constexpr int kUnsupported = 1009;

struct Accent
{
    const char *name;
    QRgb rgb;
};

constexpr Accent kAccents[] = {
    {"blue", 0x2f7fd8},   {"green", 0x3b9e55},  {"orange", 0xe0802a}, {"red", 0xd04848},
    {"purple", 0x8a5cd1}, {"pink", 0xd1589a},   {"yellow", 0xd4ad26}, {"graphite", 0x8c8c8c},
};

QPalette::ColorGroup groupOf(int group)
{
    if (group < 0 || group >= QPalette::NColorGroups)
        return QPalette::Active;
    return QPalette::ColorGroup(group);
}
} // namespace

VemoStyleTheme::VemoStyleTheme()
    : mTheme(QStringLiteral("dark"))
    , mAccent(QStringLiteral("blue"))
{
    build();
}

VemoStyleTheme &VemoStyleTheme::instance()
{
    static VemoStyleTheme theme;
    return theme;
}

QStringList VemoStyleTheme::themeNames()
{
    return {QStringLiteral("dark"), QStringLiteral("light")};
}

QStringList VemoStyleTheme::accentNames()
{
    QStringList names;
    for (const Accent &accent : kAccents)
        names.append(QLatin1String(accent.name));
    return names;
}

QColor VemoStyleTheme::accentColorFor(const QString &accent)
{
    for (const Accent &entry : kAccents) {
        if (accent == QLatin1String(entry.name))
            return QColor::fromRgb(entry.rgb);
    }
    return QColor();
}

VemoStyleTheme VemoStyleTheme::make(const QString &theme, const QString &accent)
{
    VemoStyleTheme result;
    result.mTheme = themeNames().contains(theme) ? theme : QStringLiteral("dark");
    result.mAccent = accentColorFor(accent).isValid() ? accent : QStringLiteral("blue");
    result.build();
    return result;
}

int VemoStyleTheme::loadGlobalConfig(const QString &theme, const QString &accent)
{
    instance() = make(theme, accent);
    const bool known = themeNames().contains(theme) && accentColorFor(accent).isValid();
    return known ? 0 : kUnsupported;
}

bool VemoStyleTheme::isDark() const
{
    return mTheme == QLatin1String("dark");
}

void VemoStyleTheme::build()
{
    const bool dark = isDark();
    const QColor accent = accentColorFor(mAccent);

    const QColor window = dark ? QColor(0x2b, 0x2c, 0x2f) : QColor(0xee, 0xee, 0xef);
    const QColor pane = dark ? QColor(0x33, 0x34, 0x38) : QColor(0xf7, 0xf7, 0xf8);
    const QColor base = dark ? QColor(0x1f, 0x20, 0x23) : QColor(0xff, 0xff, 0xff);
    const QColor alternate = dark ? QColor(0x27, 0x28, 0x2b) : QColor(0xf2, 0xf2, 0xf3);
    const QColor text = dark ? QColor(0xdd, 0xdd, 0xdf) : QColor(0x1e, 0x1e, 0x20);
    const QColor button = dark ? QColor(0x3b, 0x3c, 0x41) : QColor(0xe2, 0xe2, 0xe4);
    const QColor disabledText = dark ? QColor(0x80, 0x80, 0x84) : QColor(0xa0, 0xa0, 0xa4);

    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor fg = disabled ? disabledText : text;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, fg);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, alternate);
        p.setColor(group, QPalette::Text, fg);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, fg);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, pane);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, disabledText);
        p.setColor(group, QPalette::Highlight, disabled ? button : accent);
        p.setColor(group, QPalette::HighlightedText, disabled ? disabledText : QColor(Qt::white));
        p.setColor(group, QPalette::Link, dark ? accent.lighter(130) : accent.darker(120));
        p.setColor(group, QPalette::LinkVisited, dark ? accent.lighter(110) : accent.darker(140));
        p.setColor(group, QPalette::Light, button.lighter(130));
        p.setColor(group, QPalette::Midlight, button.lighter(115));
        p.setColor(group, QPalette::Mid, button.darker(130));
        p.setColor(group, QPalette::Dark, button.darker(160));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        mPane[group] = pane;
    }
    mPalette = p;
}

QColor VemoStyleTheme::color(int group, QPalette::ColorRole role) const
{
    return mPalette.color(groupOf(group), role);
}

QColor VemoStyleTheme::accentColor(int group) const
{
    // The accent stays recognisable even where the palette greys out the
    // selection (disabled widgets).
    if (groupOf(group) == QPalette::Disabled)
        return accentColorFor(mAccent).darker(150);
    return accentColorFor(mAccent);
}

QColor VemoStyleTheme::windowTextColor(int group) const
{
    return color(group, QPalette::WindowText);
}

QColor VemoStyleTheme::windowBackgroundColor(int group) const
{
    return color(group, QPalette::Window);
}

QColor VemoStyleTheme::paneBackgroundColor(int group) const
{
    return mPane[groupOf(group)];
}

QColor VemoStyleTheme::highlightedTextColor(int group) const
{
    return color(group, QPalette::HighlightedText);
}

QColor VemoStyleTheme::checkMarkColor(int group) const
{
    return groupOf(group) == QPalette::Disabled ? color(group, QPalette::WindowText) : accentColor(group);
}

QColor VemoStyleTheme::sliderGrooveColor(int group) const
{
    // Lighter than the buttons on dark, darker on light: a groove has to
    // stand out from the window and footer colours it is drawn on.
    return isDark() ? color(group, QPalette::Button).lighter(125) : color(group, QPalette::Button).darker(115);
}

QColor VemoStyleTheme::dropShadowColor() const
{
    return isDark() ? QColor(0, 0, 0, 160) : QColor(0, 0, 0, 80);
}

QColor VemoStyleTheme::previewBackgroundColorBlack()
{
    return QColor(0, 0, 0);
}

QColor VemoStyleTheme::previewBackgroundColorDarkGray()
{
    return QColor(0x33, 0x33, 0x33);
}

QColor VemoStyleTheme::previewBackgroundColorLightGray()
{
    return QColor(0xb4, 0xb4, 0xb4);
}

QColor VemoStyleTheme::previewBackgroundColorWhite()
{
    return QColor(0xff, 0xff, 0xff);
}
