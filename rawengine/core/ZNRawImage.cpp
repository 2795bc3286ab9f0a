#include "rawengine/core/ZNRawImage.h"

#include "rawengine/camera/ZNRawCameraLookup.h"
#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/core/ZNRawSourceSetup.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/RawImage.h"
#include "rawengine/processing/ZNRawMatrix3.h"
#include "rawengine/processing/ZNRawSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

enum : int {
    kNoLevels = 0,
    kNoPattern = 1,
    kNoDecoder = 2,
    kUnknownCamera = 3,
};

// R = CM x ProPhoto-to-XYZ with each row divided by its sum, and its
// inverse; false (out untouched) when a row sums to 0 or R is singular.
bool cameraToProPhoto(const double cm[3][3], double out[3][3])
{
    double r[3][3];
    ZNRawMatrix3::multiply(cm, kZNRawProPhotoToXYZ, r);
    for (auto &row : r) {
        const double sum = row[0] + row[1] + row[2];
        if (!std::isfinite(sum) || std::abs(sum) < 1e-12)
            return false;
        for (double &v : row)
            v /= sum;
    }
    const double det = ZNRawMatrix3::determinant(r);
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return false;
    double inv[3][3];
    ZNRawMatrix3::inverse(r, inv);
    for (auto &row : inv)
        for (double v : row)
            if (!std::isfinite(v) || std::abs(v) > 3.0e38)
                return false;
    std::copy(&inv[0][0], &inv[0][0] + 9, &out[0][0]);
    return true;
}

} // namespace

ZNRawImage::ZNRawImage() = default;

ZNRawImage::~ZNRawImage() = default;

void ZNRawImage::wbCoef(float &r, float &g, float &b) const
{
    r = mWBCoef[0];
    g = mWBCoef[1];
    b = mWBCoef[2];
}

void ZNRawImage::colorMatrix(float m[3][3]) const
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = mColorMatrix[r][c];
}

ZNRawSource *ZNRawImage::createRawSource(ZNRawFileSupport *support)
{
    RawSpeed::RawDecoder *decoder = support ? support->decoder() : nullptr;
    if (!decoder) {
        setLastError(kNoDecoder);
        return nullptr;
    }
    support->setDidCreateRawSource(true);
    // Held for the whole call; dropped on every return.
    const RawSpeed::RawImage raw = decoder->mRaw;
    if (!raw) {
        // Never decoded: there is nothing to calibrate.
        setLastError(kNoLevels);
        return nullptr;
    }

    if (!znrawLookupCamera(*support, raw->metadata)) {
        setLastError(kUnknownCamera);
        return nullptr;
    }

    FileFacts facts;
    facts.isDNG = support->isDNG();
    facts.mergedHDR = decoder->mergedHDR;
    facts.property = [support](const QString &property, bool fromDatabase) {
        return support->modelProperty(property, fromDatabase).toString();
    };
    ZNRawSource *source = createRawSource(*raw, facts);
    if (source)
        support->setRAWDataCalibrated(true);
    return source;
}

