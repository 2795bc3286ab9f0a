#pragma once

// One photo a module hands to the host for export: its catalog key and what
// the module holds of it. The pointers are reference counted and not owned
// by the record; the host takes its own references while it exports.

#include "platform/qtcore/services/types/ZNExploreKey.h"

class CBaseCore;

struct TYLExportItem
{
    ZNExploreKey key;
    // The photo's document, or null.
    CBaseCore *document = nullptr;
    // The module's settings for the photo, or null.
    CBaseCore *pluginSettings = nullptr;
    // The controller of an open document; the export works on a copy of it.
    CBaseCore *docCtrlr = nullptr;
};
