#pragma once

// The develop engine for one photo. A builder holds everything needed to
// turn a decoded raw file (or a non-raw 8-bit RGB image) into previews and
// develop tables: the source description written by setupSource, the
// develop records, the tables derived from them, the luminance maps, the
// highlight-recovery map, lens data and profiles.
//
// A builder is one large object (its tables are members, about 700 KB), so it
// is always made on the heap (new, New or copyProxyBuilder) and destroyed by
// its last Release. Only the four map buffers, the HR map and the two
// profile tables are held by pointer.
//
// Map buffers and the HR map may be shared between a builder and the twins
// made by copyProxyBuilder: each is a cached raw pointer (what renderers
// read) plus a shared owner. An operation that rewrites a shared buffer in
// place detaches it first (detachMapBuffers / detachHRMap); one that replaces
// a buffer through its raw pointer first makes it private with the matching
// prepare...ForPointerMutation. Owners count atomically, so twins may live
// on different threads; a builder itself is used by one caller at a time.
//
// setupSource runs once per file and writes the source description. When it
// fails (false, with lastError()) the builder is left half written: the
// steps before the failing one have written their fields. Such a builder
// must be discarded: no table, proxy or preview may be built from it.

#include "rawengine/builder/ZNRawHRMap.h"
#include "rawengine/processing/ZNRawBase.h"
#include "rawengine/records/ZNRawRecords.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>

class QByteArray;
class ZNRaw3DLut;
class ZNRawDistort;
class ZNRawFileSupport;
class ZNRawLinearImageInfo;
struct ZNRawLensEntry;

namespace RawSpeed {
class RawImageData;
}

// Last error values of setupSource besides 0 (success).
enum ZNRawSetupError : int {
    kZNRawSetupNoCFA = 1,
    kZNRawSetupNoDecoder = 2,
    kZNRawSetupUnknownCamera = 3,
    // The white point is 0 or below, or not above the black offset: there
    // is no range to scale the samples into.
    kZNRawSetupBadLevels = 5,
};

class RAWKIT_EXPORT ZNRawProxyBuilder : public ZNRawBase
{
public:
    // The values the table build derives from the develop records, read by
    // the renderers and filters instead of the raw parameters.
    struct Adjustments {
        float exposure = 0;          // linear scale from raw 16-bit values
        float wbScaled[3] = {};      // develop multipliers / 65535
        float wb[3] = {};            // develop white-balance multipliers
        float refWBScaled[3] = {};   // reference coefficients / 65535
        float refWB[3] = {};         // reference coefficients
        float blacks = 0;
        float whites = 0;
        float localContrast = 0;
        float whiteLevel = 1;
        float whiteLevelInverse = 1;
        float noiseScale = 1;
        float lumNoiseStrength = 0;
        float lumNoiseSpan = 0;
        float lumNoiseDetail = 0;
        float lumNoiseAmount = 0;
        float colorNoiseStrength = 0;
        float colorNoiseSpan = 0;
        float sharpenAmount = 0;
        float sharpenThreshold = 0;
        float fringePurple = 0;
        float fringeGreen = 0;
        float cropScale = 1;
        float vignetteRadius = 1;    // the vignetting table spans 0 .. this (squared radius)
        uint8_t removeHotPixels = 0;
        uint8_t highlightRecovery = 0;
        int32_t negative = 0;
        float colorMatrix[9] = {};                         // camera RGB to working RGB (develop)
        float baseColorMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // as derived by the source set-up
        float saturationMatrix[9] = {};
    };

    // The level tables of the table build, 4,096 entries each (entry i is
    // the level i / 4095).
    enum ToneTable : int {
        kHighlightTable = 0,
        kMidtoneGainTable = 1,
        kShadowGainTable = 2,
        kDehazeGainTable = 3,
        kDehazeAmountTable = 4,
    };

    // What the raw set-up knows of a file besides its raw image. Properties
    // are read as text (name, fromDatabase), as ZNRawFileSupport's
    // modelProperty answers them.
    struct SourceFacts {
        bool isDNG = false;
        bool mergedHDR = false;
        QString altId;
        std::function<QString(const QString &, bool)> property;
        // The noise profile for an ISO; null: the profile is left as it is.
        std::function<void(int iso, double scale[3], double offset[3])> noiseProfile;
    };

    static constexpr int kToneTableSize = 4096;
    static constexpr int kOutputTableSize = 8192;
    static constexpr int kLinearTableSize = 65536;

    ZNRawProxyBuilder();
    ~ZNRawProxyBuilder() override;

    // A new, default-constructed builder of the same kind.
    virtual ZNRawProxyBuilder *New() const;

