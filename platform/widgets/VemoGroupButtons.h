#pragma once

// The buttons a module may show in the group row above the left panel's
// page stack, as a set. Header only: module bases name the set without
// linking the widgets.

#include <QtCore/QFlags>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Vemo {

enum GroupButton : unsigned {
    kGroupButtonLayers = 0x08,
    kGroupButtonResize = 0x80,
};
Q_DECLARE_FLAGS(GroupButtons, GroupButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(GroupButtons)

// The titles of a set, in the row's order (layers before resize).
inline QStringList groupButtonTitles(GroupButtons buttons)
{
    QStringList titles;
    if (buttons.testFlag(kGroupButtonLayers))
        titles << QStringLiteral("Layers");
    if (buttons.testFlag(kGroupButtonResize))
        titles << QStringLiteral("Resize");
    return titles;
}

} // namespace Vemo
