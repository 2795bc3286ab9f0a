#pragma once

// Display names of the standard colour profiles, as the colour-management
// library describes them. Lists of installed profiles show profiles by
// these names, and settings store them.

#include <QtCore/QString>

class ZNColorProfileNames
{
public:
    // The description of the sRGB profile; empty when the library cannot
    // make the profile.
    static QString sRGBDisplayName();
};
