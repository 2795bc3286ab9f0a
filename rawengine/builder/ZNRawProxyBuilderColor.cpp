// The builder's colour description besides the source set-up: from a
// camera database entry, to and from a linear image info record, and the
// camera and look profiles.

#include "rawengine/builder/ZNRawLinearImageInfo.h"
#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/builder/ZNRawProxyBuilderInternal.h"
#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/processing/ZNRawLutReaders.h"

#include <QtCore/QByteArray>

#include <cmath>

namespace {

// Looks the camera up by "maker model" (trimmed), then by the two fields.
bool fetchCamera(ZNRawFileSupport &support, const QString &maker, const QString &model)
{
    return support.fetchCameraInfo(maker.trimmed() + QLatin1Char(' ') + model.trimmed()) ||
           support.fetchCameraInfoAlt(maker, model);
}

} // namespace

bool ZNRawProxyBuilder::setupColorMatrixFromMakerModel(QString maker, QString model)
{
    znrawDebug() << "canonical name " << (maker.trimmed() + QLatin1Char(' ') + model.trimmed());
    ZNRawFileSupport support;
    if (!fetchCamera(support, maker, model))
        return false;
    mAltId = support.altId();
    const auto property = [&support](const char *name) {
        return support.modelProperty(QString::fromLatin1(name), true).toString();
    };
    znrawDebug() << "Calibration illuminant 1 " << property("CalibrationIlluminant1");
    znrawDebug() << "Calibration illuminant 2 " << property("CalibrationIlluminant2");

    double c[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const QString text = property("ColorMatrix2");
    if (!text.isEmpty())
        znrawParseColorMatrix(text, c);
    double flat[9];
    for (int k = 0; k < 9; ++k)
        flat[k] = c[k / 3][k % 3];
    setupColorMatrix(flat);

    bool numeric = false;
    const double baseline = property("BaselineExposure").trimmed().toDouble(&numeric);
    znrawDebug() << "Baseline exposure " << baseline;
    const double factor = numeric ? std::pow(2.0, 0.5 * baseline) : 1.0;
    mExposureFactor = std::isfinite(factor) ? float(factor) : 1.0f;
    setLastError(0);
    return true;
}

bool ZNRawProxyBuilder::createLinearImageInfo(ZNRawLinearImageInfo &info)
{
    if (mCalibration.corrected_wb) {
        info.setRedCoef(mCalibration.red_coef);
        info.setGreenCoef(mCalibration.green_coef);
        info.setBlueCoef(mCalibration.blue_coef);
    } else {
        info.setRedCoef(mCameraWB[0]);
        info.setGreenCoef(mCameraWB[1]);
        info.setBlueCoef(mCameraWB[2]);
    }
    info.setMaker(mMaker);
    info.setModel(mModel);
    info.setISO(mISO);
    // The linear gain, not the exposure in stops.
    info.setBaselineExposure(mExposureFactor);
    info.setBlackOffset(mBlackOffset);
    info.setWhitePoint(mScaledWhitePoint);
    info.setExposureTarget(mCalibration.ev_bias);
    info.setNoiseLevel(mNonRaw ? 0.0f : mNoiseScale);
    info.setNoiseProfile(mNoiseProfileScale, mNoiseProfileOffset);
    float m[9];
    for (int k = 0; k < 9; ++k)
        m[k] = float(mXYZToCamera[k]);
    info.setColorMatrix(m);
    return true;
}

bool ZNRawProxyBuilder::loadLinearImageInfo(ZNRawLinearImageInfo &info)
{
    mCameraWB[0] = info.redCoef();
    mCameraWB[1] = info.greenCoef();
    mCameraWB[2] = info.blueCoef();
    mMaker = info.maker();
    mModel = info.model();
    mISO = info.iso();
    mExposureFactor = info.baselineExposure();
    mBlackOffset = info.blackOffset();
    mScaledWhitePoint = info.whitePoint();
    mCalibration.ev_bias = info.exposureTarget();
    mNoiseScale = info.noiseLevel();

    ZNRawFileSupport support;
    const bool found = fetchCamera(support, mMaker, mModel);
    if (found)
        mAltId = support.altId();
    if (info.noiseProfileFound())
        info.noiseProfile(mNoiseProfileScale, mNoiseProfileOffset);
    else
        support.getNoiseProfileFromISO(mISO, mNoiseProfileScale, mNoiseProfileOffset);
    if (!info.noiseLevelKeyFound())
        mNoiseScale = mNonRaw ? 0.0f : 1.0f;
    mAdj.noiseScale = mNoiseScale;

    if (info.extendedColorInfo()) {
        float m[9];
        info.colorMatrix(m);
        double d[9];
        for (int k = 0; k < 9; ++k)
            d[k] = m[k];
        setupColorMatrix(d);
    } else if (!mMaker.isEmpty() && !mModel.isEmpty()) {
        setupColorMatrixFromMakerModel(mMaker, mModel);
    }
    return true;
}

bool ZNRawProxyBuilder::setCameraProfile(const QByteArray *bytes)
{
    setCameraProfileLUT(nullptr);
    if (!bytes)
        return true;
    QByteArray data = *bytes;
    const bool own = data.size() >= 2 && uint8_t(data[0]) == 0xAB && uint8_t(data[1]) == 0xBA;
    ZNRaw3DLut *lut = own ? static_cast<ZNRaw3DLut *>(new ZNRawLutCorvel) : new ZNRawLutDCP;
    if (!lut->load(data)) {
        delete lut;
        return false;
    }
    lut->build();
    setCameraProfileLUT(lut);
    return true;
}

bool ZNRawProxyBuilder::setLookProfile(const QByteArray *bytes, const QString &type)
{
    setLookProfileLUT(nullptr);
    if (!bytes)
        return true;
    ZNRaw3DLut *lut = nullptr;
    if (type.compare(QLatin1String("CUBE"), Qt::CaseInsensitive) == 0)
        lut = new ZNRawLutCUBE;
    else if (type.compare(QLatin1String("3DL"), Qt::CaseInsensitive) == 0)
        lut = new ZNRawLut3DL;
    else
        return false;
    QByteArray data = *bytes;
    if (!lut->load(data)) {
        delete lut;
        return false;
    }
    lut->build();
    setLookProfileLUT(lut);
    return true;
}
