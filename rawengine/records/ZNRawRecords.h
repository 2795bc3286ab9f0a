#pragma once

// The plain records the raw engine exchanges with its callers: develop
// parameters, lens correction parameters, calibration against a reference
// rendering and the tuning of process version 2.
//
// Their layout is shared with the core library, which fills and reads them
// through raw pointers: every field is one 4-byte slot, in declaration order,
// and each one-byte flag is followed by three explicit padding bytes (kept
// zero by zero-filling, so that whole-record copies and comparisons are
// byte-exact). The records have no constructors; value-initialise them
// (`ZNRAWPARAMETERS p{};`) to get the neutral all-zero state.

#include "rawengine/core/RawkitExport.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct ZNRAWPARAMETERS {
    float mEVComp;          // exposure in units of 5 stops (1.0 = +5 EV)
    float mSaturation;
    float mTemperature;     // relative shift; >= 1000 at the proxy entry point: kelvin
    float mTint;
    float mHighlight;
    float mMidtones;
    float mShadow;
    float mContrast;
    float mLocalContrast;
    float mWhites;
    float mBlacks;
    float mDehaze;
    float mVibrance;        // carried only; the engine's tables do not read it
    float mBrightness;
    float mNoiseLuminance;
    float mNoiseLuminanceSpan;
    float mNoiseColor;
    float mNoiseColorSpan;
    float mSharpenAmount;
    float mSharpenThreshold;
    float mSpare;
    bool mPickWB;
    uint8_t mPickWBPad[3];
    float mPickWBRed;
    float mPickWBGreen;
    float mPickWBBlue;
    bool mLensDataSet;
    uint8_t mLensDataSetPad[3];
    float mDistortionA;
    float mDistortionB;
    float mVignetteAmount;
    float mVignetteMidpoint;
    float mFringePurple;
    float mFringeGreen;
    float mDefringe;
    bool mHighlightRecovery;
    uint8_t mHighlightRecoveryPad[3];
    int32_t mNegative;      // 0 off, 1 colour negative, 2 monochrome negative
    int32_t mNoAutoAdjust;
    int32_t mMapView;       // 0 image, 1 map, 2 reference map, 3 edge map
    int32_t mProfileInterpolation;
};

struct ZNRAWLENSPARAMS {
    bool manual;
    uint8_t manualPad[3];
    int32_t model;          // 0 ptlens, 1 poly3, 2 poly5, 3 four-coefficient profile
    float cameraCrop;
    float lensCrop;
    float distParamA;
    float distParamB;
    float distParamC;
    float distParamD;
    float distK1;
    float distAddParamA;
    float distAddParamB;
    float vigK1;
    float vigK2;
    float vigK3;
    float tcaBr;
    float tcaCr;
    float tcaVr;
    float tcaBb;
    float tcaCb;
    float tcaVb;
    float kr;
    float kb;
};

struct ZNRAWCALIBRATION {
    int32_t version;        // records of the reference matcher carry 7
    float brightness_bias;
    float ev_bias;
    float shadow_bias;
    bool corrected_wb;
    uint8_t corrected_wbPad[3];
    float red_coef;
    float green_coef;
    float blue_coef;
};

struct V2PROCESSPARMS {
    float ShadowBias;
    float HighlightBias;
    float SaturationBias;
    float BlackBias;
    float GamutLimit;
    float ContrastBias;
    float SharpnessBias;
    float EdgeSensitivity;
    float SharpnessLimiter;
    float ClarityBias;
};


// The shared layout, checked field by field: slot n starts at byte 4·(n − 1);
// flags are one byte wide, everything else four.
#define ZN_RAW_SLOT(Record, field, slot, width)                                           \
    static_assert(offsetof(Record, field) == 4 * ((slot) - 1) && sizeof(Record::field) == (width), \
                  #Record "::" #field " is not in its shared slot")

ZN_RAW_SLOT(ZNRAWPARAMETERS, mEVComp, 1, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mSaturation, 2, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mTemperature, 3, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mTint, 4, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mHighlight, 5, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mMidtones, 6, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mShadow, 7, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mContrast, 8, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mLocalContrast, 9, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mWhites, 10, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mBlacks, 11, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mDehaze, 12, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mVibrance, 13, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mBrightness, 14, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mNoiseLuminance, 15, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mNoiseLuminanceSpan, 16, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mNoiseColor, 17, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mNoiseColorSpan, 18, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mSharpenAmount, 19, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mSharpenThreshold, 20, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mSpare, 21, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mPickWB, 22, 1);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mPickWBRed, 23, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mPickWBGreen, 24, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mPickWBBlue, 25, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mLensDataSet, 26, 1);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mDistortionA, 27, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mDistortionB, 28, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mVignetteAmount, 29, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mVignetteMidpoint, 30, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mFringePurple, 31, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mFringeGreen, 32, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mDefringe, 33, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mHighlightRecovery, 34, 1);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mNegative, 35, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mNoAutoAdjust, 36, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mMapView, 37, 4);
ZN_RAW_SLOT(ZNRAWPARAMETERS, mProfileInterpolation, 38, 4);
static_assert(sizeof(ZNRAWPARAMETERS) == 152 && std::is_trivially_copyable_v<ZNRAWPARAMETERS> && std::is_standard_layout_v<ZNRAWPARAMETERS>);

