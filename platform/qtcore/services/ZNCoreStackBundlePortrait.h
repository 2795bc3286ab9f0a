#pragma once

// The portrait bundle's default style: the style a new portrait edit starts
// with (0 none, 1 subtle, 2 strong).
//
// Stand-in: keeps only the default style (start value 1) and whether the
// style map was asked for; the bundle's styles, style map, faces and
// thumbnails are left out.

class ZNCoreStackBundlePortrait
{
public:
    static int getDefaultStyle();
    static void setDefaultStyle(int style);
    static void loadDefaultStyleMap();
    static bool defaultStyleMapLoaded();
};
