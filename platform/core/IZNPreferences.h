#pragma once

// Typed access to the application's preferences by key, for objects of the
// framework that keep a few values in the application's settings (preset
// browsers, preset export, cloud sync, catalog migration). Keys are the
// texts of ZNPreferenceKeys. Results: 0, 1009 for a key the implementation
// does not keep, 1025 for an operation it does not offer.

#include <QtCore/QString>

#include <cstdint>

class ZNExploreKey;

class IZNPreferences
{
public:
    virtual ~IZNPreferences() = default;

    virtual int setBoolValue(const QString &key, bool value) = 0;
    virtual int setExploreKeyValue(const QString &key, const ZNExploreKey &value) = 0;
    virtual int setStringValue(const QString &key, const QString &value) = 0;
    virtual int setIntValue(const QString &key, uint32_t value) = 0;
    // The readers give their output a neutral value (-1, an empty text)
    // before they look at the key.
    virtual int intValue(const QString &key, int &value) = 0;
    virtual int stringValue(const QString &key, QString &value) = 0;
    virtual int exploreKeyValue(const QString &key, ZNExploreKey &value) = 0;
    virtual int boolValue(const QString &key, bool &value) = 0;
    // Brackets a series of changes; implementations may ignore them.
    virtual void beginChanges() = 0;
    virtual void endChanges() = 0;
};
