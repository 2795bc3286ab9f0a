// The filter base: parameters, inputs, default geometry (the first input's
// extent, grown by the halo), the identity pixel work, and the registry of
// renderers by class id.

#include "platform/qtcore/services/render/ZNCoreFilter.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/render/ZNCoreFilterRenderers.h"
#include "platform/qtcore/services/render/ZNCoreFilterTile.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/render/ZNCoreRenderHash.h"
#include "platform/qtcore/services/stack/ZNCoreFilterMgr.h"

#include <cmath>
#include <mutex>

const char *const kZNCoreFilterBlend = "ZNCoreFilterBlend";
const char *const kZNCoreFilterOrientation = "ZNCoreFilterOrientation";
const char *const kZNCoreFilterScale = "ZNCoreFilterScale";

namespace {

struct Registry {
    std::mutex mutex;
    std::map<QString, ZNCoreFilter::Factory> factories;
};

Registry &registry()
{
    static Registry r;
    return r;
}

ZNCoreFilter::Factory factoryFor(const QString &classID)
{
    ZNCoreFilterRenderers::registerAll();
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.factories.find(classID);
    return it == r.factories.end() ? ZNCoreFilter::Factory() : it->second;
}

} // namespace

// --- ZNCoreFilterTile ------------------------------------------------------

cv::Mat ZNCoreFilterTile::inputCovering(int index, const ZNRect &want) const
{
    using namespace ZNCoreRender;
    const ZNRect have = index >= 0 && size_t(index) < inputRects.size() ? inputRects[size_t(index)] : ZNRect{};
    if (!isEmpty(have) && contains(have, want))
        return inputs[size_t(index)](local(want, have));
    cv::Mat padded(want.height, want.width, CV_32FC4, cv::Scalar::all(0));
    const ZNRect common = intersect(have, want);
    if (!isEmpty(common))
        inputs[size_t(index)](local(common, have)).copyTo(padded(local(common, want)));
    return padded;
}

cv::Mat ZNCoreFilterTile::maskCovering(int index, const ZNRect &want) const
{
    using namespace ZNCoreRender;
    cv::Mat mask(want.height, want.width, CV_32FC1, cv::Scalar::all(1));
    const ZNRect have = index >= 0 && size_t(index) < inputRects.size() ? inputRects[size_t(index)] : ZNRect{};
    const ZNRect common = intersect(have, want);
    if (!isEmpty(common)) {
        const cv::Mat in = inputs[size_t(index)](local(common, have));
        cv::Mat out = mask(local(common, want));
        for (int y = 0; y < in.rows; ++y) {
            const float *i = in.ptr<float>(y);
            float *o = out.ptr<float>(y);
            for (int x = 0; x < in.cols; ++x)
                o[x] = i[x * 4];
        }
    }
    return mask;
}

cv::Mat &ZNCoreFilterTile::outputMat()
{
    if (output.rows != rect.height || output.cols != rect.width || output.type() != CV_32FC4)
        output.create(rect.height, rect.width, CV_32FC4);
    return output;
}

