#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/builder/ZNRawProxyBuilderInternal.h"

#include "platform/core/ZNElapsedTime.h"
#include "rawengine/camera/ZNRawCameraLookup.h"
#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/RawkitStartup.h"
#include "rawengine/core/ZNRawCrop.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/core/ZNRawSourceSetup.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/RawImage.h"
#include "rawengine/processing/ZNRaw3DLut.h"
#include "rawengine/processing/ZNRawCurveTable.h"
#include "rawengine/processing/ZNRawDistort.h"
#include "rawengine/processing/ZNRawLutReaders.h"
#include "rawengine/processing/ZNRawMatrix3.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QMutex sV2Mutex;
V2PROCESSPARMS sV2ProcessParams = kDefaultV2ProcessParams;

// Working primaries (RGB to XYZ, D50).
constexpr double kSRGBToXYZ[3][3] = {
    {0.4360747, 0.3850649, 0.1430804},
    {0.2225045, 0.7168786, 0.0606169},
    {0.0139322, 0.0971045, 0.7141733},
};

// The default tone curve of the first output table.
constexpr double kCurveX[6] = {0, 29.0 / 255, 71.0 / 255, 128.0 / 255, 192.0 / 255, 1};
constexpr double kCurveY[6] = {0, 47.0 / 255, 140.0 / 255, 209.0 / 255, 240.0 / 255, 1};

bool usableDeterminant(const double m[3][3])
{
    const double det = ZNRawMatrix3::determinant(m);
    return std::isfinite(det) && std::abs(det) > 1e-12;
}

bool allFinite(const double m[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(m[r][c]))
                return false;
    return true;
}

// Divides each row by its sum; false when a sum is 0 or not finite.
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

struct MatrixResult {
    double cameraToXYZ[3][3];
    double develop[3][3];
};

// C (XYZ to camera) -> its inverse and the develop matrix camera RGB ->
// working RGB with rows summing to 1. False for a C that cannot be used: a
// singular C, T or M, or a row summing to 0.
bool deriveMatrices(const double c[3][3], const double primaries[3][3], MatrixResult &out, bool log)
{
    if (!allFinite(c) || !usableDeterminant(c))
        return false;
    ZNRawMatrix3::inverse(c, out.cameraToXYZ);
    double t[3][3];
    ZNRawMatrix3::multiply(c, primaries, t);
    if (log) {
        znrawDebug() << "MATRIX PRE NORMALIZATION";
        for (const auto &row : t)
            for (double v : row)
                znrawDebug() << "Tmp matrix" << v;
    }
    if (!normaliseRows(t) || !usableDeterminant(t))
        return false;
    if (log) {
        znrawDebug() << "MATRIX POST NORMALIZATION";
        for (const auto &row : t)
            for (double v : row)
                znrawDebug() << "Tmp matrix" << v;
    }
    ZNRawMatrix3::inverse(t, out.develop);
    if (log)
        for (const auto &row : out.develop)
            znrawDebug() << "Final Matrix " << row[0] << row[1] << row[2];
    return normaliseRows(out.develop) && allFinite(out.develop);
}

template <typename T>
std::shared_ptr<T[]> copyArray(const T *from, size_t count)
{
    std::shared_ptr<T[]> to(new T[count]);
    std::memcpy(to.get(), from, count * sizeof(T));
    return to;
}

} // namespace

// -----------------------------------------------------------------------------
// Construction and copies

ZNRawProxyBuilder::ZNRawProxyBuilder()
    : mThreadCount(std::max(1, QThread::idealThreadCount())), mProcessParams(currentV2ProcessParams())
{
    setHRMap(new ZNRawHRMap(mThreadCount));
}

ZNRawProxyBuilder::~ZNRawProxyBuilder()
{
    delete mCameraLUT;
    delete mLookLUT;
}

ZNRawProxyBuilder *ZNRawProxyBuilder::New() const
{
    return new ZNRawProxyBuilder;
}

V2PROCESSPARMS ZNRawProxyBuilder::currentV2ProcessParams()
{
    QMutexLocker lock(&sV2Mutex);
    return sV2ProcessParams;
}

