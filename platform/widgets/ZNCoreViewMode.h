#pragma once

// How a preview view sizes its photo: fitted into the view, filling it, or
// at a fixed magnification. The values are four-character codes; fit and the
// fixed stops share their codes with the preview service's zoom stops, so a
// stored value reads the same in both.

#include "platform/qtcore/services/types/ZNFourCharCode.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

enum ZNCoreViewMode : uint32_t {
    kZNCoreViewModeFit = ZNFourCharCode("zFit"),
    kZNCoreViewModeFill = ZNFourCharCode("zFil"),
    kZNCoreViewMode25 = ZNFourCharCode("z25p"),
    kZNCoreViewMode50 = ZNFourCharCode("z50p"),
    kZNCoreViewMode100 = ZNFourCharCode("z100"),
    kZNCoreViewMode200 = ZNFourCharCode("z200"),
    kZNCoreViewMode400 = ZNFourCharCode("z400"),
};

// The modes offered as the target of the zoom shortcut, in menu order.
QList<ZNCoreViewMode> ZNCoreViewModeShortcutChoices();
// Short label for buttons and menus ("Fit", "Fill", "100%"); empty for a
// value that is no mode.
QString ZNCoreViewModeLabel(ZNCoreViewMode mode);
// The fixed magnification of a mode; 0 for fit and fill, which depend on
// the view's size.
double ZNCoreViewModeMagnification(ZNCoreViewMode mode);

Q_DECLARE_METATYPE(ZNCoreViewMode)