ZNRect ZNCoreRender::boundingRect(double x0, double y0, double x1, double y1, int halo)
{
    // Clamp far-off values so that a degenerate transform cannot overflow
    // the integer rect.
    auto clampd = [](double v) { return std::clamp(v, -1.0e9, 1.0e9); };
    const double left = std::floor(clampd(std::min(x0, x1))) - halo;
    const double top = std::floor(clampd(std::min(y0, y1))) - halo;
    const double right = std::ceil(clampd(std::max(x0, x1))) + halo;
    const double bottom = std::ceil(clampd(std::max(y0, y1))) + halo;
    return ZNRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

// --- Registry --------------------------------------------------------------

int ZNCoreFilter::createWithClassID(const QString &classID, ZNCoreFilter **outFilter)
{
    if (!outFilter)
        return 1026;
    *outFilter = nullptr;
    const auto info = ZNCoreFilterMgr::infoWithClassID(classID);
    ZNCoreFilter *filter = nullptr;
    if (const Factory factory = factoryFor(classID))
        filter = factory(classID);
    if (!filter) {
        if (!info)
            return 1016;
        filter = new ZNCoreFilter(classID);
    }
    // A described class starts from its parameters' defaults, so a filter
    // made without values renders as the stack item would.
    if (info) {
        for (const ZNCoreFilterParam &param : info->params()) {
            if (param.defaultValue && !filter->mValues.count(param.name))
                filter->mValues[param.name] = ZNCFToVariant(param.defaultValue.get());
        }
    }
    *outFilter = filter;
    return 0;
}

void ZNCoreFilter::registerRenderer(const QString &classID, Factory factory)
{
    ZNCoreFilterRenderers::registerAll();
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (factory)
        r.factories[classID] = std::move(factory);
    else
        r.factories.erase(classID);
}

bool ZNCoreFilter::hasRenderer(const QString &classID) { return bool(factoryFor(classID)); }

void ZNCoreFilterRenderers::registerBuiltIn(const QString &classID, ZNCoreFilter::Factory factory)
{
    // Only where nobody registered the class yet: an explicit registration
    // made before the built-ins were first needed must win.
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.factories.emplace(classID, std::move(factory));
}

// --- The filter --------------------------------------------------------------

ZNCoreFilter::ZNCoreFilter(const QString &classID) : mClassID(classID) {}

ZNCoreFilter::~ZNCoreFilter()
{
    for (ZNCoreImage *input : mInputs) {
        if (input)
            input->Release();
    }
}

void ZNCoreFilter::copyStateFrom(const ZNCoreFilter &other)
{
    mValues = other.mValues;
    for (ZNCoreImage *input : mInputs) {
        if (input)
            input->Release();
    }
    mInputs = other.mInputs;
    for (ZNCoreImage *input : mInputs) {
        if (input)
            input->AddRef();
    }
}

void ZNCoreFilter::setValues(CFDictionaryRef values)
{
    if (!values || CFGetTypeID(values) != CFDictionaryGetTypeID())
        return;
    const QVariantMap map = ZNCFToVariant(values).toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        mValues[it.key()] = it.value();
}

void ZNCoreFilter::setValue(const QString &key, const QVariant &value)
{
    if (value.isValid())
        mValues[key] = value;
    else
        mValues.erase(key);
}

QVariant ZNCoreFilter::value(const QString &key) const
{
    auto it = mValues.find(key);
    return it == mValues.end() ? QVariant() : it->second;
}

double ZNCoreFilter::paramFloat(const QString &key, double defaultValue) const
{
    bool ok = false;
    const double v = value(key).toDouble(&ok);
    return ok && std::isfinite(v) ? v : defaultValue;
}

int ZNCoreFilter::paramInt(const QString &key, int defaultValue) const
{
    bool ok = false;
    const double v = value(key).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return defaultValue;
    return int(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

bool ZNCoreFilter::paramBool(const QString &key, bool defaultValue) const
{
    const QVariant v = value(key);
    return v.isValid() ? v.toBool() : defaultValue;
}

QString ZNCoreFilter::paramString(const QString &key) const { return value(key).toString(); }

int ZNCoreFilter::setInputImage(int index, ZNCoreImage *image)
{
    if (index < 0 || index >= numInputs())
        return 1006;
    if (mInputs.size() < size_t(numInputs()))
        mInputs.resize(size_t(numInputs()), nullptr);
    ZNReplaceReference(mInputs[size_t(index)], image);
    return 0;
}

ZNCoreImage *ZNCoreFilter::inputImage(int index) const
{
    return index >= 0 && size_t(index) < mInputs.size() ? mInputs[size_t(index)] : nullptr;
}

ZNRect ZNCoreFilter::outputExtent() const
{
    const ZNCoreImage *input = inputImage(0);
    return input ? input->extent() : ZNRect{};
}

ZNRect ZNCoreFilter::inputRect(int, const ZNRect &outputRect) const
{
    return ZNCoreRender::grow(outputRect, halo());
}

bool ZNCoreFilter::isIdentity() const { return true; }

int ZNCoreFilter::processTile(ZNCoreFilterTile &tile) const
{
    tile.inputCovering(0, tile.rect).copyTo(tile.outputMat());
    return 0;
}

ZNCoreFilter *ZNCoreFilter::copy() const
{
    auto *filter = new ZNCoreFilter(mClassID);
    filter->copyStateFrom(*this);
    return filter;
}

quint64 ZNCoreFilter::paramsHash() const
{
    ZNCoreRender::Hasher h;
    h.addString(mClassID);
    for (const auto &[key, value] : mValues) {
        h.addString(key);
        h.addVariant(value);
    }
    return h.value();
}