void ZNRawProxyBuilder::setCurrentV2ProcessParams(const V2PROCESSPARMS &params)
{
    QMutexLocker lock(&sV2Mutex);
    sV2ProcessParams = params;
}

void ZNRawProxyBuilder::resetCurrentV2ProcessParams()
{
    setCurrentV2ProcessParams(kDefaultV2ProcessParams);
}

ZNRawProxyBuilder *ZNRawProxyBuilder::copyProxyBuilder(const ZNRawProxyBuilder *source, bool)
{
    if (!source)
        return nullptr;
    ZNRawProxyBuilder *twin = source->New();
    if (!twin)
        return nullptr;
    const ZNRawProxyBuilder &s = *source;
    ZNRawProxyBuilder &t = *twin;
    t.mAdj = s.mAdj;
    std::memcpy(t.mToneTables, s.mToneTables, sizeof mToneTables);
    std::copy(s.mDevelopWB, s.mDevelopWB + 3, t.mDevelopWB);
    t.mExposureFactor = s.mExposureFactor;
    t.mBlackOffset = s.mBlackOffset;
    t.mScale = s.mScale;
    std::memcpy(t.mOutputTable, s.mOutputTable, sizeof mOutputTable);
    std::memcpy(t.mVignetting, s.mVignetting, sizeof mVignetting);
    std::memcpy(t.mProfileCurve, s.mProfileCurve, sizeof mProfileCurve);
    std::memcpy(t.mLinearTable, s.mLinearTable, sizeof mLinearTable);
    t.mScaledWhitePoint = s.mScaledWhitePoint;
    t.mRowPitch = s.mRowPitch;
    std::copy(s.mQuad, s.mQuad + 4, t.mQuad);
    std::copy(s.mCameraWB, s.mCameraWB + 3, t.mCameraWB);
    t.mRawSamples = s.mRawSamples;
    t.mCalibration = s.mCalibration;
    std::copy(s.mChannelSums, s.mChannelSums + 3, t.mChannelSums);
    t.mWidth = s.mWidth;
    t.mHeight = s.mHeight;
    t.mMapScale = s.mMapScale;
    t.mMapWidth = s.mMapWidth;
    t.mMapHeight = s.mMapHeight;
    t.mColorFormat = s.mColorFormat;
    t.mFullWidth = s.mFullWidth;
    t.mFullHeight = s.mFullHeight;
    t.mCropX = s.mCropX;
    t.mCropY = s.mCropY;
    t.mMaker = s.mMaker;
    t.mModel = s.mModel;
    t.mAltId = s.mAltId;
    t.mThreadCount = s.mThreadCount;
    t.mPreviewRowStep = s.mPreviewRowStep;
    t.mPreviewColStep = s.mPreviewColStep;
    t.mColorSpace = s.mColorSpace;
    t.mTargetColorSpace = s.mTargetColorSpace;
    t.mAuxWidth = s.mAuxWidth;
    t.mAuxHeight = s.mAuxHeight;
    t.mAuxPitch = s.mAuxPitch;
    t.mISO = s.mISO;
    t.mNoiseScale = s.mNoiseScale;
    t.mLastError = s.mLastError;
    t.mRawFrameSize = s.mRawFrameSize;
    t.mNonRaw = s.mNonRaw;
    t.mAltProcessVersion = s.mAltProcessVersion;
    t.mBayer = s.mBayer;
    t.mLensParams = s.mLensParams;
    std::copy(s.mCameraToXYZ, s.mCameraToXYZ + 9, t.mCameraToXYZ);
    std::copy(s.mXYZToCamera, s.mXYZToCamera + 9, t.mXYZToCamera);
    std::copy(s.mNoiseProfileScale, s.mNoiseProfileScale + 3, t.mNoiseProfileScale);
    std::copy(s.mNoiseProfileOffset, s.mNoiseProfileOffset + 3, t.mNoiseProfileOffset);
    t.mFixColorFringing = s.mFixColorFringing;
    t.mUseForProfiling = s.mUseForProfiling;
    t.mOldBilateral = s.mOldBilateral;
    t.mProcessVersion = s.mProcessVersion;
    t.mProcessParams = s.mProcessParams;
    std::memcpy(t.mBilateralRange, s.mBilateralRange, sizeof mBilateralRange);
    std::memcpy(t.mBilateralSpatial, s.mBilateralSpatial, sizeof mBilateralSpatial);
    std::memcpy(t.mBilateralGamma, s.mBilateralGamma, sizeof mBilateralGamma);

    t.shareMapBuffersFrom(source);
    t.shareHRMapFrom(source);

    if (s.mCameraLUT) {
        QByteArray data = s.mCameraLUT->profileData();
        if (!data.isEmpty()) {
            const bool own = data.size() >= 2 && uint8_t(data[0]) == 0xAB && uint8_t(data[1]) == 0xBA;
            ZNRaw3DLut *lut = own ? static_cast<ZNRaw3DLut *>(new ZNRawLutCorvel) : new ZNRawLutDCP;
            // A profile that no longer loads leaves the twin without one
            // rather than with a half-built table.
            if (lut->load(data) && lut->build())
                t.setCameraProfileLUT(lut);
            else
                delete lut;
        }
    }
    return twin;
}

