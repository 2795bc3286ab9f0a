#include "platform/qtcore/services/render/ZNCoreFilterDenoiseAI.h"

#include "platform/core/ZNImage.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/render/ZNCoreFilterTile.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

ZNCoreFilterDenoiseAI::ZNCoreFilterDenoiseAI() : ZNCoreFilter(QString::fromLatin1(PCModel::kItemDenoiseAI)) {}

ZNCoreFilterDenoiseAI::~ZNCoreFilterDenoiseAI()
{
    if (mOriginal)
        ZNImageRelease(mOriginal);
}

void ZNCoreFilterDenoiseAI::setSource(ZNImageRef original, ZNCoreDenoiseAI::CandidateRef candidate, double scale)
{
    if (original)
        ZNImageRetain(original);
    if (mOriginal)
        ZNImageRelease(mOriginal);
    mOriginal = original;
    mCandidate = std::move(candidate);
    mScale = scale > 0 ? scale : 1.0;
    setValue(QStringLiteral("CandidateSerial"), mCandidate ? qulonglong(mCandidate->serial()) : 0ULL);
    setValue(QStringLiteral("Scale"), mScale);
}

void ZNCoreFilterDenoiseAI::setAmounts(const ZNCoreDenoiseAI::Amounts &amounts, double noiseSigma)
{
    mAmounts = amounts;
    mNoiseSigma = noiseSigma;
    setValue(QString::fromLatin1("LumaAmount"), double(amounts.luma));
    setValue(QString::fromLatin1("ChromaAmount"), double(amounts.chroma));
    setValue(QString::fromLatin1("DeblurAmount"), double(amounts.deblur));
    setValue(QString::fromLatin1("SharpenAmount"), double(amounts.sharpen));
    setValue(QStringLiteral("NoiseSigma"), noiseSigma);
}

bool ZNCoreFilterDenoiseAI::isIdentity() const
{
    return !mOriginal || !mCandidate || mCandidate->presentCount() == 0
           || (mAmounts.luma == 0 && mAmounts.chroma == 0 && mAmounts.deblur == 0 && mAmounts.sharpen == 0);
}

ZNRect ZNCoreFilterDenoiseAI::inputRect(int, const ZNRect &outputRect) const
{
    return outputRect;
}

int ZNCoreFilterDenoiseAI::processTile(ZNCoreFilterTile &tile) const
{
    cv::Mat &out = tile.outputMat();
    tile.inputCovering(0, tile.rect).copyTo(out);
    if (isIdentity())
        return 0;
    // The tile at 100 %: the same pixels at scale 1, the block a level's
    // pixels average otherwise.
    const ZNRect r = tile.rect;
    ZNRect base = r;
    if (mScale != 1.0) {
        const int x0 = int(std::floor(r.x / mScale)), y0 = int(std::floor(r.y / mScale));
        const int x1 = int(std::ceil((double(r.x) + r.width) / mScale));
        const int y1 = int(std::ceil((double(r.y) + r.height) / mScale));
        base = ZNRect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    }
    cv::Mat delta = ZNCoreDenoiseAI::blendDelta(mOriginal, *mCandidate, base, mAmounts, mNoiseSigma);
    if (delta.empty())
        return 0;
    if (mScale != 1.0) {
        cv::Mat reduced;
        cv::resize(delta, reduced, cv::Size(r.width, r.height), 0, 0, mScale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
        delta = reduced;
    }
    // Premultiplied output: the change scales with the pixel's alpha.
    for (int y = 0; y < r.height; ++y) {
        float *o = out.ptr<float>(y);
        const float *d = delta.ptr<float>(y);
        for (int x = 0; x < r.width; ++x, o += 4, d += 3) {
            const float a = o[3];
            o[0] += d[0] * a;
            o[1] += d[1] * a;
            o[2] += d[2] * a;
        }
    }
    return 0;
}

ZNCoreFilter *ZNCoreFilterDenoiseAI::copy() const
{
    auto *filter = new ZNCoreFilterDenoiseAI;
    filter->copyStateFrom(*this);
    filter->setSource(mOriginal, mCandidate, mScale);
    filter->mAmounts = mAmounts;
    filter->mNoiseSigma = mNoiseSigma;
    return filter;
}
