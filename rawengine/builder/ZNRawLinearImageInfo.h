#pragma once

// The facts about a linear (demosaiced, 16-bit RGB) image that the engine
// needs to develop it as if it were the raw file it came from: camera white
// balance and colour matrix, camera and lens identity, ISO, levels, noise
// and the calibration against a reference rendering.
//
// createInfo writes the record as a JSON document that is kept with the
// image, so the document is a stored format: loadInfo must keep reading the
// documents of earlier runs. loadInfo never throws; a key that is missing
// keeps the receiver's value (a few keys are required: without one of them
// the load answers false after the keys before it were read), and a key of
// the wrong JSON type reads as 0 or false.

#include "rawengine/core/RawkitExport.h"
#include "rawengine/records/ZNRawRecords.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class RAWKIT_EXPORT ZNRawLinearImageInfo
{
public:
    ZNRawLinearImageInfo();
    virtual ~ZNRawLinearImageInfo();
    ZNRawLinearImageInfo(const ZNRawLinearImageInfo &) = default;
    ZNRawLinearImageInfo &operator=(const ZNRawLinearImageInfo &) = default;

    float redCoef() const { return mRedCoef; }
    float greenCoef() const { return mGreenCoef; }
    float blueCoef() const { return mBlueCoef; }
    void setRedCoef(float v) { mRedCoef = v; }
    void setGreenCoef(float v) { mGreenCoef = v; }
    void setBlueCoef(float v) { mBlueCoef = v; }
    QString maker() const { return mMaker; }
    QString model() const { return mModel; }
    void setMaker(const QString &v) { mMaker = v; }
    void setModel(const QString &v) { mModel = v; }
    int iso() const { return mISO; }
    void setISO(int v) { mISO = v; }
    float baselineExposure() const { return mBaselineExposure; }
    void setBaselineExposure(float v) { mBaselineExposure = v; }
    QString lensMake() const { return mLensMake; }
    QString lensModel() const { return mLensModel; }
    void setLensMake(const QString &v) { mLensMake = v; }
    void setLensModel(const QString &v) { mLensModel = v; }
    float aperture() const { return mAperture; }
    void setAperture(float v) { mAperture = v; }
    float focalLength() const { return mFocalLength; }
    // (sic) the name callers use.
    void setFocalLenth(float v) { mFocalLength = v; }
    float focalLengthIn35mm() const { return mFocalLength35; }
    void setFocalLengthIn35mm(float v) { mFocalLength35 = v; }
    int version() const { return mVersion; }
    void setVersion(int v) { mVersion = v; }
    bool supportsKelvin() const { return mSupportsKelvin; }
    void setSupportsKelvin(bool v) { mSupportsKelvin = v; }
    float whitePoint() const { return mWhitePoint; }
    void setWhitePoint(float v) { mWhitePoint = v; }
    float blackOffset() const { return mBlackOffset; }
    void setBlackOffset(float v) { mBlackOffset = v; }
    bool extendedColorInfo() const { return mExtendedColorInfo; }
    void setExtendedColorInfo(bool v) { mExtendedColorInfo = v; }
    float exposureTarget() const { return mExposureTarget; }
    void setExposureTarget(float v) { mExposureTarget = v; }
    float noiseLevel() const { return mNoiseLevel; }
    void setNoiseLevel(float v) { mNoiseLevel = v; }
    bool noiseProfileFound() const { return mNoiseProfileFound; }
    bool noiseLevelKeyFound() const { return mNoiseLevelKeyFound; }
    bool calibrate() const { return mCalibrate; }
    ZNRAWCALIBRATION *calibrateInfo() { return &mCalibration; }
    const ZNRAWCALIBRATION *calibrateInfo() const { return &mCalibration; }
    // Copies the record (null: nothing) and marks the info calibrated.
    void setCalibrateInfo(const ZNRAWCALIBRATION *calibration);

    void colorMatrix(float out[9]) const;
    void setColorMatrix(const float in[9]);
    void noiseProfile(double shot[3], double read[3]) const;
    // Stores both triples; the profile counts as found only when all six
    // values are above 0.
    void setNoiseProfile(const double shot[3], const double read[3]);

    bool createInfo(QByteArray &out) const;
    bool loadInfo(const QByteArray &bytes);
    QString createDisplayString() const;

private:
    float mRedCoef = 1, mGreenCoef = 1, mBlueCoef = 1;
    QString mMaker, mModel;
    int mISO = 0;
    float mBaselineExposure = 0;
    QString mLensMake, mLensModel;
    float mAperture = 0, mFocalLength = 0, mFocalLength35 = 0;
    float mWhitePoint = 0, mBlackOffset = 0, mExposureTarget = 0, mNoiseLevel = 0;
    double mReadNoise[3] = {0, 0, 0};
    double mShotNoise[3] = {0, 0, 0};
    bool mNoiseProfileFound = false;
    int mVersion = 1;
    bool mSupportsKelvin = false;
    bool mExtendedColorInfo = false;
    float mColorMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool mCalibrate = false;
    bool mNoiseLevelKeyFound = false;
    ZNRAWCALIBRATION mCalibration{};
};
