#pragma once

// Offers a few values of the settings store to framework objects that take
// an IZNPreferences. Holds nothing: every call works on the shared store, so
// it is cheap to make one per use.

#include "platform/core/IZNPreferences.h"

class ELSettingsWrapper : public IZNPreferences
{
public:
    // Not offered: 1025.
    int setBoolValue(const QString &key, bool value) override;
    // The photo and resize settings-save categories.
    int setExploreKeyValue(const QString &key, const ZNExploreKey &value) override;
    // The last preset-export folder (cached only), the selected effects tab
    // and the cloud-sync user id (these two also write the cached values
    // into the store).
    int setStringValue(const QString &key, const QString &value) override;
    // The browser column mode (cached only), the catalog migration marks,
    // the cloud-sync first-run flag and the preset browser's view mode
    // (these four also write the cached values into the store).
    int setIntValue(const QString &key, uint32_t value) override;
    // Everything setIntValue serves but the browser column mode.
    int intValue(const QString &key, int &value) override;
    int stringValue(const QString &key, QString &value) override;
    // Only the photo settings-save category.
    int exploreKeyValue(const QString &key, ZNExploreKey &value) override;
    // The mask hover-preview and first-show pane flags; other keys are not
    // offered: 1025.
    int boolValue(const QString &key, bool &value) override;
    void beginChanges() override {}
    void endChanges() override {}
};
