#pragma once

// One record of a message of the non-destructive settings service: what
// happened (kind), to which photo or preset, and who caused it. Listeners
// receive lists of these, possibly on the service's own thread.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <string>

class ZNNDPresetWrapper;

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
    std::string presetId;
    ZNNDPresetWrapper *settings = nullptr;  // not owned; valid while the message is handled
    QList<QByteArray> pluginIDs;
    QStringList categories;
    QString context;                    // the sender's name
    int itemState = 0;                  // 1: the item's settings are complete
    QList<QByteArray> archiveParts;     // the stored settings archive, when the message carries it
};

Q_DECLARE_METATYPE(ZNNDServiceMsg)
