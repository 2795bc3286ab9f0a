#pragma once

// What export uses of the non-destructive settings service: the preset
// store (categories, presets, their iterators), the photo settings of the
// modules, the module plug-in ids and the natural order of preset names.
// Export reaches the service only through this header.

#include "platform/core/ZNCoreRef.h"
#include "platform/qtcore/NaturalStringCompare.h"
#include "platform/qtcore/services/ZNNDPresetCategory.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDUtilities.h"

#include <QtCore/QString>

// Preset names in the order people read them: digit runs by value, letters
// without regard to case ("Sharp 2" before "sharp 10").
inline bool NaturalStringCaseInsensitiveCompareLessThan(const QString &a, const QString &b)
{
    return NaturalStringCompare(a, b) < 0;
}

namespace ELExportSettingsService {

// The shared service with a reference for the holder; empty when the
// service is not running.
inline ZNCoreRef<ZNNDService> acquire()
{
    return ZNCoreRef<ZNNDService>::adopt(ZNNDService::sharedInstanceAddRef());
}

// Whether a module settings id belongs to the module whose id is prefix:
// the stored id starts with the module's id (ids carry a release number).
inline bool pluginIdMatches(const QByteArray &storedId, const char *prefix)
{
    return storedId.startsWith(QByteArray(prefix));
}

} // namespace ELExportSettingsService
