#pragma once

// The base pixels of a layer and their reduced (or enlarged) levels. The
// base is 16-bit RGB or RGBA in the working space and is never written once
// handed over; each level is made on demand from it, kept (a few at a time),
// and never written either, so a render graph may hold a level while the
// mips move on.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNGeometry.h"

#include <QtCore/QString>

#include <memory>

struct ZNImage;
typedef ZNImage *ZNImageRef;
class ZNCoreStackMipsPrivate;

class ZNCoreStackMips : public CBaseCore
{
public:
    // The base is retained (null: no pixels yet).
    explicit ZNCoreStackMips(ZNImageRef base = nullptr);
    ~ZNCoreStackMips() override;

    bool hasPixels() const;
    // Not retained.
    ZNImageRef baseImage() const;
    ZNRect baseRect() const;

    // The level for mag (> 0): mag 1 is the base itself, other levels are
    // made on demand (area averaging below 1, bilinear above) and kept.
    // outImage is retained for the caller. outChanged (may be null) tells
    // whether renderID gets other pixels than it got last time. 1026 no
    // out argument, 1005 mag not above 0 or no pixels.
    int imageForMag(const QString &renderID, double mag, ZNImageRef *outImage, bool *outChanged = nullptr);
    // New base pixels: every level goes, every render id sees a change.
    int reload(ZNImageRef base);
    // Turns the base by quarter turns clockwise (any integer; 0 changes
    // nothing). Levels go.
    int rotate(int quarterTurns);

protected:
    // Makes the level for mag from the base; a subclass may make it another
    // way (a raw decoder at reduced size).
    virtual int createNewEntry(double mag, ZNImageRef *outImage);

private:
    std::unique_ptr<ZNCoreStackMipsPrivate> mD;
};
