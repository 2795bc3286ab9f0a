#include "rawengine/builder/ZNRawLinearImageInfo.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <algorithm>
#include <charconv>

namespace {

// Readings of a stored document: a value of the wrong type reads as 0,
// false or empty; nothing throws.
float asFloat(const QJsonValue &v)
{
    return v.isDouble() ? float(v.toDouble()) : 0.0f;
}

int asInt(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // Out-of-range numbers of a damaged document must not overflow.
    return int(std::clamp(d, -2147483648.0, 2147483647.0));
}

// The shortest text that reads back to the same float (1.2f is "1.2", not
// the digits of its widened double).
QString fmtf(float v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
    return QString::fromLatin1(buf, qsizetype(r.ptr - buf));
}

} // namespace

ZNRawLinearImageInfo::ZNRawLinearImageInfo() = default;

ZNRawLinearImageInfo::~ZNRawLinearImageInfo() = default;

void ZNRawLinearImageInfo::setCalibrateInfo(const ZNRAWCALIBRATION *calibration)
{
    if (!calibration)
        return;
    mCalibration = *calibration;
    mCalibrate = true;
}

void ZNRawLinearImageInfo::colorMatrix(float out[9]) const
{
    std::copy(mColorMatrix, mColorMatrix + 9, out);
}

void ZNRawLinearImageInfo::setColorMatrix(const float in[9])
{
    std::copy(in, in + 9, mColorMatrix);
}

void ZNRawLinearImageInfo::noiseProfile(double shot[3], double read[3]) const
{
    std::copy(mShotNoise, mShotNoise + 3, shot);
    std::copy(mReadNoise, mReadNoise + 3, read);
}

void ZNRawLinearImageInfo::setNoiseProfile(const double shot[3], const double read[3])
{
    std::copy(shot, shot + 3, mShotNoise);
    std::copy(read, read + 3, mReadNoise);
    mNoiseProfileFound = std::all_of(mShotNoise, mShotNoise + 3, [](double v) { return v > 0; })
        && std::all_of(mReadNoise, mReadNoise + 3, [](double v) { return v > 0; });
}

bool ZNRawLinearImageInfo::createInfo(QByteArray &out) const
{
    QJsonObject o;
    o.insert(QStringLiteral("red_coef"), double(mRedCoef));
    o.insert(QStringLiteral("green_coef"), double(mGreenCoef));
    o.insert(QStringLiteral("blue_coef"), double(mBlueCoef));
    o.insert(QStringLiteral("camera_make"), mMaker);
    o.insert(QStringLiteral("camera_model"), mModel);
    o.insert(QStringLiteral("iso"), mISO);
    o.insert(QStringLiteral("baseline_exposure"), double(mBaselineExposure));
    o.insert(QStringLiteral("lens_make"), mLensMake);
    o.insert(QStringLiteral("lens_model"), mLensModel);
    o.insert(QStringLiteral("aperture"), double(mAperture));
    o.insert(QStringLiteral("focal_length"), double(mFocalLength));
    o.insert(QStringLiteral("focal_length_35mm"), double(mFocalLength35));
    o.insert(QStringLiteral("version"), mVersion);
    o.insert(QStringLiteral("supports_kelvin"), mSupportsKelvin);
    o.insert(QStringLiteral("black_offset"), double(mBlackOffset));
    o.insert(QStringLiteral("white_point"), double(mWhitePoint));
    o.insert(QStringLiteral("extended_color_info"), mExtendedColorInfo);
    o.insert(QStringLiteral("noiseLevel"), double(mNoiseLevel));
    if (mExtendedColorInfo) {
        QJsonArray m;
        for (float v : mColorMatrix)
            m.append(double(v));
        o.insert(QStringLiteral("color_matrix"), m);
    }
    o.insert(QStringLiteral("exposure_target"), double(mExposureTarget));
    if (mCalibrate) {
        o.insert(QStringLiteral("calibrate"), true);
        o.insert(QStringLiteral("calibrate_version"), int(mCalibration.version));
        o.insert(QStringLiteral("calibrate_brightness_bias"), double(mCalibration.brightness_bias));
        o.insert(QStringLiteral("calibrate_ev_bias"), double(mCalibration.ev_bias));
        o.insert(QStringLiteral("calibrate_shadow_bias"), double(mCalibration.shadow_bias));
        o.insert(QStringLiteral("calibrate_corrected_wb"), mCalibration.corrected_wb);
        o.insert(QStringLiteral("calibrate_red_coef"), double(mCalibration.red_coef));
        // The stored format has one key for the calibrated green and blue:
        // it holds the blue coefficient, and readers take both from it.
        o.insert(QStringLiteral("calibrate_green_coef"), double(mCalibration.green_coef));
        o.insert(QStringLiteral("calibrate_green_coef"), double(mCalibration.blue_coef));
    }
    if (mNoiseProfileFound) {
        o.insert(QStringLiteral("shotnoise"), QJsonArray{mShotNoise[0], mShotNoise[1], mShotNoise[2]});
        o.insert(QStringLiteral("readnoise"), QJsonArray{mReadNoise[0], mReadNoise[1], mReadNoise[2]});
    }
    out = QJsonDocument(o).toJson(QJsonDocument::Indented);
    return true;
}

