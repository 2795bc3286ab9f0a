#pragma once

// The heads-up look of controls laid over the photo: a translucent dark
// panel with light text, the same in the light and the dark theme, so that
// a bar over a bright photo stays readable and the photo still shows
// through. The look travels with the palette, so the children of a panel
// (labels, buttons, sliders of a tool's options) take it too. The widget
// also carries the dynamic property "hudOverlay" for style sheets.

#include <QtGui/QColor>
#include <QtGui/QPalette>

class QWidget;

class VemoHUDOverlayStyle
{
public:
    // On: the widget gets the heads-up palette and fills its background
    // with the translucent panel colour. Off: it inherits its parent's
    // palette again (a palette of its own set earlier is not restored) and
    // no longer fills its background.
    static void apply(QWidget *widget, bool on);
    static bool isApplied(const QWidget *widget);

    // base with the heads-up colours in every colour group.
    static QPalette palette(const QPalette &base);
    static QColor backgroundColor();
    static QColor textColor();
    static QColor disabledTextColor();
};
