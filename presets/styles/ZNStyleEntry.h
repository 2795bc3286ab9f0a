#pragma once

// One style as a styles manager lists it.

#include <QtCore/QString>

struct ZNStyleEntry {
    QString name;
    QString uuid;
    // 1 for a style the user saved, 0 for a built-in one.
    int user = 0;
    // The built-in style that is its category's default.
    bool isDefault = false;
};
