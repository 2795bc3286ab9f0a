#pragma once

// What the settings service calls when it needs a photo rendered with a
// preset applied (a preset's thumbnail on a photo, for instance). The
// service calls it on its own worker threads, several at once.

#include "platform/core/ZNImage.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// One render request: the photo (its catalog GUID) and the preset applied
// to it (its uuid). The image sources and output options come with the
// renderer.
struct ZNNDApplyParams {
    QString exploreGuid;
    QByteArray presetUUID;
};

class IZNNDServicePresetProcessor {
public:
    virtual ~IZNNDServicePresetProcessor() = default;
    // 0 with a new image reference in out (released by the caller), or an
    // error code with out null.
    virtual int apply(ZNNDApplyParams *params, ZNImageRef &out) = 0;
};