    // A render-ready twin of source without its file: tables, source
    // description and settings by value, map buffers and HR map shared,
    // the camera profile re-created from its data; develop parameters zero,
    // no look profile. The bool has no effect. One reference, the caller's.
    static ZNRawProxyBuilder *copyProxyBuilder(const ZNRawProxyBuilder *source, bool = false);

    // The process-wide tuning that new builders copy on construction (any
    // thread may read or replace it).
    static V2PROCESSPARMS currentV2ProcessParams();
    static void setCurrentV2ProcessParams(const V2PROCESSPARMS &params);
    static void resetCurrentV2ProcessParams();

    // Source set-up -----------------------------------------------------------

    // Null: the non-raw source described by setAuxRAWData. Otherwise a parsed
    // and decoded file. Errors of the raw image itself (an empty or
    // unallocated buffer) escape as RawSpeed::RawDecoderException.
    bool setupSource(ZNRawFileSupport *support);
    // The steps after the camera lookup, on a raw image as it is; maker and
    // model are the names the builder keeps.
    bool setupSource(RawSpeed::RawImageData &raw, const SourceFacts &facts, const QString &maker,
                     const QString &model);

    // Non-raw sources -----------------------------------------------------------

    // 8-bit RGB pixels (not owned) for setupSource(null); marks the builder
    // non-raw with alternative process version 1.
    void setAuxRAWData(const uint8_t *pixels, int width, int height, int rowBytes);
    void setNonRawSource(bool nonRaw, int version);
    int basePixelsProcessVersion() const { return mNonRaw ? mAltProcessVersion : mProcessVersion; }

    // Map buffers ---------------------------------------------------------------

    void setMapBuffer(uint16_t *buffer);
    void setMapRefBuffer(uint16_t *buffer);
    void setTempMapBuffer(uint16_t *buffer);
    void setEdgeMapBuffer(float *buffer);
    void copyMapBuffersFrom(const ZNRawProxyBuilder *source);
    void shareMapBuffersFrom(const ZNRawProxyBuilder *source);
    void detachMapBuffers();
    void prepareMapBufferForPointerMutation();
    void prepareMapRefBufferForPointerMutation();
    void prepareEdgeMapBufferForPointerMutation();
    void detachSharedMapData();

    // HR map -------------------------------------------------------------------

    // Takes ownership (null: none).
    void setHRMap(ZNRawHRMap *map);
    ZNRawHRMap *hrMap() const { return mHRMap; }
    void copyHRMapFrom(const ZNRawProxyBuilder *source);
    void shareHRMapFrom(const ZNRawProxyBuilder *source);
    void detachHRMap();

    // Accessors ----------------------------------------------------------------

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    ZNRAWPARAMETERS *params() { return &mParams; }
    const ZNRAWPARAMETERS *params() const { return &mParams; }
    ZNRAWLENSPARAMS *lensParams() { return &mLensParams; }
    const ZNRAWLENSPARAMS *lensParams() const { return &mLensParams; }
    ZNRAWCALIBRATION *calibration() { return &mCalibration; }
    const ZNRAWCALIBRATION *calibration() const { return &mCalibration; }
    QString maker() const { return mMaker; }
    QString model() const { return mModel; }
    QString altId() const { return mAltId; }
    int iso() const { return mISO; }
    void fullFrameSize(int &w, int &h) const
    {
        w = mFullWidth;
        h = mFullHeight;
    }
    void setThreadCount(int count) { mThreadCount = count; }
    int threadCount() const { return mThreadCount; }
    void setColorFormat(int format) { mColorFormat = format; }
    int colorFormat() const { return mColorFormat; }
    void setColorSpace(int code) { mColorSpace = code; }
    int colorSpace() const { return mColorSpace; }
    void setTargetColorSpace(int code) { mTargetColorSpace = code; }
    int targetColorSpace() const { return mTargetColorSpace; }
    void setUseOldBilateralVersion(bool old) { mOldBilateral = old; }
    bool isOldBilateral() const { return mOldBilateral; }
    void setProcessParams(const V2PROCESSPARMS &p) { mProcessParams = p; }
    const V2PROCESSPARMS &processParams() const { return mProcessParams; }
    void setMajorProcessVersion(int version) { mProcessVersion = version; }
    int processVersion() const { return mProcessVersion; }
    bool processColorEnhancementsEnabled() const { return mProcessVersion >= 2 && !mNonRaw; }
    float processGamutLimit() const { return processColorEnhancementsEnabled() ? mProcessParams.GamutLimit : 0.0f; }
    float processColorBoost() const { return processColorEnhancementsEnabled() ? mProcessParams.SaturationBias : 0.0f; }
    float processEdgeSensitivity() const { return mProcessVersion >= 2 ? mProcessParams.EdgeSensitivity : 0.0f; }
    float processSharpnessLimiter() const { return mProcessVersion >= 2 ? mProcessParams.SharpnessLimiter : 0.0f; }
    void setUseForProfiling(bool v) { mUseForProfiling = v; }
    bool useForProfiling() const { return mUseForProfiling; }
    void setFixColorFringing(bool v) { mFixColorFringing = v; }
    bool fixColorFringing() const { return mFixColorFringing; }
    void setRemoveHotPixels(bool v) { mAdj.removeHotPixels = v ? 1 : 0; }
    bool removeHotPixels() const { return mAdj.removeHotPixels != 0; }
    int lastError() const { return mLastError; }
    void setLastError(int error) { mLastError = error; }
    bool isBayerLayout() const { return mBayer; }
    bool isNonRawSource() const { return mNonRaw; }
    uint16_t *map() const { return mMap; }
    uint16_t *mapRef() const { return mMapRef; }
    uint16_t *tempMap() const { return mTempMap; }
    float *edgeMap() const { return mEdgeMap; }
    int mapWidth() const { return mMapWidth; }
    int mapHeight() const { return mMapHeight; }
    void setMapSize(int w, int h)
    {
        mMapWidth = w;
        mMapHeight = h;
    }
    void setExposureTarget(float ev) { mCalibration.ev_bias = ev; }
    ZNRaw3DLut *lookProfileLUT() const { return mLookLUT; }
    ZNRaw3DLut *cameraProfileLUT() const { return mCameraLUT; }
    // Take ownership (null: none).
    void setCameraProfileLUT(ZNRaw3DLut *lut);
    void setLookProfileLUT(ZNRaw3DLut *lut);

