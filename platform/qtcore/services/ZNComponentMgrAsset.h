#pragma once

// One installable asset (a model, a profile set, a preset pack) as the
// component manager lists it.

#include <QtCore/QString>

#include <cstdint>

struct ZNComponentMgrAsset {
    int assetType = 0;   // 13: inference models, chosen by the inference service
    QString identifier;
    QString version;
    QString path;        // where it is or will be installed
    int64_t sizeBytes = 0;

    friend bool operator==(const ZNComponentMgrAsset &a, const ZNComponentMgrAsset &b)
    {
        return a.assetType == b.assetType && a.identifier == b.identifier && a.version == b.version
            && a.path == b.path && a.sizeBytes == b.sizeBytes;
    }
};
