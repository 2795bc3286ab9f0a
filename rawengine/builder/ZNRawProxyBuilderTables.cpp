// The develop tables: everything the renderers read per pixel, rebuilt from
// the develop parameters before every render and on every adjustment, and
// the per-pixel operations of process version 2.

#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/processing/CurveSpline.h"
#include "rawengine/processing/ZNRawCurveTable.h"
#include "rawengine/processing/ZNRawLutReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// XYZ (D50) to ProPhoto RGB.
constexpr double kXYZToProPhoto[3][3] = {
    {1.3459433, -0.2556075, -0.0511118},
    {-0.5445989, 1.5081673, 0.0205351},
    {0.0, 0.0, 1.2118128},
};

// The luma weights that saturation pulls toward.
constexpr float kLuma[3] = {0.25f, 0.65f, 0.1f};

bool normaliseRows(double m[3][3])
{
    for (int r = 0; r < 3; ++r) {
        const double sum = m[r][0] + m[r][1] + m[r][2];
        if (!std::isfinite(sum) || std::abs(sum) < 1e-12)
            return false;
        for (int c = 0; c < 3; ++c)
            m[r][c] /= sum;
    }
    return true;
}

float hslSaturation(float r, float g, float b)
{
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if ((mx + mn) * 0.5f > 0.5f)
        return (mx - mn) / (2.0f - (mx + mn) + 0.0001f);
    return (mx - mn) / (mx + mn + 0.0001f);
}

} // namespace

// -----------------------------------------------------------------------------
// The build

void ZNRawProxyBuilder::buildTables(void *table, int count, int kind)
{
    if (mProcessVersion >= 2) {
        buildTables2(table, count, kind);
        return;
    }
    buildTablesCommon(table, count, kind, 1);
}

void ZNRawProxyBuilder::buildTables2(void *table, int count, int kind)
{
    buildTablesCommon(table, count, kind, 2);
}