void ZNRawProxyBuilder::setCameraProfileLUT(ZNRaw3DLut *lut)
{
    if (lut == mCameraLUT)
        return;
    delete mCameraLUT;
    mCameraLUT = lut;
}

void ZNRawProxyBuilder::setLookProfileLUT(ZNRaw3DLut *lut)
{
    if (lut == mLookLUT)
        return;
    delete mLookLUT;
    mLookLUT = lut;
}

// -----------------------------------------------------------------------------
// Map buffers

void ZNRawProxyBuilder::setMapBuffer(uint16_t *buffer)
{
    if (buffer && buffer == mPrivateMap.get())
        mMapOwner = std::move(mPrivateMap); // the private array becomes shareable again
    else
        mMapOwner.reset(buffer);
    mPrivateMap.reset();
    mMap = buffer;
}

void ZNRawProxyBuilder::setMapRefBuffer(uint16_t *buffer)
{
    if (buffer && buffer == mPrivateMapRef.get())
        mMapRefOwner = std::move(mPrivateMapRef); // the private array becomes shareable again
    else
        mMapRefOwner.reset(buffer);
    mPrivateMapRef.reset();
    mMapRef = buffer;
}

void ZNRawProxyBuilder::setTempMapBuffer(uint16_t *buffer)
{
    mTempMapOwner.reset(buffer);
    mTempMap = buffer;
}

void ZNRawProxyBuilder::setEdgeMapBuffer(float *buffer)
{
    if (buffer && buffer == mPrivateEdgeMap.get())
        mEdgeMapOwner = std::move(mPrivateEdgeMap); // the private array becomes shareable again
    else
        mEdgeMapOwner.reset(buffer);
    mPrivateEdgeMap.reset();
    mEdgeMap = buffer;
}

void ZNRawProxyBuilder::copyMapBuffersFrom(const ZNRawProxyBuilder *source)
{
    if (!source || source == this)
        return;
    // Buffers are width x height of their builder; a source of another size
    // gives only what both hold, the rest of the new buffer is zero.
    const size_t mine = size_t(std::max(mWidth, 0)) * size_t(std::max(mHeight, 0));
    const size_t theirs = size_t(std::max(source->mWidth, 0)) * size_t(std::max(source->mHeight, 0));
    const size_t common = std::min(mine, theirs);
    const auto copy16 = [&](const uint16_t *from) -> uint16_t * {
        if (!from)
            return nullptr;
        auto *to = new uint16_t[mine]();
        std::memcpy(to, from, common * sizeof(uint16_t));
        return to;
    };
    setMapBuffer(copy16(source->mMap));
    setMapRefBuffer(copy16(source->mMapRef));
    setTempMapBuffer(copy16(source->mTempMap));
    float *edge = nullptr;
    if (source->mEdgeMap) {
        edge = new float[mine]();
        std::memcpy(edge, source->mEdgeMap, common * sizeof(float));
    }
    setEdgeMapBuffer(edge);
}

