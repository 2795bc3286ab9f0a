#pragma once

// One record of a message of the non-destructive settings service: what
// happened (kind), to which photo or preset, and who caused it. Listeners
// receive lists of these on the service's bus thread. A record holds its
// settings by reference, so a queued record keeps them alive; the service
// puts a copy of its own there, which nobody changes afterwards.

#include "platform/core/ZNCoreRef.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <string>

struct ZNNDServiceMsg {
    enum Kind : uint32_t {
        kStarted = 200,
        kPresetChanged = 202,
        kPhotoSettingsStored = 203,
        kPresetDeleted = 204,
        kCategoryAdded = 205,
        kCategoryChanged = 206,
        kPhotoSettingsRemoved = 208,
        kIngestCompleted = 210
    };

    uint32_t kind = 0;
    QString guid;                       // the photo's id, for photo messages
    QByteArray settingsKey;             // the key the photo's settings are stored under
    std::string presetId;               // the preset's (or photo settings') uuid
    ZNCoreRef<ZNNDPresetWrapper> settings;  // stored (203) or removed (208) settings; may be empty
    QList<QByteArray> pluginIDs;
    QStringList categories;             // category uuids
    QString context;                    // what made the change ("deletePhoto" for deletePhoto)
    QString sender;                     // the text the caller passed as its name
    int itemState = 0;                  // 1: archiveParts hold the item's whole settings
    QList<QByteArray> archiveParts;     // the settings archive, when the message carries it
};

Q_DECLARE_METATYPE(ZNNDServiceMsg)