void ZNRawProxyBuilder::buildTablesCommon(void *table, int count, int kind, int version)
{
    // Negative mode works on changed copies of the records; the caller's
    // values come back at the end.
    const bool negative = mParams.mNegative != 0;
    ZNRAWPARAMETERS savedParams{};
    ZNRAWCALIBRATION savedCalibration{};
    if (negative) {
        savedParams = mParams;
        savedCalibration = mCalibration;
        std::memset(&mCalibration, 0, sizeof mCalibration);
        const ZNRAWPARAMETERS old = mParams;
        ZNRAWPARAMETERS &p = mParams;
        p.mEVComp = -old.mEVComp;
        p.mShadow = -old.mShadow;
        p.mHighlight = -old.mHighlight;
        p.mMidtones = -old.mMidtones;
        p.mBlacks = -old.mWhites;
        p.mWhites = -old.mBlacks;
        if (!p.mNoAutoAdjust) {
            p.mSaturation -= 0.25f;
            p.mWhites = -old.mBlacks + 0.4f;
            p.mContrast += 0.6f;
            p.mContrast += 0.25f;
            p.mDehaze -= 0.35f;
            p.mMidtones = -old.mMidtones - 0.3f;
            p.mSaturation = std::max(-1.0f, p.mSaturation - 0.2f);
            if (mNonRaw) {
                p.mEVComp = 0.3f - old.mEVComp;
            } else {
                const double k = double(mCameraWB[2] * mCameraWB[1]) * double(mCameraWB[0] * 0.018f);
                znrawDebug() << "***** COEF SCALE" << k;
                p.mEVComp = float((0.55 - old.mEVComp) + 0.55 - 0.9 * (k * 18.181818181818183));
            }
        }
        p.mEVComp = std::clamp(p.mEVComp, -1.0f, 1.0f);
        p.mContrast = std::clamp(p.mContrast, -1.0f, 1.0f);
        p.mMidtones = std::clamp(p.mMidtones, -1.0f, 1.0f);
        p.mSaturation = std::clamp(p.mSaturation, -1.0f, 1.0f);
    }

    float ref[3];
    developWhiteBalance(ref);
    developColorMatrix(ref);

    // Saturation: each row pulled toward (or pushed away from) the luma row.
    const float s = mParams.mSaturation;
    const float *m = mCameraLUT ? mAdj.colorMatrix : mAdj.baseColorMatrix;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            mAdj.saturationMatrix[k * 3 + j] = (1.0f + s) * m[k * 3 + j] - s * kLuma[j];

    // The camera profile's own tone curve.
    const bool defaultCurve = shouldApplyDefaultToneCurve();
    bool profileCurve = false;
    if (auto *dcp = dynamic_cast<ZNRawLutDCP *>(mCameraLUT); dcp && defaultCurve && dcp->applyCurve()) {
        CurveSpline spline;
        for (const D3VEC &point : *dcp->curve())
            spline.append(point.x, point.y);
        spline.prepare();
        // The table holds kLinearTableSize entries; a larger output table
        // samples the curve at the table's own resolution.
        const int n = std::clamp(count, 2, kLinearTableSize);
        for (int i = 0; i < n; ++i)
            mProfileCurve[i] = float(spline.value(double(i) / (n - 1)));
        profileCurve = true;
    }

    // Output tone curve.
    const double B = double(mParams.mBrightness) + mCalibration.brightness_bias;
    double c = mParams.mContrast;
    double x[6] = {0, 29.0 / 255, 71.0 / 255, 128.0 / 255, 192.0 / 255, 1};
    double y[6] = {0, 0, 0, 0, 0, 1};
    const auto plainCurve = [&](double contrast) {
        y[1] = 29.0 / 255 - 0.1 * contrast + 0.1 * B;
        y[2] = 71.0 / 255 - 0.05 * contrast + 0.2 * B;
        y[3] = 128.0 / 255 + 0.125 * B;
        y[4] = 192.0 / 255 + 0.1 * B;
    };
    if (!defaultCurve && negative) {
        const double nx[4] = {31, 74, 125, 197}, ny[4] = {93, 147, 186, 227};
        for (int k = 0; k < 4; ++k) {
            x[k + 1] = nx[k] / 255;
            y[k + 1] = ny[k] / 255 - 0.1 * c + 0.1 * B;
        }
    } else if (!defaultCurve) {
        plainCurve(c);
    } else if (profileCurve) {
        plainCurve(version >= 2 ? c - mProcessParams.ContrastBias : c);
    } else if (mUseForProfiling) {
        plainCurve(c);
    } else {
        if (version >= 2)
            x[2] = 71.0 / 255 - 0.1 * mProcessParams.ContrastBias;
        y[1] = 47.0 / 255 - 0.1 * c + 0.1 * B;
        y[2] = 140.0 / 255 - 0.05 * c + 0.2 * B;
        y[3] = 209.0 / 255 + 0.125 * B;
        y[4] = 240.0 / 255 + 0.1 * B;
    }
    int gamma = mColorSpace;
    if (mTargetColorSpace == 0) {
        gamma = 0;
        znrawDebug() << "Using SRGB GAMMA";
    }
    buildPolynomialCurveTable(x, y, 6, table, count, kind, gamma);

    buildToneAndDetailTables(version, ref);

    if (negative) {
        mParams = savedParams;
        mCalibration = savedCalibration;
    }
}

