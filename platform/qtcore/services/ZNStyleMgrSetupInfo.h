#pragma once

#include <QtCore/QString>

#include <string>

// What a client tells its manager once: the style category (key and display
// name), the module it belongs to, and which commands the style menu offers.
struct ZNStyleMgrSetupInfo {
    QString categoryID;
    QString categoryName;
    std::string pluginID;
    bool showUpdate = true;
    bool showSave = true;
    bool showDelete = true;
};
