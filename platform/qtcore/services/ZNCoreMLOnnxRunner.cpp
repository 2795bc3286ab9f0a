#include "platform/qtcore/services/ZNCoreMLOnnxRunner.h"

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <cmath>
#include <vector>

namespace {

// Weight of one tile: at every side a guard band of a quarter of the overlap
// gets nothing (there the network saw its own zero padding), then a
// raised-cosine ramp over the rest of the overlap (complementary, so two
// overlapping ramps sum to one), flat inside.
cv::Mat tileWeight(int width, int height, int overlap)
{
    const int guard = overlap / 4;
    const int span = std::max(1, overlap - 2 * guard);
    auto ramp = [overlap, guard, span](int n) {
        std::vector<float> w(size_t(n), 1.0f);
        for (int i = 0; i < overlap && i < n; ++i) {
            const float r = i < guard ? 0.0f
                            : i >= overlap - guard ? 1.0f
                                                   : float(0.5 - 0.5 * std::cos(M_PI * (i - guard + 0.5) / span));
            w[size_t(i)] = std::min(w[size_t(i)], r);
            w[size_t(n - 1 - i)] = std::min(w[size_t(n - 1 - i)], r);
        }
        return w;
    };
    const std::vector<float> wx = ramp(width), wy = ramp(height);
    cv::Mat weight(height, width, CV_32F);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            weight.at<float>(y, x) = wx[size_t(x)] * wy[size_t(y)];
    return weight;
}

// Tile origins along one axis of length n: every stride, and the last tile
// flush with the end.
std::vector<int> origins(int n, int tile, int stride)
{
    std::vector<int> o;
    if (n <= tile)
        return {0};
    for (int p = 0; p + tile < n; p += stride)
        o.push_back(p);
    o.push_back(n - tile);
    return o;
}

} // namespace

int ZNCoreMLOnnxRunner::load(const ZNCoreMLModelManifest &manifest, std::shared_ptr<cv::dnn::Net> &outNet)
{
    QFile f(manifest.file);
    if (!f.open(QIODevice::ReadOnly))
        return 1059;
    const QByteArray bytes = f.readAll();
    if (QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) != manifest.sha256)
        return 1002;
    try {
        auto net = std::make_shared<cv::dnn::Net>(cv::dnn::readNetFromONNX(bytes.constData(), size_t(bytes.size())));
        if (net->empty())
            return 1002;
        net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        outNet = std::move(net);
        return 0;
    } catch (const cv::Exception &) {
        return 1002;
    }
}

int ZNCoreMLOnnxRunner::smokeTest(cv::dnn::Net &net, int channels)
{
    try {
        const int dims[4] = {1, channels, 64, 64};
        cv::Mat blob(4, dims, CV_32F);
        float *p = blob.ptr<float>();
        for (int i = 0; i < channels * 64 * 64; ++i)
            p[i] = float((i * 37) % 101) / 100.0f;
        net.setInput(blob);
        const cv::Mat out = net.forward();
        if (out.dims != 4 || out.size[0] != 1 || out.size[2] != 64 || out.size[3] != 64)
            return 1002;
        return cv::checkRange(out) ? 0 : 1002;
    } catch (const cv::Exception &) {
        return 1002;
    }
}

int ZNCoreMLOnnxRunner::run(cv::dnn::Net &net, const ZNCoreMLModelManifest &manifest, const cv::Mat &image,
                            cv::Mat &out, const TileCallback &tileCallback)
{
    if (image.empty() || image.depth() != CV_32F || (image.channels() != 1 && image.channels() != 3))
        return 1005;
    // The network sees its own channel count: grey is repeated for a colour
    // network, a grey network runs on each colour plane.
    std::vector<cv::Mat> inputs;
    if (manifest.inputChannels == 3) {
        cv::Mat rgb = image;
        if (image.channels() == 1)
            cv::merge(std::vector<cv::Mat>{image, image, image}, rgb);
        inputs.push_back(rgb);
    } else {
        cv::split(image, inputs);
    }

    const int overlap = manifest.overlap;
    const int stride = std::max(1, manifest.tile - overlap);
    const cv::Size paddedSize(image.cols + 2 * overlap, image.rows + 2 * overlap);
    const int tw = std::min(manifest.tile, paddedSize.width), th = std::min(manifest.tile, paddedSize.height);
    const std::vector<int> xs = origins(paddedSize.width, tw, stride), ys = origins(paddedSize.height, th, stride);
    const int tileCount = int(inputs.size() * xs.size() * ys.size());
    std::vector<cv::Mat> results;
    int tileIndex = 0;
    for (const cv::Mat &plane : inputs) {
        cv::Mat padded;
        cv::copyMakeBorder(plane, padded, overlap, overlap, overlap, overlap, cv::BORDER_REFLECT_101);
        padded = padded * manifest.inputScale + manifest.inputOffset;
        cv::Mat acc = cv::Mat::zeros(padded.size(), CV_MAKETYPE(CV_32F, plane.channels()));
        cv::Mat wsum = cv::Mat::zeros(padded.size(), CV_32F);
        const cv::Mat weight = tileWeight(tw, th, overlap);
        for (int y0 : ys) {
            for (int x0 : xs) {
                const cv::Rect r(x0, y0, tw, th);
                const cv::Mat tileIn = padded(r);
                cv::Mat tileOut;
                try {
                    // Planar network input from interleaved pixels.
                    net.setInput(cv::dnn::blobFromImage(tileIn));
                    const cv::Mat blob = net.forward();
                    if (blob.dims != 4 || blob.size[2] != th || blob.size[3] != tw || blob.size[1] != plane.channels())
                        return 1002;
                    std::vector<cv::Mat> chans;
                    for (int c = 0; c < blob.size[1]; ++c)
                        chans.emplace_back(th, tw, CV_32F, const_cast<float *>(blob.ptr<float>(0, c)));
                    cv::merge(chans, tileOut);
                } catch (const cv::Exception &) {
                    return 1002;
                }
                if (tileCallback && !tileCallback(tileIndex, tileCount, tileIn, tileOut))
                    return 1007;
                ++tileIndex;
                cv::Mat weighted;
                if (tileOut.channels() == 1)
                    weighted = tileOut.mul(weight);
                else {
                    cv::Mat w3;
                    cv::merge(std::vector<cv::Mat>{weight, weight, weight}, w3);
                    weighted = tileOut.mul(w3);
                }
                acc(r) += weighted;
                wsum(r) += weight;
            }
        }
        const cv::Rect inner(overlap, overlap, plane.cols, plane.rows);
        cv::Mat w = wsum(inner), a = acc(inner), result;
        if (a.channels() == 1)
            cv::divide(a, w, result);
        else {
            cv::Mat w3;
            cv::merge(std::vector<cv::Mat>{w, w, w}, w3);
            cv::divide(a, w3, result);
        }
        result = (result - manifest.inputOffset) / manifest.inputScale;
        results.push_back(result);
    }
    if (results.size() == 1)
        out = results[0];
    else
        cv::merge(results, out);
    return 0;
}