void ZNRawProxyBuilder::developWhiteBalance(float ref[3])
{
    znrawDebug() << "WHITEBALANCE COEF" << mCameraWB[0] << mCameraWB[1] << mCameraWB[2];
    float sum;
    if (mCalibration.corrected_wb)
        sum = mCalibration.red_coef + mCalibration.green_coef + mCalibration.blue_coef;
    else
        sum = mCameraWB[0] + mCameraWB[1] + mCameraWB[2];
    if (mParams.mPickWB) {
        ref[0] = mParams.mPickWBRed;
        ref[1] = mParams.mPickWBGreen;
        ref[2] = mParams.mPickWBBlue;
    } else if (mCalibration.corrected_wb) {
        ref[0] = mCalibration.red_coef;
        ref[1] = mCalibration.green_coef;
        ref[2] = mCalibration.blue_coef;
    } else {
        std::copy(mCameraWB, mCameraWB + 3, ref);
    }

    const double t = mParams.mTemperature;
    double factor[3];
    if (t > 0) {
        factor[0] = 1 + 2.5 * t;
        factor[1] = 1 + 0.95 * t;
        factor[2] = 1;
    } else {
        factor[0] = 1;
        factor[1] = 1 - 0.75 * t;
        factor[2] = 1 - 1.75 * t;
    }
    factor[1] *= 1 - 0.33 * double(mParams.mTint);

    float wb[3];
    for (int k = 0; k < 3; ++k)
        wb[k] = float(ref[k] * factor[k]);
    // A zero or negative picked multiplier would divide by zero: the
    // multipliers are then only scaled to their sum.
    const float smallest = std::min({wb[0], wb[1], wb[2]});
    if (smallest > 0 && std::isfinite(smallest))
        for (float &v : wb)
            v /= smallest;
    float mean = (wb[0] + wb[1] + wb[2]) * 0.33333334f;
    if (!(mean > 0))
        mean = 0.0001f;
    const float scaleToSum = 0.33333334f / mean * sum;
    for (float &v : wb)
        v *= scaleToSum;

    if (mParams.mNegative) {
        const float largest = std::max({wb[0], wb[1], wb[2]});
        if (largest > 0)
            for (float &v : wb)
                v /= largest;
        const float r = wb[0];
        if (mNonRaw) {
            wb[0] = wb[2] * 0.5627775f;
            wb[1] = wb[1] * 0.92602724f;
            wb[2] = r * 2.4856617f;
        } else {
            wb[0] = wb[2] * 0.5f;
            wb[1] = wb[1] * 0.8f;
            wb[2] = r * 1.1f;
        }
    }
    std::copy(wb, wb + 3, mDevelopWB);
    znrawDebug() << "WHITEBALANCE COEF" << mParams.mPickWBRed << mParams.mPickWBGreen << mParams.mPickWBBlue << wb[0]
                 << wb[1] << wb[2];
}

void ZNRawProxyBuilder::developColorMatrix(const float ref[3])
{
    if (!mCameraLUT)
        return;
    auto *dcp = dynamic_cast<ZNRawLutDCP *>(mCameraLUT);
    bool built = false;
    if (dcp && dcp->hasMatrix()) {
        const float *f = dcp->forwardMatrix();
        const float smallest = std::min({ref[0], ref[1], ref[2]});
        double d[3] = {0, 0, 0};
        bool usable = smallest > 0 && std::isfinite(smallest);
        for (int k = 0; usable && k < 3; ++k) {
            for (int j = 0; j < 3; ++j)
                d[k] += mCameraToXYZ[k * 3 + j] * (double(smallest) / ref[j]);
            znrawDebug() << "diag " << d[k];
            usable = std::isfinite(d[k]) && std::abs(d[k]) > 1e-12;
        }
        double a[3][3], b[3][3];
        if (usable) {
            znrawDebug() << "diag inv " << 1 / d[0] << 1 / d[1] << 1 / d[2];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    a[i][j] = f[i * 3 + j] / d[j];
            for (const auto &row : a)
                znrawDebug() << "Forward matrix (wbed) " << row[0] << row[1] << row[2];
            usable = normaliseRows(a);
        }
        if (usable) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    b[i][j] = a[i][0] * kXYZToProPhoto[0][j] + a[i][1] * kXYZToProPhoto[1][j] +
                              a[i][2] * kXYZToProPhoto[2][j];
            usable = normaliseRows(b);
        }
        if (usable) {
            for (int k = 0; k < 9; ++k)
                mAdj.colorMatrix[k] = float(b[k / 3][k % 3]);
            built = true;
        } else {
            // A zero reference coefficient, or a camera row that cancels
            // against the white: no forward matrix can be balanced, so the
            // source set-up's matrix stays in use.
            znrawDebug() << "Forward matrix unusable with this white balance; keeping the camera matrix";
        }
    }
    if (!built)
        std::copy(mAdj.baseColorMatrix, mAdj.baseColorMatrix + 9, mAdj.colorMatrix);
    for (int k = 0; k < 9; ++k)
        znrawDebug() << "m[" << k << "] =" << mAdj.colorMatrix[k];
}

