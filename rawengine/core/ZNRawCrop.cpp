#include "rawengine/core/ZNRawCrop.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Sensor positions and sizes are far below this; keeping the values of a
// damaged file within it keeps every sum below in range.
constexpr int kLimit = 1 << 24;

int integerOf(const QString &text)
{
    return std::clamp(text.trimmed().toInt(nullptr, 10), -kLimit, kLimit);
}

// top, left, bottom, right: each integer ends at the next blank (or the
// text's end); a text of fewer than four starts again from its beginning.
void activeArea(const QString &text, int values[4])
{
    values[0] = values[1] = values[2] = values[3] = 0;
    if (text.isEmpty())
        return;
    qsizetype pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= text.size())
            pos = 0;
        qsizetype end = text.indexOf(QLatin1Char(' '), pos);
        if (end < 0)
            end = text.size();
        values[i] = integerOf(text.mid(pos, end - pos));
        pos = end + 1;
    }
}

// One step toward zero when value and reference differ in parity, so that
// the crop keeps the filter pattern's phase.
int keepParity(int value, int reference)
{
    if (((value ^ reference) & 1) == 0)
        return value;
    return value > 0 ? value - 1 : value + 1;
}

} // namespace

bool znrawTwoIntegers(const QString &text, int &a, int &b)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (text.isEmpty() || blank < 1)
        return false;
    a = integerOf(text.left(blank));
    b = integerOf(text.mid(blank + 1));
    return true;
}

ZNRawCrop znrawComputeCrop(const ZNRawCropInput &in, const ZNRawPropertyText &property)
{
    ZNRawCrop c;
    c.cropW = in.dimW;
    c.cropH = in.dimH;
    int w = 0, h = 0;
    if (znrawTwoIntegers(property(QStringLiteral("DefaultCropSize"), false), w, h)) {
        c.cropW = std::min(in.dimW, w);
        c.cropH = std::min(in.dimH, h);
    }
    znrawTwoIntegers(property(QStringLiteral("DefaultCropOrigin"), false), c.cropX, c.cropY);
    c.origX = c.cropX;
    c.origY = c.cropY;
    const int firstW = c.cropW, firstH = c.cropH;

    if (in.isDNG) {
        int specW = 0, specH = 0;
        if (!znrawTwoIntegers(property(QStringLiteral("DefaultCropSize"), true), specW, specH))
            specW = specH = 0;
        int x = 0, y = 0;
        if ((c.cropW < specW || c.cropH < specH)
            && znrawTwoIntegers(property(QStringLiteral("DefaultCropOrigin"), true), x, y)) {
            c.cropW = specW;
            c.cropH = specH;
            c.cropX = keepParity(x, c.origX);
            c.cropY = keepParity(y, c.origY);
            c.overridden = true;
        }
        if (!c.overridden) {
            if (c.cropX + c.cropW > in.fullW)
                c.cropW = in.fullW - c.cropX;
            if (c.cropY + c.cropH > in.fullH)
                c.cropH = in.fullH - c.cropY;
        }
    }

    int area[4];
    activeArea(property(QStringLiteral("ActiveArea"), false), area);
    c.top = area[0];
    c.left = area[1];
    c.bottom = area[2];
    c.right = area[3];

    if (in.isDNG) {
        if (c.overridden) {
            if (std::abs(c.bottom - c.top) < c.cropH)
                c.cropH = firstH;
            if (std::abs(c.right - c.left) < c.cropW)
                c.cropW = firstW;
        }
    } else {
        if (c.top == 0)
            c.top = in.offY;
        if (c.left == 0)
            c.left = in.offX;
        if (c.right == 0 || c.bottom == 0) {
            c.right = in.dimW - in.offX;
            c.bottom = in.dimH - in.offY;
            c.cropW = c.right - c.left;
            c.cropH = c.bottom - c.top;
        }
    }
    c.cropX += c.left;
    c.cropY += c.top;

    auto reset = [&] {
        c.cropX = c.left = in.offX;
        c.cropY = c.top = in.offY;
        c.cropW = in.dimW;
        c.cropH = in.dimH;
    };
    // An active area far narrower than the buffer belongs to another
    // resolution of the camera.
    if (!in.isDNG && float(in.fullW) > float(c.right - c.left) * 1.5f)
        reset();
    if (c.right - c.left > in.fullW || c.bottom - c.top > in.fullH)
        reset();
    if (c.cropX + c.cropW > in.fullW || c.cropY + c.cropH > in.fullH) {
        c.cropX = in.offX;
        c.cropY = in.offY;
    }
    return c;
}
