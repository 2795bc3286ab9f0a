#pragma once

// What the settings service asks the catalog about photos: where a photo's
// settings sidecar lies, which GUID belongs to a path and which path to a
// GUID, and whether a photo is on this computer. Reference counted.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>

class IZNNDSidecarPathResolver : public CBaseCore {
public:
    ~IZNNDSidecarPathResolver() override = default;

    virtual bool isLocal(const QString &guid) = 0;
    // changed: the sidecar's place differs from the one recorded before.
    virtual int sidecarPath(const QString &guid, ZNQtPath &path, bool &changed) = 0;
    virtual int guidForPath(const ZNQtPath &path, QString &guid) = 0;
    virtual int pathForGuid(const QString &guid, ZNQtPath &path) = 0;
};