void ZNRawProxyBuilder::buildToneAndDetailTables(int version, const float ref[3])
{
    const ZNRAWPARAMETERS &p = mParams;
    const V2PROCESSPARMS &v2 = mProcessParams;
    const bool defaultCurve = shouldApplyDefaultToneCurve();

    // Highlight split.
    float hp, hn;
    if (version >= 2) {
        const float v = defaultCurve ? p.mHighlight - 0.3f : p.mHighlight;
        if (v > 0) {
            hp = v;
            hn = 0;
        } else {
            hp = 0;
            hn = (2 * v2.HighlightBias + 1) * v;
        }
    } else {
        hp = p.mHighlight > 0 ? p.mHighlight : 0;
        hn = p.mHighlight > 0 ? 0 : p.mHighlight;
    }
    float a = p.mShadow - 0.4f * hn + mCalibration.shadow_bias - 0.1f * hp;
    if (a < 0)
        a *= 0.2f;
    float d = p.mMidtones - hn;
    if (d < 0)
        d *= 0.1f;
    const float h = -hp - 0.2f * hn;
    if (version >= 2)
        znrawDebug() << "HIGHLIGHT " << h;

    // Level tables.
    float *highlight = mToneTables[kHighlightTable];
    float *shadow = mToneTables[kShadowGainTable];
    float *dehazeGain = mToneTables[kDehazeGainTable];
    float *dehazeAmount = mToneTables[kDehazeAmountTable];
    const float sigma = v2.ShadowBias;
    const float shadowPower = 1.0f / (5 * sigma + 6);
    for (int i = 0; i < kToneTableSize; ++i) {
        const float x = float(i) * 0.00024420026f;
        const float q = float(i) * float(i) * 5.963377e-8f;
        const float root = std::sqrt(x);
        if (version >= 2) {
            float g = 1;
            if (h > 0) {
                const float u = 1.03f * q / (q + 0.03f);
                g = (6.5f * h + 1) * (1 - u) + u;
            }
            shadow[i] = g * (1 + (1 - std::pow(x, shadowPower)) * a * 15 * (1 - std::cbrt(x)) * (1 - root) /
                                     (5 * sigma + 1));
        } else {
            shadow[i] = 15 * a * (1 - root) * ((1 - std::pow(x, 1.0f / 6)) - (std::cbrt(x) - root)) + 1;
        }
        highlight[i] = 1 - 0.65f * h * x;
        dehazeAmount[i] = p.mDehaze * 0.6f * q / (q + 0.1f);
        const float w = (1 - x) * (1 - x);
        dehazeGain[i] = 1.2f / (1.2f - (0.15f * w / (w + 1) + 1) * dehazeAmount[i]);
    }

    // Midtone gain: the midtone curve divided by the level.
    {
        double mx[6] = {0, 48.0 / 255, 96.0 / 255, 192.0 / 255, 1, 0};
        double my[6] = {0, 48.0 / 255 + 0.2 * d, 96.0 / 255 + 0.125 * d, 192.0 / 255, 1, 0};
        int n = 5;
        if (version >= 2 && p.mBlacks > 0) {
            for (int k = 5; k > 1; --k) {
                mx[k] = mx[k - 1];
                my[k] = my[k - 1];
            }
            mx[1] = 8.0 / 255;
            my[1] = 8.0 / 255 + double(p.mBlacks) * v2.BlackBias * 0.033333335 + d / 12.0;
            n = 6;
        }
        float *mid = mToneTables[kMidtoneGainTable];
        buildPolynomialCurveTable(mx, my, n, mid, kToneTableSize, kZNRawCurve32, 2);
        mid[0] = 1;
        for (int j = 1; j < kToneTableSize; ++j)
            mid[j] *= 4094.9998f / float(j);
    }

    // Exposure.
    const double e = double(mExposureFactor) * (version >= 2 && defaultCurve ? 1.1 : 1.0);
    const float white = mScaledWhitePoint > 0 ? mScaledWhitePoint : 65535.0f;
    mAdj.exposure =
        float(e * std::pow(2.0, 5.0 * (double(p.mEVComp) + mCalibration.ev_bias) + 3.333333333333333 * hn));
    mAdj.exposure = mAdj.exposure * 65535.0f / white;
    znrawDebug() << "EXPOSURE EXP BASE " << mAdj.exposure << mExposureFactor;
    mAdj.highlightRecovery = p.mHighlightRecovery ? 1 : 0;

    for (int k = 0; k < 3; ++k) {
        mAdj.wbScaled[k] = float(double(mDevelopWB[k]) * 1.5259021896696422e-05);
        mAdj.wb[k] = mDevelopWB[k];
        mAdj.refWBScaled[k] = ref[k] * 1.5259022e-05f;
        mAdj.refWB[k] = ref[k];
    }

    // Tone terms.
    float local = std::max(0.4f * p.mShadow, 0.0f) + p.mLocalContrast;
    if (version >= 2 && p.mNoAutoAdjust == 0 && defaultCurve)
        local += v2.ClarityBias + 0.2f;
    mAdj.localContrast = local >= 0 ? local * 0.6666667f : local * 0.25f;
    znrawDebug() << "WHITE SCALE BLACK " << mScaledWhitePoint << mScale << mBlackOffset;
    mAdj.negative = p.mNegative;
    if (defaultCurve) {
        mAdj.whiteLevel = mScaledWhitePoint * 1.5259022e-05f;
        mAdj.whiteLevelInverse = mAdj.whiteLevel > 0 ? 1.0f / mAdj.whiteLevel : 1.0f;
    } else {
        mAdj.whiteLevel = mAdj.whiteLevelInverse = 1;
    }
    if (version >= 2)
        mAdj.blacks = p.mBlacks >= 0 ? 0.0f : p.mBlacks / (50 - 10 * v2.BlackBias);
    else
        mAdj.blacks = 0.02f * p.mBlacks;
    mAdj.whites = p.mWhites >= 0 ? p.mWhites * 10 : p.mWhites * 0.33333334f;

    // Detail terms.
    mAdj.noiseScale = mNoiseScale;
    mAdj.lumNoiseStrength = std::max(16 * p.mNoiseLuminance + 1, 0.0f);
    mAdj.colorNoiseStrength = std::max(4 * p.mNoiseColor + (version >= 2 ? 1.5f : 1.0f), 0.0f);
    const int colorSpans = int(40 * p.mNoiseColorSpan + 12) / 6;
    mAdj.colorNoiseSpan = 6 * colorSpans > 6 ? float(6 * colorSpans) : 6.0f;
    const int lumSpans = int(15 * p.mNoiseLuminanceSpan + 6) / 6;
    mAdj.lumNoiseSpan = 6 * lumSpans > 3 ? float(6 * lumSpans) : 3.0f;
    mAdj.lumNoiseDetail = std::max(p.mNoiseLuminanceSpan, 0.0f);
    mAdj.lumNoiseAmount = std::max(p.mNoiseLuminance, 0.0f);
    if (version >= 2 && !mNonRaw && mParams.mDefringe < 0.001f)
        mParams.mDefringe = 0.005f;
    if (mBayer) {
        const float s = p.mSharpenAmount + (version >= 2 ? v2.SharpnessBias : 0.0f);
        mAdj.sharpenAmount = std::max(2.5f * s + 1.5f, 0.0f);
        mAdj.sharpenThreshold = std::max(p.mSharpenThreshold, 0.0f);
    } else {
        mAdj.sharpenAmount = std::max(1.5f * p.mSharpenAmount + 0.2f, 0.0f);
        mAdj.sharpenThreshold = std::clamp(p.mSharpenThreshold + 0.1f, 0.0f, 1.0f);
    }
    mAdj.fringePurple = std::clamp(1.25f * p.mFringePurple, 0.0f, 1.0f);
    mAdj.fringeGreen = std::clamp(1.25f * p.mFringeGreen, 0.0f, 1.0f);
    znrawDebug() << "Purple " << mAdj.fringePurple << "Green " << mAdj.fringeGreen;

    // Crop scale and vignetting.
    const float lensCrop = mLensParams.lensCrop, cameraCrop = mLensParams.cameraCrop;
    float cropScale = (lensCrop > 0 && cameraCrop > 0 ? lensCrop / cameraCrop : 1.0f) * 0.70710677f;
    if (!(cropScale != 0) || !std::isfinite(cropScale))
        cropScale = 1;
    mAdj.cropScale = cropScale;
    znrawDebug() << "mAdj.cropScale " << cropScale;
    const double W = cropScale;
    const int L = std::max(mWidth, mHeight);
    double radius = 1;
    if (L > 1) {
        const double k = 1.0 / (L - 1);
        const double ax = mHeight * k * W, ay = mWidth * k * W;
        const double cornerA = ax * ax + ay * ay;
        const double bx = (mHeight - 1) * 2 * k * W - ax, by = (mWidth - 1) * 2 * k * W - ay;
        const double cornerB = bx * bx + by * by;
        radius = std::max(cornerA, cornerB);
        if (!(radius > 0) || !std::isfinite(radius))
            radius = 1;
    }
    mAdj.vignetteRadius = float(radius);
    for (int i = 0; i < kOutputTableSize; ++i)
        mVignetting[i] = vignetting(float(i) * mAdj.vignetteRadius / 8192.0f);
}