ZNRawSource *ZNRawImage::createRawSource(RawSpeed::RawImageData &raw, const FileFacts &facts)
{
    const auto property = [&](const char *name, bool fromDatabase = false) {
        return facts.property ? facts.property(QString::fromLatin1(name), fromDatabase) : QString();
    };
    Levels levels;

    // Filter pattern.
    const RawSpeed::ColorFilterArray cfa = raw.cfa;
    const RawSpeed::iPoint2D patternSize = cfa.getSize();
    znrawDebug() << "CFA size" << patternSize.x << patternSize.y;
    if (patternSize.x <= 0 || patternSize.y <= 0) {
        znrawDebug() << "No CFA Size set";
        setLastError(kNoPattern);
        return nullptr;
    }

    // Black level: the four per-position levels when known (measured from
    // the masked areas when the decoder left them out), else the single one.
    if (raw.blackLevelSeparate[0] < 0) {
        try {
            raw.calculateBlackAreas();
        } catch (const std::exception &) {
            setLastError(kNoLevels);
            return nullptr;
        }
    }
    const int *b = raw.blackLevelSeparate;
    levels.black = b[0] >= 0 ? int((int64_t(b[0]) + b[1] + b[2] + b[3]) / 4) : raw.blackLevel;

    // White level and the scale that maps black..black + 2^bits to 0..1.
    levels.white = raw.whitePoint;
    if (levels.white == 65536)
        levels.white = property("WhiteLevel").trimmed().toInt();
    // A white point at or below black (a damaged file or camera entry)
    // leaves nothing to scale: no source rather than an infinite scale.
    if (levels.white <= 0 || levels.white <= levels.black) {
        znrawDebug() << "White point " << levels.white << "not above black" << levels.black;
        setLastError(kNoLevels);
        return nullptr;
    }
    levels.bits = int(std::ceil(std::log2(double(levels.white))));
    levels.whiteScale = std::ldexp(1.0000153f, -levels.bits);

    // The sample layout this calibration understands: 16-bit integers, one
    // or two per site.
    const RawSpeed::iPoint2D full = raw.getUncroppedDim();
    uint8_t *data = raw.getDataUncropped(0, 0); // the raw image's own errors for an empty buffer
    const uint32_t cpp = raw.getCpp();
    if (raw.getDataType() != RawSpeed::TYPE_USHORT16 || cpp < 1 || raw.getBpp() != cpp * 2) {
        znrawDebug() << "Samples are not 16-bit integers";
        setLastError(kNoLevels);
        return nullptr;
    }
    const int64_t pitch = raw.pitch;
    znrawDebug() << "Uncropped" << full.x << full.y;
    znrawDebug() << "Bits per pixel" << levels.bits;
    znrawDebug() << "Black offset " << levels.black;
    for (int i = 0; i < 4; ++i)
        znrawDebug() << "Black" << i << b[i];
    znrawDebug() << "White point " << levels.white;
    znrawDebug() << "Whitescale " << levels.whiteScale;

    // Crop and active area.
    const ZNRawCrop crop = znrawComputeCrop(znrawCropInput(raw, facts.isDNG), facts.property ? facts.property : ZNRawPropertyText(
                                                        [](const QString &, bool) { return QString(); }));
    levels.crop = crop;
    mWidth = crop.cropW;
    mHeight = crop.cropH;
    znrawDebug() << "CropSize " << crop.cropW << crop.cropH;
    znrawDebug() << "CropOffset " << crop.cropX << crop.cropY;
    znrawDebug() << "ActiveArea " << crop.top << crop.left << crop.bottom << crop.right;
    znrawDebug() << "BPP " << raw.getBpp();
    znrawDebug() << "Width " << full.x;
    znrawDebug() << "Height " << full.y;
    znrawDebug() << "Pitch " << pitch;

    // Filter-array phase: the origin of the source.
    int c00, c10, c01, c11;
    if (facts.isDNG) {
        c00 = znrawPatternColorAt(cfa, 0, 0);
        c10 = znrawPatternColorAt(cfa, 1, 0);
        c01 = znrawPatternColorAt(cfa, 0, 1);
        c11 = znrawPatternColorAt(cfa, 1, 1);
    } else {
        const int x0 = crop.cropX - crop.left;
        const int y0 = crop.cropY - crop.top;
        c00 = znrawPatternColorAt(cfa, x0, y0);
        c10 = znrawPatternColorAt(cfa, x0 + 1, y0);
        c01 = znrawPatternColorAt(cfa, x0, y0 + 1);
        c11 = znrawPatternColorAt(cfa, x0 + 1, y0 + 1);
    }
    znrawDebug() << "Corner colours" << c00 << c10 << c01 << c11;
    bool found = false;
    for (int dy = 0; dy <= 4 && !found; ++dy) {
        for (int i = 0; i <= 4 && !found; ++i) {
            const int x = crop.cropX + i;
            const int y = crop.cropY + dy;
            if (znrawXTransBlockAt(cfa, x, y)) {
                // The demosaic filters read the pattern from two pixels
                // before a tile (their window margin), so the source starts
                // two pixels into it: place (2, 2), the nearest such
                // position at or after the crop origin.
                levels.originX = crop.cropX + (i + 2) % 6;
                levels.originY = crop.cropY + (dy + 2) % 6;
                levels.xtrans = found = true;
                znrawDebug() << "XTRANS LAYOUT" << i << dy;
            }
        }
    }
    if (!found) {
        int bx = 0, by = 0;
        if (c00 == RawSpeed::CFA_BLUE) {
            bx = by = 0;
        } else if (c10 == RawSpeed::CFA_BLUE) {
            bx = 1;
        } else if (c01 == RawSpeed::CFA_BLUE) {
            by = 1;
        } else if (c11 == RawSpeed::CFA_BLUE) {
            bx = by = 1;
        } else {
            znrawDebug() << "CANT FIND BLUE OFFSET";
        }
        if (facts.isDNG) {
            if (((crop.cropX ^ crop.origX) & 1) && ((crop.cropY ^ crop.origY) & 1)) {
                --bx;
                --by;
            }
            if (crop.cropX == 0 && crop.cropY == 0) {
                levels.originX = bx - 2;
                levels.originY = by - 2;
            } else {
                levels.originX = bx + crop.cropX;
                levels.originY = by + crop.cropY;
            }
        } else {
            levels.originX = bx + crop.cropX;
            levels.originY = by + crop.cropY;
        }
    }
    znrawDebug() << "RedOffset " << levels.originX << levels.originY;

    // White balance, the smallest coefficient 1. Without a usable smallest
    // coefficient (0, negative or not a number) the balance is neutral.
    const float wr = raw.wbCoeffs[0], wg = raw.wbCoeffs[1], wb = raw.wbCoeffs[2];
    const float smallest = std::min({wr, wg, wb});
    if (!(smallest > 0) || !std::isfinite(wr) || !std::isfinite(wg) || !std::isfinite(wb)) {
        mWBCoef[0] = mWBCoef[1] = mWBCoef[2] = 1.0f;
    } else {
        const float scale = 1.0f / smallest;
        mWBCoef[0] = wr * scale;
        mWBCoef[1] = wg * scale;
        mWBCoef[2] = wb * scale;
    }
    znrawDebug() << "RAW SCALE " << levels.black << levels.whiteScale;

    // Calibration in place through one table; a merged HDR image is stored
    // with a cube root, so its table cubes.
    std::vector<uint16_t> table(65536);
    const bool cube = facts.isDNG && facts.mergedHDR;
    for (int i = 0; i < 65536; ++i) {
        float v = std::clamp(float(int64_t(i) - levels.black) * levels.whiteScale, 0.0f, 1.0f);
        if (cube)
            v = v * v * v;
        table[size_t(i)] = uint16_t(v * 65535.0f);
    }
    const uint16_t *lut = table.data();
    const int fullW = full.x;
    const int lead = fullW % 4;
    for (int y = 0; y < full.y; ++y) {
        auto *row = reinterpret_cast<uint16_t *>(data + pitch * y);
        if (cpp == 2) {
            for (int k = 0; k < fullW; ++k)
                row[k] = uint16_t((uint32_t(row[2 * k]) + row[2 * k + 1]) / 2);
        }
        int x = 0;
        for (; x < lead; ++x)
            row[x] = lut[row[x]];
        for (; x < fullW; x += 4) {
            row[x] = lut[row[x]];
            row[x + 1] = lut[row[x + 1]];
            row[x + 2] = lut[row[x + 2]];
            row[x + 3] = lut[row[x + 3]];
        }
    }

    // Exposure.
    const double baseline = property("BaselineExposure").trimmed().toDouble();
    znrawDebug() << "Baseline exposure " << baseline;
    mExposureBias = float(std::pow(2.0, baseline * 0.5));
    if (!std::isfinite(mExposureBias))
        mExposureBias = 1.0f;

    // Colour matrix of the illuminant nearest daylight.
    const int16_t i1 = int16_t(property("CalibrationIlluminant1").trimmed().toInt());
    const int16_t i2 = int16_t(property("CalibrationIlluminant2").trimmed().toInt());
    znrawDebug() << "Calibration illuminant 1 " << i1;
    znrawDebug() << "Calibration illuminant 2 " << i2;
    const char *matrixName = znrawDaylightMatrixName(facts.isDNG, i1, i2);
    const QString matrixText = property(matrixName);
    if (!matrixText.isEmpty())
        levels.matrixName = QString::fromLatin1(matrixName);
    double cm[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (!matrixText.isEmpty())
        znrawParseColorMatrix(matrixText, cm);
    double toProPhoto[3][3];
    if (!cameraToProPhoto(cm, toProPhoto)) {
        // A singular matrix or a row summing to 0 would give not-a-number
        // colours: the identity text stands in.
        znrawDebug() << "Unusable colour matrix" << matrixText;
        levels.matrixName.clear();
        const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        cameraToProPhoto(identity, toProPhoto);
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            mColorMatrix[r][c] = float(toProPhoto[r][c]);

    auto *source = new ZNRawSource;
    source->setSourceData(data, full.x, full.y, pitch, levels.originX, levels.originY, 1, 2);
    mLevels = levels;
    setLastError(0);
    return source;
}
