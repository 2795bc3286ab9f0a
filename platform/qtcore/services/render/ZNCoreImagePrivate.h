#pragma once

// The inside of a render graph node, for the render engine's own sources.

#include "platform/qtcore/services/render/ZNCoreImage.h"

#include <QtCore/QString>

#include <mutex>

class ZNCoreImagePrivate
{
public:
    ZNImageRef pixels = nullptr;         // a source's pixels, retained
    ZNCoreFilter *filter = nullptr;      // a filter node's own copy
    ZNRect extent;
    quint64 hash = 0;
    // The node whose pixels this node has: itself, or (through identity
    // filters) the first non-identity node below it. Kept alive by the
    // filter copy's inputs.
    const ZNCoreImage *effective = nullptr;

    mutable std::mutex nameMutex;
    QString name;
};

namespace ZNCoreRender {

// Identity numbers of pixel objects. A number is handed out for a pixels
// object on its first acquire and stays while anybody holds it (every
// holder keeps the pixels alive, so the address cannot be reused in the
// meantime); a later object at the same address gets a new number.
quint64 acquireSourceSerial(ZNImageRef pixels);
void releaseSourceSerial(ZNImageRef pixels);

} // namespace ZNCoreRender