bool ZNRawLinearImageInfo::loadInfo(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    const QJsonObject o = doc.isObject() ? doc.object() : QJsonObject();
    const auto has = [&o](const char *key) { return o.contains(QLatin1String(key)); };
    const auto at = [&o](const char *key) { return o.value(QLatin1String(key)); };

    if (has("exposure_target"))
        mExposureTarget = asFloat(at("exposure_target"));
    if (has("color_matrix")) {
        const QJsonArray m = at("color_matrix").toArray();
        for (int i = 0; i < 9; ++i)
            mColorMatrix[i] = i < m.size() ? asFloat(m.at(i)) : 0.0f;
    }

    if (!has("red_coef"))
        return false;
    mRedCoef = asFloat(at("red_coef"));
    if (!has("green_coef"))
        return false;
    mGreenCoef = asFloat(at("green_coef"));
    if (!has("blue_coef"))
        return false;
    mBlueCoef = asFloat(at("blue_coef"));
    if (!has("camera_make"))
        return false;
    mMaker = at("camera_make").toString();
    if (!has("camera_model"))
        return false;
    mModel = at("camera_model").toString();
    if (!has("iso"))
        return false;
    mISO = asInt(at("iso"));
    if (!has("baseline_exposure"))
        return false;
    mBaselineExposure = asFloat(at("baseline_exposure"));
    if (!has("lens_make"))
        return false;
    mLensMake = at("lens_make").toString();
    if (!has("version"))
        return false;
    mVersion = asInt(at("version"));

    mNoiseLevelKeyFound = has("noiseLevel");
    if (mNoiseLevelKeyFound)
        mNoiseLevel = asFloat(at("noiseLevel"));

    if (!has("supports_kelvin"))
        return false;
    mSupportsKelvin = at("supports_kelvin").toBool();
    if (!has("black_offset"))
        return false;
    mBlackOffset = asFloat(at("black_offset"));
    if (!has("white_point"))
        return false;
    mWhitePoint = asFloat(at("white_point"));
    if (!has("extended_color_info"))
        return false;
    mExtendedColorInfo = at("extended_color_info").toBool();

    if (has("lens_model"))
        mLensModel = at("lens_model").toString();
    if (has("aperture"))
        mAperture = asFloat(at("aperture"));
    if (has("focal_length"))
        mFocalLength = asFloat(at("focal_length"));
    if (has("focal_length_35mm"))
        mFocalLength35 = asFloat(at("focal_length_35mm"));
    if (has("calibrate"))
        mCalibrate = at("calibrate").toBool();

    if (mCalibrate) {
        if (has("calibrate_version"))
            mCalibration.version = asInt(at("calibrate_version"));
        if (has("calibrate_brightness_bias"))
            mCalibration.brightness_bias = asFloat(at("calibrate_brightness_bias"));
        if (has("calibrate_ev_bias"))
            mCalibration.ev_bias = asFloat(at("calibrate_ev_bias"));
        if (has("calibrate_shadow_bias"))
            mCalibration.shadow_bias = asFloat(at("calibrate_shadow_bias"));
        if (has("calibrate_corrected_wb"))
            mCalibration.corrected_wb = at("calibrate_corrected_wb").toBool();
        if (has("calibrate_red_coef"))
            mCalibration.red_coef = asFloat(at("calibrate_red_coef"));
        if (has("calibrate_green_coef")) {
            mCalibration.green_coef = asFloat(at("calibrate_green_coef"));
            mCalibration.blue_coef = mCalibration.green_coef;
        }
    }

    const QJsonValue shot = at("shotnoise"), read = at("readnoise");
    if (shot.isArray() && read.isArray() && shot.toArray().size() == 3 && read.toArray().size() == 3) {
        double s[3], r[3];
        for (int i = 0; i < 3; ++i) {
            const QJsonValue sv = shot.toArray().at(i), rv = read.toArray().at(i);
            s[i] = sv.isDouble() ? sv.toDouble() : 0.0;
            r[i] = rv.isDouble() ? rv.toDouble() : 0.0;
        }
        setNoiseProfile(s, r);
    }
    return true;
}

QString ZNRawLinearImageInfo::createDisplayString() const
{
    QString s;
    const auto line = [&s](const char *label, const QString &value) {
        s += QLatin1String(label) + QLatin1Char(' ') + value + QLatin1Char('\n');
    };
    const auto flag = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    line("redCoef", fmtf(mRedCoef));
    line("greenCoef", fmtf(mGreenCoef));
    line("blueCoef", fmtf(mBlueCoef));
    line("camera make", mMaker);
    line("camera model", mModel);
    line("iso", QString::number(mISO));
    line("mEV", fmtf(mBaselineExposure));
    line("blackOffset", fmtf(mBlackOffset));
    line("whitePoint", fmtf(mWhitePoint));
    line("lens make", mLensMake);
    line("lens model", mLensModel);
    line("aperture", fmtf(mAperture));
    line("focal length", fmtf(mFocalLength));
    line("focal length 35mm", fmtf(mFocalLength35));
    line("version", QString::number(mVersion));
    line("supports kelvin", flag(mSupportsKelvin));
    line("extended color info", flag(mExtendedColorInfo));
    QStringList m;
    for (float v : mColorMatrix)
        m << fmtf(v);
    line("colorMatrix", m.join(QLatin1Char(' ')));
    line("Exposure target", fmtf(mExposureTarget));
    line("NoiseLevel", fmtf(mNoiseLevel));
    return s;
}