    // The source description written by setupSource.
    float blackOffset() const { return mBlackOffset; }
    float scale() const { return mScale; }
    float scaledWhitePoint() const { return mScaledWhitePoint; }
    float noiseScale() const { return mNoiseScale; }
    void noiseProfile(double scale[3], double offset[3]) const;
    float exposureFactor() const { return mExposureFactor; }
    int rowPitch() const { return mRowPitch; }
    int rawFrameSize() const { return mRawFrameSize; }
    const void *rawSamples() const { return mRawSamples; }
    // Red, first green, second green, blue, in samples from rawSamples().
    void quadOffsets(int out[4]) const;
    void cameraWB(float &r, float &g, float &b) const;
    const int32_t *linearTable() const { return mLinearTable; }
    const int32_t *outputTable() const { return mOutputTable; }
    const double *xyzToCamera() const { return mXYZToCamera; }
    const double *cameraToXYZ() const { return mCameraToXYZ; }
    const Adjustments &adjustments() const { return mAdj; }
    const float *toneTable(ToneTable which) const { return mToneTables[which]; }
    // Lens vignetting correction by squared normalised radius (8,192 entries
    // spanning 0 .. adjustments().vignetteRadius).
    const float *vignettingTable() const { return mVignetting; }
    // The camera profile's tone curve as last sampled (kLinearTableSize).
    const float *profileCurveTable() const { return mProfileCurve; }
    void developWB(float &r, float &g, float &b) const
    {
        r = mDevelopWB[0];
        g = mDevelopWB[1];
        b = mDevelopWB[2];
    }

    // Colour description ---------------------------------------------------------

    // The colour state from the camera database entry of maker and model
    // (no file); false, and nothing changed, when the database lacks it.
    bool setupColorMatrixFromMakerModel(QString maker, QString model);
    bool createLinearImageInfo(ZNRawLinearImageInfo &info);
    bool loadLinearImageInfo(ZNRawLinearImageInfo &info);
    // Bytes starting 0xAB 0xBA: the maker's own profile format, otherwise a
    // DCP. Null removes the profile. A rejected profile leaves none.
    bool setCameraProfile(const QByteArray *bytes);
    // type "CUBE" or "3DL" (any letter case); null bytes remove the table.
    bool setLookProfile(const QByteArray *bytes, const QString &type);

    // Lens data -------------------------------------------------------------------

    bool setLensData(const ZNRawLensEntry *entry, float aperture, float focalLength, float focalLength35);
    bool setLensData(ZNRAWLENSPARAMS params);
    bool setEmbeddedLensProfile(bool = false);
    bool hasEmbeddedLensProfile() const { return mEmbeddedLensCount > 0; }
    float vignetting(float r) const;
    void setupLensParams();
    bool prepareInverseDistort(int width, int height);
    // Points are (x, y) pairs of doubles, replaced in place.
    bool inverseDistortPts(double *points, int count, int width, int height);

    // Develop tables ---------------------------------------------------------------

    // Rebuilds every develop table from the current parameters; table gets
    // the output tone curve: count entries (at least 2) of kind 8, 16 or 32
    // as for buildPolynomialCurveTable.
    void buildTables(void *table, int count, int kind);

