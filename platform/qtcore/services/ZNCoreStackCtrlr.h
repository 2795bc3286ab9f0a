#pragma once

// Process-wide defaults of the core edit stack.

class ZNCoreStackCtrlr {
public:
    // Whether new raw photos start with lens correction on.
    static void setDefaultApplyLensCorrectionRawDefault(bool apply);
    static bool defaultApplyLensCorrectionRawDefault();
};
