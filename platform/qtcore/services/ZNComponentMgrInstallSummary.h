#pragma once

// What each install scope would download and install, for the scope choice.

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <cstdint>

struct ZNComponentMgrInstallSummary {
    struct VolumeNeed {
        QString volumePath;
        int64_t bytes = 0;
    };

    struct Entry {
        int64_t downloadBytes = 0;
        int64_t installBytes = 0;   // the byte total of the overall progress
        int32_t assetCount = 0;
        QList<VolumeNeed> volumeNeeds;
    };

    // In this order.
    Entry current;
    Entry all;
    Entry silentUpdate;
};

Q_DECLARE_METATYPE(ZNComponentMgrInstallSummary)