// -----------------------------------------------------------------------------
// Process version 2 per-pixel operations

void ZNRawProxyBuilder::applyProcessColorUnification(float &r, float &g, float &b) const
{
    if (!processColorEnhancementsEnabled())
        return;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx - mn >= 0.15f || mx <= 0.85f)
        return;
    float f = std::min(1.0f, (mx - 0.85f) * 6.6666665f);
    f *= f;
    const float d = (mx - mn) * (mx - mn) * 44.444443f;
    const float grey = (0.25f * r + 0.65f * g + 0.1f * b) * (1 - d);
    for (float *c : {&r, &g, &b})
        *c = std::clamp((d * *c + grey) * f + (1 - f) * *c, 0.0f, 1.0f);
}

void ZNRawProxyBuilder::applyProcessColorBoost(float r, float g, float b, const float *src, float *dst) const
{
    if (!processColorEnhancementsEnabled()) {
        std::copy(src, src + 9, dst);
        return;
    }
    const float s = hslSaturation(std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f));
    const float w = 1 - 0.1f * s;
    const float w2 = w * w;
    const float k = mProcessParams.SaturationBias * w2 * w2 * w;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            dst[j * 3 + i] = (1 + k) * src[j * 3 + i] - k * kLuma[i];
}

void ZNRawProxyBuilder::applyProcessGamutCompression(float &r, float &g, float &b) const
{
    if (!processColorEnhancementsEnabled())
        return;
    const float mx = std::max({r, g, b});
    const float s = hslSaturation(r, g, b);
    const float tau = 0.88f + 0.12f * mProcessParams.GamutLimit;
    if (!(s > tau))
        return;
    const float u = std::min(s - tau, 1.0f);
    const float gain = 2 * u * u / (u * u + 1);
    for (float *c : {&r, &g, &b})
        *c = (1 - gain) * *c + gain * mx;
}