void ZNRawProxyBuilder::shareMapBuffersFrom(const ZNRawProxyBuilder *source)
{
    if (!source || source == this)
        return;
    const bool anyPrivate = (source->mMap && !source->mMapOwner) || (source->mMapRef && !source->mMapRefOwner)
        || (source->mTempMap && !source->mTempMapOwner) || (source->mEdgeMap && !source->mEdgeMapOwner);
    if (anyPrivate) {
        copyMapBuffersFrom(source);
        return;
    }
    mMapOwner = source->mMapOwner;
    mMapRefOwner = source->mMapRefOwner;
    mTempMapOwner = source->mTempMapOwner;
    mEdgeMapOwner = source->mEdgeMapOwner;
    mMap = mMapOwner.get();
    mMapRef = mMapRefOwner.get();
    mTempMap = mTempMapOwner.get();
    mEdgeMap = mEdgeMapOwner.get();
}

void ZNRawProxyBuilder::detachMapBuffers()
{
    const size_t n = size_t(std::max(mWidth, 0)) * size_t(std::max(mHeight, 0));
    const auto detach = [n](auto *&raw, auto &owner) {
        if (raw && owner && owner.use_count() > 1) {
            owner = copyArray(raw, n);
            raw = owner.get();
        }
    };
    detach(mMap, mMapOwner);
    detach(mMapRef, mMapRefOwner);
    detach(mTempMap, mTempMapOwner);
    detach(mEdgeMap, mEdgeMapOwner);
}

namespace {

// The buffer becomes a private array that only this builder knows; the raw
// pointer is then the owner, freed by the builder's destructor through a
// private holder.
template <typename T>
void makePrivate(T *&raw, std::shared_ptr<T[]> &owner, std::shared_ptr<T[]> &privateHolder, size_t n)
{
    if (!raw)
        return;
    privateHolder = copyArray(raw, n);
    owner.reset();
    raw = privateHolder.get();
}

} // namespace

void ZNRawProxyBuilder::prepareMapBufferForPointerMutation()
{
    makePrivate(mMap, mMapOwner, mPrivateMap, size_t(std::max(mWidth, 0)) * size_t(std::max(mHeight, 0)));
}

void ZNRawProxyBuilder::prepareMapRefBufferForPointerMutation()
{
    makePrivate(mMapRef, mMapRefOwner, mPrivateMapRef, size_t(std::max(mWidth, 0)) * size_t(std::max(mHeight, 0)));
}

void ZNRawProxyBuilder::prepareEdgeMapBufferForPointerMutation()
{
    makePrivate(mEdgeMap, mEdgeMapOwner, mPrivateEdgeMap, size_t(std::max(mWidth, 0)) * size_t(std::max(mHeight, 0)));
}

void ZNRawProxyBuilder::detachSharedMapData()
{
    detachMapBuffers();
    detachHRMap();
}

// -----------------------------------------------------------------------------
// HR map

void ZNRawProxyBuilder::setHRMap(ZNRawHRMap *map)
{
    mHRMapOwner.reset(map);
    mHRMap = map;
}

void ZNRawProxyBuilder::copyHRMapFrom(const ZNRawProxyBuilder *source)
{
    if (!source || source == this)
        return;
    if (!source->mHRMap) {
        setHRMap(nullptr);
        return;
    }
    auto *map = new ZNRawHRMap(mThreadCount);
    map->deepCopy(source->mHRMap);
    setHRMap(map);
}

void ZNRawProxyBuilder::shareHRMapFrom(const ZNRawProxyBuilder *source)
{
    if (!source || source == this)
        return;
    if (source->mHRMap && !source->mHRMapOwner) {
        copyHRMapFrom(source);
        return;
    }
    mHRMapOwner = source->mHRMapOwner;
    mHRMap = mHRMapOwner.get();
}

void ZNRawProxyBuilder::detachHRMap()
{
    if (mHRMap && mHRMapOwner && mHRMapOwner.use_count() > 1) {
        auto *map = new ZNRawHRMap(mThreadCount);
        map->deepCopy(mHRMap);
        setHRMap(map);
    }
}

