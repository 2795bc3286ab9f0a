#pragma once

// Display-scaling set-up. setHighDpiEnabled must run before the application
// object exists, because Qt reads the scaling environment and the rounding
// policy when the GUI application starts.

class QPaintDevice;
class QPainter;

class ZNDpiUtils
{
public:
    // On (the default) leaves Qt's own high-DPI scaling alone. Off sets
    // QT_ENABLE_HIGHDPI_SCALING=0 and QT_SCALE_FACTOR=1 in the environment and
    // rounds scale factors to whole numbers, so that the program draws at one
    // device pixel per logical pixel.
    static void setHighDpiEnabled(bool enabled);
    static bool isHighDpiEnabled();

    // Per-monitor DPI awareness is a Windows notion; Qt on Linux already
    // follows each screen, so this does nothing.
    static void configureDpiForMonitors(bool reconfigure);

    // The whole-number device pixel ratio of a paint device (a widget, a
    // pixmap), or of the primary screen for null; at least 1.
    static int devicePixelRatio(const QPaintDevice *device = nullptr);

    // Prepares a painter for drawing at the device's pixel density: smooth
    // pixmap scaling and antialiasing when the ratio is above 1.
    static void configureQPainterForDpi(QPainter &painter);
};