ZN_RAW_SLOT(ZNRAWLENSPARAMS, manual, 1, 1);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, model, 2, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, cameraCrop, 3, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, lensCrop, 4, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, distParamA, 5, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, distParamB, 6, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, distParamC, 7, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, distParamD, 8, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, distK1, 9, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, distAddParamA, 10, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, distAddParamB, 11, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, vigK1, 12, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, vigK2, 13, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, vigK3, 14, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, tcaBr, 15, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, tcaCr, 16, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, tcaVr, 17, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, tcaBb, 18, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, tcaCb, 19, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, tcaVb, 20, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, kr, 21, 4);
ZN_RAW_SLOT(ZNRAWLENSPARAMS, kb, 22, 4);
static_assert(sizeof(ZNRAWLENSPARAMS) == 88 && std::is_trivially_copyable_v<ZNRAWLENSPARAMS> && std::is_standard_layout_v<ZNRAWLENSPARAMS>);

ZN_RAW_SLOT(ZNRAWCALIBRATION, version, 1, 4);
ZN_RAW_SLOT(ZNRAWCALIBRATION, brightness_bias, 2, 4);
ZN_RAW_SLOT(ZNRAWCALIBRATION, ev_bias, 3, 4);
ZN_RAW_SLOT(ZNRAWCALIBRATION, shadow_bias, 4, 4);
ZN_RAW_SLOT(ZNRAWCALIBRATION, corrected_wb, 5, 1);
ZN_RAW_SLOT(ZNRAWCALIBRATION, red_coef, 6, 4);
ZN_RAW_SLOT(ZNRAWCALIBRATION, green_coef, 7, 4);
ZN_RAW_SLOT(ZNRAWCALIBRATION, blue_coef, 8, 4);
static_assert(sizeof(ZNRAWCALIBRATION) == 32 && std::is_trivially_copyable_v<ZNRAWCALIBRATION> && std::is_standard_layout_v<ZNRAWCALIBRATION>);

ZN_RAW_SLOT(V2PROCESSPARMS, ShadowBias, 1, 4);
ZN_RAW_SLOT(V2PROCESSPARMS, HighlightBias, 2, 4);
ZN_RAW_SLOT(V2PROCESSPARMS, SaturationBias, 3, 4);
ZN_RAW_SLOT(V2PROCESSPARMS, BlackBias, 4, 4);
ZN_RAW_SLOT(V2PROCESSPARMS, GamutLimit, 5, 4);
ZN_RAW_SLOT(V2PROCESSPARMS, ContrastBias, 6, 4);
ZN_RAW_SLOT(V2PROCESSPARMS, SharpnessBias, 7, 4);
ZN_RAW_SLOT(V2PROCESSPARMS, EdgeSensitivity, 8, 4);
ZN_RAW_SLOT(V2PROCESSPARMS, SharpnessLimiter, 9, 4);
ZN_RAW_SLOT(V2PROCESSPARMS, ClarityBias, 10, 4);
static_assert(sizeof(V2PROCESSPARMS) == 40 && std::is_trivially_copyable_v<V2PROCESSPARMS> && std::is_standard_layout_v<V2PROCESSPARMS>);

#undef ZN_RAW_SLOT

// The tuning a process starts with and returns to on reset.
inline constexpr V2PROCESSPARMS kDefaultV2ProcessParams{0.9f, 0.02f, 0.05f, 0.5f, 0.8f,
                                                        0.1f, 0.0f,  0.5f,  0.0f, 0.15f};

// Turns a develop record received through the C interface into the engine's
// units, in place: the caller gives exposure in stops and temperature and
// tint four times finer than the engine uses, and dehaze with the opposite
// sign. No other field differs.
RAWKIT_EXPORT void ZNRawConvertInterfaceUnits(ZNRAWPARAMETERS &params);