// -----------------------------------------------------------------------------
// Small accessors

void ZNRawProxyBuilder::noiseProfile(double scale[3], double offset[3]) const
{
    std::copy(mNoiseProfileScale, mNoiseProfileScale + 3, scale);
    std::copy(mNoiseProfileOffset, mNoiseProfileOffset + 3, offset);
}

void ZNRawProxyBuilder::quadOffsets(int out[4]) const
{
    std::copy(mQuad, mQuad + 4, out);
}

void ZNRawProxyBuilder::cameraWB(float &r, float &g, float &b) const
{
    r = mCameraWB[0];
    g = mCameraWB[1];
    b = mCameraWB[2];
}

void ZNRawProxyBuilder::setAuxRAWData(const uint8_t *pixels, int width, int height, int rowBytes)
{
    mRawSamples = pixels;
    mAuxWidth = width;
    mAuxHeight = height;
    mAuxPitch = rowBytes;
    mNonRaw = true;
    mAltProcessVersion = 1;
}

void ZNRawProxyBuilder::setNonRawSource(bool nonRaw, int version)
{
    mNonRaw = nonRaw;
    mAltProcessVersion = version;
    if (nonRaw && version > 1)
        mBayer = false;
}

// -----------------------------------------------------------------------------
// Source set-up

