#pragma once

// What the raw source and the proxy builder read from a decoded raw image in
// the same way when they set up: the filter pattern, the crop input, the
// colour matrix chosen for daylight and its text.

#include "rawengine/core/ZNRawCrop.h"

#include <QtCore/QString>

namespace RawSpeed {
class ColorFilterArray;
class RawImageData;
} // namespace RawSpeed

// ProPhoto (ROMM) RGB to XYZ, D50.
inline constexpr double kZNRawProPhotoToXYZ[3][3] = {
    {0.7976749, 0.1351917, 0.0313534},
    {0.2880402, 0.7118741, 0.0000857},
    {0.0, 0.0, 0.82521},
};

// The pattern colour at (x, y), positions taken modulo the pattern also
// left of and above it.
int znrawPatternColorAt(const RawSpeed::ColorFilterArray &cfa, int x, int y);

// Either of the pattern's two greens.
bool znrawIsGreen(int c);

// True where (x, y) starts a 2x2 green block with blue right of its lower
// right and red below it: the mark of a 6x6 X-Trans layout.
bool znrawXTransBlockAt(const RawSpeed::ColorFilterArray &cfa, int x, int y);

// The crop input of a decoded image: its size, crop offset and full size.
ZNRawCropInput znrawCropInput(const RawSpeed::RawImageData &raw, bool isDNG);

// The property naming the colour matrix nearest daylight: a DNG's
// illuminants choose, any other file takes "ColorMatrix2".
const char *znrawDaylightMatrixName(bool isDNG, int illuminant1, int illuminant2);

// Nine numbers, row by row; each runs up to and including the next blank,
// the last to the text's end; a shorter text is read again from its start.
// The caller starts m as the identity for an empty text.
void znrawParseColorMatrix(const QString &text, double m[3][3]);