    // Process version 2 per-pixel operations (unchanged input below
    // version 2; the colour ones also for non-raw sources).
    void applyProcessColorUnification(float &r, float &g, float &b) const;
    void applyProcessColorBoost(float r, float g, float b, const float *src, float *dst) const;
    void applyProcessGamutCompression(float &r, float &g, float &b) const;
    float processEdgeSlant(float slant) const;
    float processDefringeStrength() const;
    float applyProcessSharpenLimiter(float unsharpened, float localMin, float localMax, float sum3x3,
                                     float sharpened) const;
    // The crop origin in the uncropped frame of the last raw set-up.
    int cropX() const { return mCropX; }
    int cropY() const { return mCropY; }

private:
    bool setupNonRawSource();
    void setupColorMatrices(const SourceFacts &facts);
    // Steps from a given XYZ-to-camera matrix (nine values, row-major) to
    // the develop matrices and the first output table.
    void setupColorMatrix(const double *matrix);
    void buildTables2(void *table, int count, int kind);
    void buildTablesCommon(void *table, int count, int kind, int version);
    bool shouldApplyDefaultToneCurve() const { return !(mNonRaw && mProcessVersion >= 2); }
    void developWhiteBalance(float ref[3]);
    void developColorMatrix(const float ref[3]);
    void buildToneAndDetailTables(int version, const float ref[3]);

    Adjustments mAdj;
    float mToneTables[5][kToneTableSize] = {};
    float mDevelopWB[3] = {1, 1, 1};
    float mExposureFactor = 1;
    float mBlackOffset = 0;
    float mScale = 1.0f / 65535.0f;
    int32_t mOutputTable[kOutputTableSize] = {};
    float mVignetting[kOutputTableSize] = {};
    float mProfileCurve[kLinearTableSize] = {};
    int32_t mLinearTable[kLinearTableSize] = {};
    float mScaledWhitePoint = 65535.0f;
    int mRowPitch = 0;
    int mQuad[4] = {0, 0, 0, 0};
    float mCameraWB[3] = {1, 1, 1};
    const void *mRawSamples = nullptr;
    uint16_t *mMergedRaw = nullptr;
    int mWidth = 0, mHeight = 0;
    bool mBayer = true;
    ZNRAWPARAMETERS mParams{};
    ZNRAWCALIBRATION mCalibration{};

    uint16_t *mMap = nullptr;
    uint16_t *mMapRef = nullptr;
    float *mEdgeMap = nullptr;
    uint16_t *mTempMap = nullptr;
    float mMapScale = 1.0f;
    std::shared_ptr<uint16_t[]> mMapOwner, mMapRefOwner, mTempMapOwner;
    std::shared_ptr<float[]> mEdgeMapOwner;
    // Keep the private arrays made by the prepare...ForPointerMutation
    // operations alive; they are not owners, so the buffer counts as private.
    std::shared_ptr<uint16_t[]> mPrivateMap, mPrivateMapRef;
    std::shared_ptr<float[]> mPrivateEdgeMap;
    int mMapWidth = 0, mMapHeight = 0;

    int mColorFormat = 0;
    int mFullWidth = 0, mFullHeight = 0;
    int mCropX = 0, mCropY = 0;
    QString mMaker, mModel;
    int mThreadCount;
    int mPreviewRowStep = 1, mPreviewColStep = 1;
    int mColorSpace = 1;
    int mTargetColorSpace = 1;
    int mAuxWidth = 0, mAuxHeight = 0, mAuxPitch = 0;
    int mISO = 100;
    float mNoiseScale = 1.0f;
    double mNoiseProfileScale[3] = {-1, -1, -1};
    double mNoiseProfileOffset[3] = {-1, -1, -1};
    int mLastError = 0;
    int mRawFrameSize = 0;
    ZNRAWLENSPARAMS mLensParams{};
    double mCameraToXYZ[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double mXYZToCamera[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ZNRaw3DLut *mCameraLUT = nullptr;
    ZNRaw3DLut *mLookLUT = nullptr;
    float mChannelSums[3] = {0, 0, 0};
    QMutex mRenderMutex;
    QString mAltId;
    bool mFixColorFringing = false;
    bool mUseForProfiling = false;
    ZNRawHRMap *mHRMap = nullptr;
    std::shared_ptr<ZNRawHRMap> mHRMapOwner;
    int mEmbeddedLensCount = 0;
    double mEmbeddedLens[4] = {0, 0, 0, 0};
    std::unique_ptr<ZNRawDistort> mInverseDistort;
    bool mOldBilateral = false;
    int mProcessVersion = 1;
    int mAltProcessVersion = 1;
    bool mNonRaw = false;
    V2PROCESSPARMS mProcessParams;
    float mBilateralRange[2][2048] = {};
    float mBilateralSpatial[2][180] = {};
    int mBilateralGamma[1024] = {};
};

