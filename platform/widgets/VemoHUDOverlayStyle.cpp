#include "platform/widgets/VemoHUDOverlayStyle.h"

#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

namespace {

const char *const kHudProperty = "hudOverlay";

} // namespace

QColor VemoHUDOverlayStyle::backgroundColor()
{
    return QColor(20, 20, 20, 190);
}

QColor VemoHUDOverlayStyle::textColor()
{
    return QColor(232, 232, 232);
}

QColor VemoHUDOverlayStyle::disabledTextColor()
{
    return QColor(232, 232, 232, 110);
}

QPalette VemoHUDOverlayStyle::palette(const QPalette &base)
{
    QPalette result = base;
    // Controls inside the panel draw their own faces a little lighter than
    // the panel, still letting the photo through.
    const QColor face(255, 255, 255, 28);
    const QColor field(0, 0, 0, 90);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = group == QPalette::Disabled ? disabledTextColor() : textColor();
        result.setColor(group, QPalette::Window, backgroundColor());
        result.setColor(group, QPalette::WindowText, text);
        result.setColor(group, QPalette::Text, text);
        result.setColor(group, QPalette::ButtonText, text);
        result.setColor(group, QPalette::PlaceholderText, disabledTextColor());
        result.setColor(group, QPalette::Button, face);
        result.setColor(group, QPalette::Base, field);
        result.setColor(group, QPalette::AlternateBase, face);
    }
    return result;
}

void VemoHUDOverlayStyle::apply(QWidget *widget, bool on)
{
    if (!widget)
        return;
    widget->setProperty(kHudProperty, on);
    if (on) {
        widget->setPalette(palette(widget->palette()));
    } else {
        // A palette without set roles hands the widget back to inheritance.
        widget->setPalette(QPalette());
    }
    widget->setAutoFillBackground(on);
}

bool VemoHUDOverlayStyle::isApplied(const QWidget *widget)
{
    return widget && widget->property(kHudProperty).toBool();
}
