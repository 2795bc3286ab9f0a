#pragma once

// The browse layouts a view-mode button row switches between, by button
// index.

#include <QtCore/QMetaType>

enum ViewMode : int {
    kViewModeGrid = 0,
    kViewModeDetail = 1,
    kViewModeFilmstrip = 2,
    kViewModeCompare = 3,
    kViewModeMap = 4,
};

Q_DECLARE_METATYPE(ViewMode)
