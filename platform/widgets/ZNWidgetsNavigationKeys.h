#pragma once

// Keys the widget library gives fixed meanings to, and the widgets that
// keep the navigation keys (arrows, Home, End) for themselves.

#include <QtGui/QKeySequence>

class QWidget;

namespace ZNKeySequence {
// Held down: the photo is shown without its edits.
inline constexpr int kPreviewShowToggle = Qt::Key_Backslash;
}

// True for widgets in which the arrow keys move a caret, a value or a
// selection (text fields, spin boxes, sliders, lists, combo boxes), and
// for any widget whose property "consumesNavigationKeys" is true.
bool ZNWidgetsWidgetConsumesNavigationKeys(const QWidget *widget);