bool ZNRawProxyBuilder::setupNonRawSource()
{
    mBlackOffset = 0;
    mScale = 1.0f / 65535.0f;
    for (int i = 0; i < kLinearTableSize; ++i)
        mLinearTable[i] = i;
    mFullWidth = mAuxWidth;
    mFullHeight = mAuxHeight;
    mMaker = mModel = QStringLiteral("JPEG");
    mWidth = mFullWidth / 2;
    mHeight = mFullHeight / 2;
    mCameraWB[0] = mCameraWB[1] = mCameraWB[2] = 1;
    std::fill(mQuad, mQuad + 4, 0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(identity, identity + 9, mAdj.colorMatrix);
    mExposureFactor = 1;
    mRowPitch = mAuxPitch;
    return true;
}

bool ZNRawProxyBuilder::setupSource(ZNRawFileSupport *support)
{
    if (!support)
        return setupNonRawSource();

    RawSpeed::RawDecoder *decoder = support->decoder();
    if (!decoder) {
        setLastError(kZNRawSetupNoDecoder);
        return false;
    }
    // Held from here to every return.
    const RawSpeed::RawImage raw = decoder->mRaw;
    if (!raw) {
        // A decoder that made no image has nothing to set up from.
        setLastError(kZNRawSetupNoDecoder);
        return false;
    }
    QString keptMaker, keptModel;
    if (!znrawLookupCamera(*support, raw->metadata, &keptMaker, &keptModel)) {
        setLastError(kZNRawSetupUnknownCamera);
        return false;
    }

    SourceFacts facts;
    facts.isDNG = support->isDNG();
    facts.mergedHDR = decoder->mergedHDR;
    facts.altId = support->altId();
    facts.property = [support](const QString &property, bool fromDatabase) {
        return support->modelProperty(property, fromDatabase).toString();
    };
    facts.noiseProfile = [support](int iso, double scale[3], double offset[3]) {
        support->getNoiseProfileFromISO(iso, scale, offset);
    };
    return setupSource(*raw, facts, keptMaker, keptModel);
}

bool ZNRawProxyBuilder::setupSource(RawSpeed::RawImageData &raw, const SourceFacts &facts, const QString &maker,
                                    const QString &model)
{
    ZNElapsedTime timer(RawkitGetLogPerformance());
    QElapsedTimer clock;
    clock.start();
    const auto property = [&facts](const char *name, bool fromDatabase = false) {
        return facts.property ? facts.property(QString::fromLatin1(name), fromDatabase) : QString();
    };

    // Filter pattern.
    const RawSpeed::ColorFilterArray cfa = raw.cfa;
    const RawSpeed::iPoint2D patternSize = cfa.getSize();
    znrawDebug() << "CFA SIZE " << patternSize.x << patternSize.y;
    if (patternSize.x <= 0 || patternSize.y <= 0) {
        znrawDebug() << "No CFA Size set";
        setLastError(kZNRawSetupNoCFA);
        return false;
    }
    const RawSpeed::iPoint2D full = raw.getUncroppedDim();
    znrawDebug() << full.x << full.y;
    if (facts.isDNG) {
        const QString scaleText = property("DefaultScale");
        znrawDebug() << scaleText;
        int sx = 0, sy = 0;
        if (znrawTwoIntegers(scaleText, sx, sy))
            znrawDebug() << "DefaultScale " << sx << sy;
    }

    // Black level.
    if (raw.blackLevelSeparate[0] < 0) {
        znrawDebug() << "Calculating black levels";
        try {
            raw.calculateBlackAreas();
        } catch (const std::exception &) {
            setLastError(0);
            return false;
        }
    }
    const int *bl = raw.blackLevelSeparate;
    const int black = bl[0] >= 0 ? int((int64_t(bl[0]) + bl[1] + bl[2] + bl[3]) / 4) : raw.blackLevel;
    znrawDebug() << "Black levels" << raw.blackLevel << bl[0] << bl[1] << bl[2] << bl[3];
    mBlackOffset = float(black);

    // ISO and noise.
    const int fileISO = raw.metadata.isoSpeed;
    mISO = fileISO < 50 ? 100 : fileISO;
    znrawDebug() << "ISO Speed " << mISO;
    bool numeric = false;
    double baselineNoise = property("BaselineNoise").trimmed().toDouble(&numeric);
    // A missing, zero, negative or unreadable baseline noise counts as 1 (a
    // negative one would make the square root not a number).
    if (!numeric || !std::isfinite(baselineNoise) || baselineNoise <= 0)
        baselineNoise = 1;
    znrawDebug() << "Noise scale " << baselineNoise;
    mNoiseScale = float(std::sqrt(double(mISO) * 0.01 * baselineNoise));
    mAdj.noiseScale = mNoiseScale;

    // White point and bits.
    int white = raw.whitePoint;
    if (white == 65536)
        white = property("WhiteLevel").trimmed().toInt();
    znrawDebug() << white;
    // Nothing to scale between black and a white point at or below it: the
    // scale would be infinite and every sample clip.
    if (white <= 0 || white <= black) {
        znrawDebug() << "White point" << white << "not above black" << black;
        setLastError(kZNRawSetupBadLevels);
        return false;
    }
    const int bits = int(std::ceil(std::log2(double(white))));
    const double range = std::ldexp(1.0, bits);
    mScale = float((65536.0 / range) * (1.0 / 65535.0));
    mScaledWhitePoint = float(double(white - black) * 65536.0 / range);
    znrawDebug() << "Bits per pixel" << bits;
    znrawDebug() << "Scaled whitePoint " << mScaledWhitePoint;
    znrawDebug() << "Black Offset" << mBlackOffset;
    znrawDebug() << "White point" << white;
    znrawDebug() << "Scale " << mScale;

    if (facts.noiseProfile)
        facts.noiseProfile(fileISO, mNoiseProfileScale, mNoiseProfileOffset);

    // Linearisation: a merged HDR DNG is stored with a cube root.
    const int power = facts.isDNG && facts.mergedHDR ? 3 : 1;
    for (int i = 0; i < kLinearTableSize; ++i) {
        double v = std::clamp(double(i - black) * 65536.0 / range / 65535.0, 0.0, 1.0);
        if (power == 3)
            v = v * v * v;
        // The small bias keeps exact products (4 x 16383 / 65535 x 65535)
        // from truncating one below.
        mLinearTable[i] = int32_t(uint16_t(int64_t(v * 65535.0 + 1e-7)));
    }

    // Samples (the raw image's own errors for an empty buffer).
    mRawSamples = raw.getDataUncropped(0, 0);
    mRawFrameSize = int(std::min<int64_t>(int64_t(full.y) * raw.pitch, INT32_MAX));
    znrawDebug() << "RAW FRAME SIZE " << mRawFrameSize;
    znrawDebug() << "MODEL " << maker << model;

    // Crop, with the same rules as the raw source.
    const ZNRawCrop crop = znrawComputeCrop(znrawCropInput(raw, facts.isDNG), [&facts](const QString &name, bool fromDatabase) {
        return facts.property ? facts.property(name, fromDatabase) : QString();
    });
    znrawDebug() << "CropSize " << crop.cropW << crop.cropH;
    znrawDebug() << "CropOffset " << crop.cropX << crop.cropY;
    znrawDebug() << "ActiveArea string" << property("ActiveArea");
    znrawDebug() << "ActiveArea " << crop.top << crop.left << crop.bottom << crop.right;

    mFullWidth = crop.cropW;
    mFullHeight = crop.cropH;
    mCropX = crop.cropX;
    mCropY = crop.cropY;
    mMaker = maker;
    mModel = model;
    mAltId = facts.altId;
    mBayer = true;
    znrawDebug() << "BPP " << raw.getBpp();
    znrawDebug() << "Width " << full.x;
    znrawDebug() << "Height " << full.y;
    znrawDebug() << "Pitch " << raw.pitch;

    // Quad offsets.
    const int h = int(raw.pitch / 2);
    int c0, c1;
    if (facts.isDNG) {
        c0 = znrawPatternColorAt(cfa, 0, 0);
        c1 = znrawPatternColorAt(cfa, 1, 0);
    } else {
        c0 = znrawPatternColorAt(cfa, crop.cropX - crop.left, crop.cropY - crop.top);
        c1 = znrawPatternColorAt(cfa, crop.cropX - crop.left + 1, crop.cropY - crop.top);
    }
    znrawDebug() << c0 << c1;
    for (int y = 0; y < std::min(patternSize.y, 6); ++y) {
        QString row;
        for (int x = 0; x < patternSize.x; ++x)
            row += QString::number(znrawPatternColorAt(cfa, x, y));
        znrawDebug() << row;
    }
    bool xtrans = false;
    for (int y = crop.cropY; y <= crop.cropY + 4 && !xtrans; ++y) {
        for (int x = crop.cropX; x <= crop.cropX + 4 && !xtrans; ++x) {
            if (znrawXTransBlockAt(cfa, x, y)) {
                const int at = int(int64_t(y) * raw.pitch / 2 + x);
                std::fill(mQuad, mQuad + 4, at);
                mBayer = false;
                xtrans = true;
                znrawDebug() << "XTRANS LAYOUT" << x << y << crop.cropX << crop.cropY;
            }
        }
    }
    if (!xtrans) {
        znrawDebug() << "BAYER LAYOUT";
        int red, green1, green2, blue;
        if (znrawIsGreen(c0)) {
            green1 = 0;
            green2 = h + 1;
            if (c1 == RawSpeed::CFA_RED) {
                red = 1;
                blue = h;
            } else {
                red = h;
                blue = 1;
            }
        } else {
            green1 = 1;
            green2 = h;
            if (c0 == RawSpeed::CFA_RED) {
                red = 0;
                blue = h + 1;
            } else {
                red = h + 1;
                blue = 0;
            }
            if (facts.isDNG && ((crop.cropX ^ crop.origX) & 1) && ((crop.cropY ^ crop.origY) & 1))
                std::swap(red, blue);
        }
        znrawDebug() << "CFA COLOR SELECT " << c0 << c1;
        const int origin = crop.cropY * h + crop.cropX;
        mQuad[0] = red + origin;
        mQuad[1] = green1 + origin;
        mQuad[2] = green2 + origin;
        mQuad[3] = blue + origin;
    }

    mWidth = mFullWidth / 2;
    mHeight = mFullHeight / 2;
    znrawDebug() << "FrameWdith " << mFullWidth;
    znrawDebug() << "FrameHeight " << mFullHeight;

    // Camera white balance, the smallest coefficient 1. A coefficient that
    // is 0, negative or not finite makes the balance neutral.
    float wb[3] = {raw.wbCoeffs[0], raw.wbCoeffs[1], raw.wbCoeffs[2]};
    znrawDebug() << "RAW WB R " << wb[0];
    znrawDebug() << "RAW WB G " << wb[1];
    znrawDebug() << "RAW WB B " << wb[2];
    if (std::any_of(wb, wb + 3, [](float v) { return !std::isfinite(v) || v <= 0; }))
        wb[0] = wb[1] = wb[2] = 1;
    const float smallest = std::min({wb[0], wb[1], wb[2]});
    for (int c = 0; c < 3; ++c)
        mCameraWB[c] = wb[c] / smallest;
    znrawDebug() << "WB R " << mCameraWB[0];
    znrawDebug() << "WB G " << mCameraWB[1];
    znrawDebug() << "WB B " << mCameraWB[2];

    setupColorMatrices(facts);

    bool numericExposure = false;
    const double baseline = property("BaselineExposure").trimmed().toDouble(&numericExposure);
    znrawDebug() << "Baseline exposure " << baseline;
    const double factor = numericExposure ? std::pow(2.0, 0.5 * baseline) : 1.0;
    mExposureFactor = std::isfinite(factor) ? float(factor) : 1.0f;
    mRowPitch = int(raw.pitch);
    setLastError(0);
    znrawDebug() << "Leaving setupSource() took" << clock.elapsed();
    timer.logReport("Leaving setupSource() took");
    return true;
}

void ZNRawProxyBuilder::setupColorMatrices(const SourceFacts &facts)
{
    const auto property = [&facts](const char *name) {
        return facts.property ? facts.property(QString::fromLatin1(name), false) : QString();
    };
    const int i1 = property("CalibrationIlluminant1").trimmed().toInt();
    const int i2 = property("CalibrationIlluminant2").trimmed().toInt();
    znrawDebug() << "Calibration illuminant 1 " << i1;
    znrawDebug() << "Calibration illuminant 2 " << i2;
    const char *matrixName = znrawDaylightMatrixName(facts.isDNG, i1, i2);
    const QString text = property(matrixName);
    double c[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (!text.isEmpty())
        znrawParseColorMatrix(text, c);

    if (facts.isDNG) {
        const QStringList parts = property("AnalogBalance").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        double balance[3];
        bool usable = parts.size() == 3;
        for (int k = 0; usable && k < 3; ++k) {
            bool ok = false;
            balance[k] = parts[k].toDouble(&ok);
            usable = ok && std::isfinite(balance[k]) && balance[k] > 0;
        }
        if (usable)
            for (int r = 0; r < 3; ++r)
                for (double &v : c[r])
                    v *= balance[r];
    }

    double flat[9];
    for (int k = 0; k < 9; ++k)
        flat[k] = c[k / 3][k % 3];
    setupColorMatrix(flat);
}

void ZNRawProxyBuilder::setupColorMatrix(const double *matrix)
{
    double c[3][3];
    for (int k = 0; k < 9; ++k)
        c[k / 3][k % 3] = matrix[k];
    const auto &primaries = mColorSpace == 0 ? kSRGBToXYZ : kZNRawProPhotoToXYZ;
    MatrixResult result;
    if (!deriveMatrices(c, primaries, result, true)) {
        // A matrix that cannot be inverted (or whose rows cancel out) would
        // fill every colour with infinities: the identity stands in, as for
        // a file without a matrix.
        znrawDebug() << "Unusable colour matrix";
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                c[r][k] = r == k ? 1 : 0;
        deriveMatrices(c, primaries, result, true);
    }
    for (int k = 0; k < 9; ++k) {
        mXYZToCamera[k] = c[k / 3][k % 3];
        mCameraToXYZ[k] = result.cameraToXYZ[k / 3][k % 3];
        mAdj.colorMatrix[k] = float(result.develop[k / 3][k % 3]);
        mAdj.baseColorMatrix[k] = mAdj.colorMatrix[k];
        znrawDebug() << "m[" << k << "] =" << mAdj.colorMatrix[k] << ";";
    }

    znrawDebug() << "Fit";
    buildPolynomialCurveTable(kCurveX, kCurveY, 6, mOutputTable, kOutputTableSize, kZNRawCurve8, mColorSpace);
}
