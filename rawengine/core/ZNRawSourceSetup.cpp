#include "rawengine/core/ZNRawSourceSetup.h"

#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/decoders/RawImage.h"

#include <cstdint>

namespace {

constexpr int kD65 = 21;

} // namespace

bool znrawIsGreen(int c)
{
    return c == RawSpeed::CFA_GREEN || c == RawSpeed::CFA_GREEN2;
}

int znrawPatternColorAt(const RawSpeed::ColorFilterArray &cfa, int x, int y)
{
    const RawSpeed::iPoint2D size = cfa.getSize();
    const int px = ((x % size.x) + size.x) % size.x;
    const int py = ((y % size.y) + size.y) % size.y;
    return cfa.getColorAt(uint32_t(px), uint32_t(py));
}

bool znrawXTransBlockAt(const RawSpeed::ColorFilterArray &cfa, int x, int y)
{
    const auto at = [&cfa](int px, int py) { return znrawPatternColorAt(cfa, px, py); };
    return znrawIsGreen(at(x, y)) && znrawIsGreen(at(x + 1, y)) && znrawIsGreen(at(x, y + 1))
        && znrawIsGreen(at(x + 1, y + 1))
        && at(x + 2, y + 1) == RawSpeed::CFA_BLUE && at(x + 1, y + 2) == RawSpeed::CFA_RED;
}

ZNRawCropInput znrawCropInput(const RawSpeed::RawImageData &raw, bool isDNG)
{
    const RawSpeed::iPoint2D full = raw.getUncroppedDim();
    ZNRawCropInput in;
    in.dimW = raw.dim.x;
    in.dimH = raw.dim.y;
    in.offX = raw.getCropOffset().x;
    in.offY = raw.getCropOffset().y;
    in.fullW = full.x;
    in.fullH = full.y;
    in.isDNG = isDNG;
    return in;
}

const char *znrawDaylightMatrixName(bool isDNG, int illuminant1, int illuminant2)
{
    if (!isDNG || illuminant2 == kD65)
        return "ColorMatrix2";
    if (illuminant1 == kD65)
        return "ColorMatrix1";
    return illuminant2 != 0 ? "ColorMatrix2" : "ColorMatrix1";
}

void znrawParseColorMatrix(const QString &text, double m[3][3])
{
    qsizetype pos = 0;
    for (int k = 0; k < 9; ++k) {
        if (pos >= text.size())
            pos = 0;
        QString token;
        const qsizetype end = text.indexOf(QLatin1Char(' '), pos);
        if (k == 8 || end < 0) {
            token = text.mid(pos);
            pos = text.size();
        } else {
            token = text.mid(pos, end - pos + 1);
            pos = end + 1;
        }
        m[k / 3][k % 3] = token.trimmed().toDouble();
        znrawDebug() << m[k / 3][k % 3];
    }
}