float ZNRawProxyBuilder::processEdgeSlant(float slant) const
{
    if (mProcessVersion < 2)
        return slant;
    return std::max((2 * mProcessParams.EdgeSensitivity + 1) * slant, 0.0f);
}

float ZNRawProxyBuilder::processDefringeStrength() const
{
    const float v = mProcessVersion >= 2 ? mParams.mDefringe + 0.3f : mParams.mDefringe;
    return std::pow(std::max(v, 0.0f), 0.33333334f);
}

float ZNRawProxyBuilder::applyProcessSharpenLimiter(float unsharpened, float localMin, float localMax, float sum3x3,
                                                    float sharpened) const
{
    float v = sharpened;
    if (mProcessVersion < 2)
        return v;
    const float L = std::max(1 - 3 * mProcessParams.SharpnessLimiter, 0.0f);
    const auto pull = [L](float value, float bound) {
        const float e = (value - bound) * (value - bound);
        const float denominator = 0.05f * L + e;
        const float w = denominator > 0 ? 1.05f * L * e / denominator : 0.0f;
        return (1 - w) * bound + w * value;
    };
    if (v < localMin)
        v = pull(v, localMin);
    else if (v > localMax)
        v = pull(v, localMax);
    if (v >= unsharpened)
        return v;
    const float g = std::min(1.0f, 8 * (sum3x3 - v));
    const float mean = sum3x3 * 0.11111111f;
    const float h = std::clamp(2 * mean - 1, 0.0f, 1.0f);
    return ((1 - g) * v + g * mean) * h + (1 - h) * v;
}
