#pragma once

// Serves one still image (a decoded photo, a quick preview or a placeholder)
// to a view controller as mip levels, for photos that have no layered
// document behind them yet: the detail view, the editor's preview before a
// document has loaded, the resize module. Set up on the GUI thread before it
// is handed to a view controller; it takes no lock of its own.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNGeometry.h"
#include "platform/qtcore/services/ZNCoreViewDataProvider.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

struct ZNImage;
typedef ZNImage *ZNImageRef;
class ZNCoreStackMips;

class ELImageDataProvider : public CBaseCore, public ZNCoreViewDataProvider
{
public:
    ELImageDataProvider();

    int AddRef() override { return CBaseCore::AddRef(); }
    int Release() override { return CBaseCore::Release(); }

    // Builds the mip set from the image (retained); null clears the image.
    // 0, or the code of the failed mip set (the previous image is kept).
    int setImage(ZNImageRef image);
    // An all-black 1 x 1 image, for a view that shows no photo.
    int setPlaceholderImage();
    // Turns the image from one orientation to another; the image rectangle
    // becomes (0, 0, newSize). 1005 without an image.
    int rotate(int fromOrientation, int toOrientation, const ZNSize &newSize);

    // The extent reported at 100 %: the full photo's size even when the
    // image is a smaller preview. Swapped when its aspect disagrees with the
    // image's (a sideways preview of an upright photo).
    virtual void setImageRect(const ZNRect &rect);
    ZNRect imageRect() const { return mImageRect; }

    ZNExploreKey key;

    // The image's pixels (turned by rotate), not retained; null without one.
    ZNImageRef pixels() const;

    int createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage) override;
    ZNRect origImageRectAt100() const override { return mImageRect; }
    ZNRect filteredImageRectAt100() const override { return mImageRect; }
    bool imageLoaded() const override { return pixels() != nullptr; }
    void invalidateCache() override {}

protected:
    ~ELImageDataProvider() override;

private:
    ZNRect mImageRect;
    ZNCoreStackMips *mMips = nullptr;
};
