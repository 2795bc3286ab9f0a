#pragma once

// The image provider that the main window holds for the modules' host
// interface: it hands out pictures of catalog items that the host knows
// best (a raw's reference rendering). The photo builders ask it for raw
// reference images from their own threads, so an implementation answers on
// any thread.

struct ZNImage;
typedef ZNImage *ZNImageRef;
class ZNExploreKey;

class TYLImageProvider
{
public:
    virtual ~TYLImageProvider() = default;
    // The picture of the item: (key, longest side wanted (0: full size),
    // preview types, image out). 0 and a new image for the caller, or an
    // error code.
    virtual int requestImage(const ZNExploreKey &key, int maxSide, int previewTypes, ZNImageRef *outImage) = 0;
};
