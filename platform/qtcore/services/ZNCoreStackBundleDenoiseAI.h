#pragma once

// The AI noise-reduction bundle's default style: the strength a new
// noise-reduction edit starts with (0 low, 1 medium, 2 high).
//
// Stand-in: keeps only the default style (start value 2); the bundle's
// models, styles and marketing name are left out.

class ZNCoreStackBundleDenoiseAI
{
public:
    static int getDefaultStyle();
    static void setDefaultStyle(int style);
};
