#pragma once

// What a view needs of whatever it shows: render graphs for its requests,
// made on the GUI thread from the current model, and the image's
// rectangles at 100 %. A view controller holds a reference on its provider.

#include "platform/core/ZNGeometry.h"

class ZNCoreImage;
class ZNCoreStackCreateImageParams;

class ZNCoreViewDataProvider
{
public:
    virtual ~ZNCoreViewDataProvider() = default;

    virtual int AddRef() = 0;
    virtual int Release() = 0;

    // A new graph (retained for the caller) for the request, on the GUI
    // thread. 1005 when there are no pixels, 1016 an image type or named
    // image the provider does not know.
    virtual int createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage) = 0;
    // The photo's rectangle at 100 %, and the rendered result's (after
    // crop, rotation and other geometry).
    virtual ZNRect origImageRectAt100() const = 0;
    virtual ZNRect filteredImageRectAt100() const = 0;
    // Whether the pixels are there to render.
    virtual bool imageLoaded() const = 0;
    // Drops what was kept for earlier renders.
    virtual void invalidateCache() = 0;
};
