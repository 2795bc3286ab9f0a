#pragma once

// One row of the settings store's cached-key table: a key, the member of
// ELCachedSettings that holds its value, and how the cached read and write
// treat it. The member's type decides the stored form:
//   bool, int, uint32_t (four-character codes), double, float, QString,
//   QByteArray (opaque bytes), std::string (narrow text): the value itself;
//   ZNQtPath: a folder path, stored as the bytes of a bookmark;
//   ZNExploreKey: the key's variant form;
//   QList<ZNExploreKey>: a data stream of the valid keys, without a count.
// A row without a member is a step of the store's own (held objects, keys
// with rules of their own); it names the functions that read and write it.
// Keys of a group are written "Group/Key".

#include "app/settings/ELCachedSettings.h"

#include <QtCore/QVariant>

#include <variant>

class ELSettings;

struct ELCachedKey
{
    using Member = std::variant<std::monostate, bool ELCachedSettings::*, int ELCachedSettings::*,
                                uint32_t ELCachedSettings::*, double ELCachedSettings::*, float ELCachedSettings::*,
                                QString ELCachedSettings::*, QByteArray ELCachedSettings::*,
                                std::string ELCachedSettings::*, ZNQtPath ELCachedSettings::*,
                                ZNExploreKey ELCachedSettings::*, QList<ZNExploreKey> ELCachedSettings::*>;
    using Step = void (ELSettings::*)();

    enum Flag : unsigned {
        kNone = 0,
        // Read, never written: its setter lasts for the run only.
        kReadOnly = 1u << 0,
        // Written, never read.
        kWriteOnly = 1u << 1,
        // Read with the member's current value as default.
        kCurrentAsDefault = 1u << 2,
        // A bool stored as the integer 0 or 1.
        kBoolAsInteger = 1u << 3,
    };

    const char *key = nullptr;
    Member member;
    // The default of the read when the key is absent; defaultOf, when set,
    // computes it instead (product- or language-dependent defaults).
    QVariant defaultValue;
    QVariant (*defaultOf)(const ELSettings &) = nullptr;
    unsigned flags = kNone;
    // Runs after the read of the member (rules on the value read).
    Step afterRead = nullptr;
    // Steps of their own: the read and the write of a row without member.
    Step read = nullptr;
    Step write = nullptr;
    // When set and false, the write leaves the key alone.
    bool (*writeIf)(const ELSettings &) = nullptr;
};
