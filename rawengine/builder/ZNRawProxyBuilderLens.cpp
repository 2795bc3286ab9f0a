// The builder's lens record: from a lens database entry or a caller's
// record, the manual amounts, the vignetting function and the inverse
// distortion of points.

#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/processing/ZNRawDistort.h"
#include "rawengine/processing/ZNRawLensSupport.h"

#include <cmath>
#include <cstring>

namespace {

float attribute(const ZNRawLensEntry::Record &record, const char *name)
{
    return record.value(QString::fromLatin1(name)).toFloat();
}

// The record whose "focal" is nearest to focal among the candidates; the
// first wins ties (a later one replaces it only when strictly nearer).
int nearest(const QList<ZNRawLensEntry::Record> &records, const QList<int> &candidates, const char *key,
            float target)
{
    int best = candidates.isEmpty() ? 0 : candidates.first();
    float bestDistance = std::abs(attribute(records[best], key) - target);
    for (int i : candidates) {
        const float d = std::abs(attribute(records[i], key) - target);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QList<int> allOf(const QList<ZNRawLensEntry::Record> &records)
{
    QList<int> all;
    for (int i = 0; i < records.size(); ++i)
        all.append(i);
    return all;
}

} // namespace

bool ZNRawProxyBuilder::setLensData(const ZNRawLensEntry *entry, float aperture, float focalLength,
                                    float focalLength35)
{
    znrawDebug() << "setLEnsData" << static_cast<const void *>(entry) << aperture << focalLength << focalLength35;
    if (!entry)
        return false;
    std::memset(&mLensParams, 0, sizeof mLensParams);
    // Without a usable 35 mm equivalent the camera counts as full frame
    // (a factor of 0 would make every radius infinite).
    mLensParams.cameraCrop = focalLength35 > 0 && focalLength > 0 ? focalLength35 / focalLength : 1.0f;
    mLensParams.lensCrop = entry->cropFactor;
    znrawDebug() << "Crop factors" << mLensParams.lensCrop << mLensParams.cameraCrop;

    if (!entry->distortion.isEmpty()) {
        const int chosen = focalLength > 0 ? nearest(entry->distortion, allOf(entry->distortion), "focal", focalLength)
                                           : 0;
        const ZNRawLensEntry::Record &r = entry->distortion[chosen];
        const QString model = r.value(QStringLiteral("model"));
        bool known = true;
        if (model == QLatin1String("ptlens")) {
            mLensParams.model = 0;
            mLensParams.distParamA = attribute(r, "a");
            mLensParams.distParamB = attribute(r, "b");
            mLensParams.distParamC = attribute(r, "c");
        } else if (model == QLatin1String("poly3")) {
            mLensParams.model = 1;
            mLensParams.distParamA = attribute(r, "k1");
        } else if (model == QLatin1String("poly5")) {
            mLensParams.model = 2;
            mLensParams.distParamA = attribute(r, "k1");
            mLensParams.distParamB = attribute(r, "k2");
        } else {
            known = false;
        }
        if (known)
            mLensParams.manual = false;
        znrawDebug() << "Distortion correction " << mLensParams.distParamA << mLensParams.distParamB
                     << mLensParams.distParamC;
    }

    if (!entry->vignetting.isEmpty()) {
        const QList<ZNRawLensEntry::Record> &v = entry->vignetting;
        int chosen = 0;
        if (focalLength > 0) {
            chosen = nearest(v, allOf(v), "focal", focalLength);
            if (aperture > 0) {
                // Apertures compete only among records of (nearly) that focal length.
                const float focal = attribute(v[chosen], "focal");
                QList<int> near;
                for (int i = 0; i < v.size(); ++i)
                    if (std::abs(attribute(v[i], "focal") - focal) < 2.0f)
                        near.append(i);
                chosen = nearest(v, near, "aperture", aperture);
            }
        }
        const ZNRawLensEntry::Record &r = v[chosen];
        if (r.value(QStringLiteral("model")) == QLatin1String("pa")) {
            mLensParams.manual = false;
            mLensParams.vigK1 = attribute(r, "k1");
            mLensParams.vigK2 = attribute(r, "k2");
            mLensParams.vigK3 = attribute(r, "k3");
            znrawDebug() << "Vignetting " << mLensParams.vigK1 << mLensParams.vigK2 << mLensParams.vigK3;
        }
    }
    return true;
}

bool ZNRawProxyBuilder::setLensData(ZNRAWLENSPARAMS params)
{
    mLensParams = params;
    return true;
}

bool ZNRawProxyBuilder::setEmbeddedLensProfile(bool)
{
    if (mEmbeddedLensCount <= 0)
        return false;
    mLensParams.model = 3;
    mLensParams.manual = false;
    mLensParams.distParamA = float(mEmbeddedLens[0]);
    mLensParams.distParamB = float(mEmbeddedLens[1]);
    mLensParams.distParamC = float(mEmbeddedLens[2]);
    mLensParams.distParamD = float(mEmbeddedLens[3]);
    mLensParams.cameraCrop = mLensParams.lensCrop = 1.0f;
    mParams.mLensDataSet = true;
    return true;
}

float ZNRawProxyBuilder::vignetting(float r) const
{
    const float a = mParams.mVignetteAmount;
    const float s = mParams.mVignetteMidpoint;
    const float k = a > 0 ? 0.75f : 0.2f;
    const float r2 = r * r, r3 = r2 * r;
    return 1.0f / (1.0f + mLensParams.vigK1 * r + mLensParams.vigK2 * r2 + mLensParams.vigK3 * r3) +
           (0.666f * s + 1.332f) * (r + r2 + r3) * a * k;
}

void ZNRawProxyBuilder::setupLensParams()
{
    if (!mParams.mLensDataSet) {
        mLensParams.manual = true;
        mLensParams.model = 1;
    }
    mLensParams.distAddParamA = mParams.mDistortionA;
    mLensParams.distAddParamB = mParams.mDistortionB;
}

bool ZNRawProxyBuilder::prepareInverseDistort(int width, int height)
{
    mInverseDistort = std::make_unique<ZNRawDistort>();
    setupLensParams();
    mInverseDistort->setSize(width, height);
    mInverseDistort->buildGeometricMap(mLensParams, ZNRawDistort::kDefaultTableSize);
    mInverseDistort->buildInverseTable(width, height);
    return true;
}

bool ZNRawProxyBuilder::inverseDistortPts(double *points, int count, int width, int height)
{
    if (!points || count <= 0 || !mInverseDistort)
        return false;
    if (!mParams.mLensDataSet && std::abs(mParams.mDistortionA) <= 0.001f && std::abs(mParams.mDistortionB) <= 0.001f)
        return true;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        mInverseDistort->getCoordInverse(x, y, int(points[2 * i]), int(points[2 * i + 1]), width, height);
        points[2 * i] = x;
        points[2 * i + 1] = y;
    }
    return true;
}
