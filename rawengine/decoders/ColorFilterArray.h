#pragma once

// The colour filter pattern of a sensor: a small grid of colours that repeats
// over the image.

#include "rawengine/decoders/DecoderCommon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RawSpeed {

enum CFAColor : uint8_t {
    CFA_RED = 0,
    CFA_GREEN = 1,
    CFA_BLUE = 2,
    CFA_GREEN2 = 3,
    CFA_CYAN = 4,
    CFA_MAGENTA = 5,
    CFA_YELLOW = 6,
    CFA_WHITE = 7,
    CFA_UNKNOWN = 255,
};

class ColorFilterArray {
public:
    ColorFilterArray() = default;
    explicit ColorFilterArray(const iPoint2D &size) { setSize(size); }

    // Resizes the pattern; every cell becomes CFA_UNKNOWN.
    void setSize(const iPoint2D &size);
    iPoint2D getSize() const { return mSize; }
    // A 2 x 2 pattern from the colours at (0,0), (1,0), (0,1), (1,1).
    void setCFA(CFAColor c00, CFAColor c10, CFAColor c01, CFAColor c11);
    // Throws RawDecoderException "ColorFilterArray::SetColor: position out of
    // CFA pattern" outside the pattern.
    void setColorAt(const iPoint2D &pos, CFAColor color);
    // The colour of a site; positions repeat with the pattern. Throws
    // RawDecoderException "ColorFilterArray:getColorAt: No CFA size set" for
    // an empty pattern.
    CFAColor getColorAt(uint32_t x, uint32_t y) const;
    // Moves the pattern so that the site n to the right (below) becomes the
    // first one, as a crop by n sites does.
    void shiftLeft(int n = 1);
    void shiftDown(int n = 1);

    static const char *colorName(CFAColor c);
    std::string asString() const;

private:
    iPoint2D mSize;
    std::vector<CFAColor> mCells;
};

} // namespace RawSpeed
