#pragma once

// Process-wide preparation of the drawing views, done once before the
// application object exists.

class ZNCoreView
{
public:
    // Thin: only records that it ran; there is no GPU surface set-up to do
    // (the views draw with the raster engine).
    static void setup();
    static bool isSetup();
};
