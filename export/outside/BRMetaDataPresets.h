#pragma once

// Metadata presets (templates of descriptive values) in the preset store:
// the body of one is the JSON object of its metadata properties. Made by a
// caller for one call.

#include <QtCore/QByteArray>

class ZNExploreMetadataProperties;

class BRMetaDataPresets
{
public:
    // The properties of the preset with this id (one reference for the
    // caller), or null when the store has no such preset. 0, 1063 without
    // the settings service, 1001 for a body that is not a JSON object, or
    // the store's code.
    int loadPreset(const QByteArray &presetId, ZNExploreMetadataProperties *&out);
};
