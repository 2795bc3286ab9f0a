#pragma once

// Process-wide facts of the rendering core that the preferences consult.

class ZNCoreContext {
public:
    // Whether the preferences offer the graphics-device page.
    static bool showGpuPreferences();
    static void setShowGpuPreferences(bool show);
};
