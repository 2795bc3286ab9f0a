#pragma once

// Keeps the files whose decoding crashed the program, so that the preview
// service skips them. The preview service calls it from its threads.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QList>

class IZNPreviewSvcBadFileProvider {
public:
    virtual ~IZNPreviewSvcBadFileProvider() = default;
    virtual void addBadFile(const ZNQtPath &path) = 0;
    virtual QList<ZNQtPath> badFiles() = 0;
};
