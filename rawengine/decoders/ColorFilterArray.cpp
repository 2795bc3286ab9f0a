#include "rawengine/decoders/ColorFilterArray.h"

#include "rawengine/decoders/RawExceptions.h"

namespace RawSpeed {

void ColorFilterArray::setSize(const iPoint2D &size)
{
    if (size.x < 0 || size.y < 0 || size.area() > 64 * 64)
        throwDecoderError("ColorFilterArray: pattern size %dx%d not supported", size.x, size.y);
    mSize = size;
    mCells.assign(size.area(), CFA_UNKNOWN);
}

void ColorFilterArray::setCFA(CFAColor c00, CFAColor c10, CFAColor c01, CFAColor c11)
{
    setSize({2, 2});
    mCells = {c00, c10, c01, c11};
}

void ColorFilterArray::setColorAt(const iPoint2D &pos, CFAColor color)
{
    if (pos.x < 0 || pos.y < 0 || pos.x >= mSize.x || pos.y >= mSize.y)
        throwDecoderError("ColorFilterArray::SetColor: position out of CFA pattern");
    mCells[size_t(pos.y) * mSize.x + pos.x] = color;
}

CFAColor ColorFilterArray::getColorAt(uint32_t x, uint32_t y) const
{
    if (mCells.empty())
        throwDecoderError("ColorFilterArray:getColorAt: No CFA size set");
    return mCells[size_t(y % mSize.y) * mSize.x + x % mSize.x];
}

void ColorFilterArray::shiftLeft(int n)
{
    if (mCells.empty())
        return;
    std::vector<CFAColor> moved(mCells.size());
    for (int y = 0; y < mSize.y; ++y)
        for (int x = 0; x < mSize.x; ++x)
            moved[size_t(y) * mSize.x + x] = getColorAt(uint32_t(x + n % mSize.x + mSize.x), y);
    mCells = std::move(moved);
}

void ColorFilterArray::shiftDown(int n)
{
    if (mCells.empty())
        return;
    std::vector<CFAColor> moved(mCells.size());
    for (int y = 0; y < mSize.y; ++y)
        for (int x = 0; x < mSize.x; ++x)
            moved[size_t(y) * mSize.x + x] = getColorAt(x, uint32_t(y + n % mSize.y + mSize.y));
    mCells = std::move(moved);
}

const char *ColorFilterArray::colorName(CFAColor c)
{
    switch (c) {
    case CFA_RED: return "RED";
    case CFA_GREEN: return "GREEN";
    case CFA_BLUE: return "BLUE";
    case CFA_GREEN2: return "GREEN2";
    case CFA_CYAN: return "CYAN";
    case CFA_MAGENTA: return "MAGENTA";
    case CFA_YELLOW: return "YELLOW";
    case CFA_WHITE: return "WHITE";
    default: return "UNKNOWN";
    }
}

std::string ColorFilterArray::asString() const
{
    std::string s;
    for (int y = 0; y < mSize.y; ++y)
        for (int x = 0; x < mSize.x; ++x) {
            if (!s.empty())
                s += ',';
            s += colorName(getColorAt(x, y));
        }
    return s;
}

} // namespace RawSpeed
