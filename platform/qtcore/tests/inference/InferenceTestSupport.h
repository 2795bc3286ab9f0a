#pragma once

// Shared by the inference tests: synthetic scenes, seeded noise, PSNR, and
// model folders made from the committed ONNX fixture.

#include "platform/qtcore/services/ZNCoreMLModelStore.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QImage>

#include <cmath>

namespace inference_test {

inline double psnr(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    d = d.mul(d);
    const cv::Scalar s = cv::mean(d);
    double mse = 0.0;
    for (int c = 0; c < a.channels(); ++c)
        mse += s[c];
    mse /= a.channels();
    return 10.0 * std::log10(1.0 / std::max(mse, 1e-20));
}

// Scenes in 0..1, CV_32FC3.
enum class Scene { Edges, Gradient, Texture };

inline cv::Mat scene(Scene kind, int size = 96)
{
    cv::Mat img(size, size, CV_32FC3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            cv::Vec3f &p = img.at<cv::Vec3f>(y, x);
            switch (kind) {
            case Scene::Edges: {
                // Blocks and a disc of different colours.
                const bool disc = (x - size / 2) * (x - size / 2) + (y - size / 2) * (y - size / 2) < size * size / 9;
                const float base = ((x / 24 + y / 24) % 2) ? 0.7f : 0.3f;
                p = disc ? cv::Vec3f(0.85f, 0.35f, 0.2f) : cv::Vec3f(base, base * 0.9f, 1.0f - base);
                break;
            }
            case Scene::Gradient:
                p = cv::Vec3f(0.1f + 0.8f * x / size, 0.1f + 0.8f * y / size, 0.5f + 0.3f * std::sin(x * 0.05f));
                break;
            case Scene::Texture: {
                const float t = 0.5f + 0.2f * std::sin(x * 0.7f) * std::cos(y * 0.5f) + 0.1f * std::sin((x + y) * 0.31f);
                p = cv::Vec3f(t, 0.8f * t + 0.1f, 0.6f - 0.3f * t + 0.2f);
                break;
            }
            }
        }
    return img;
}

// Poisson-Gaussian noise: variance a x + b, seeded, clipped to 0..1.
inline cv::Mat addNoise(const cv::Mat &clean, double a, double b, uint64_t seed = 7)
{
    cv::RNG rng(seed);
    cv::Mat noisy = clean.clone();
    float *p = noisy.ptr<float>();
    const size_t n = noisy.total() * size_t(noisy.channels());
    for (size_t i = 0; i < n; ++i) {
        const double sd = std::sqrt(std::max(0.0, a * p[i] + b));
        p[i] = float(std::clamp(p[i] + rng.gaussian(sd), 0.0, 1.0));
    }
    return noisy;
}

inline cv::Mat loadRGB(const QString &path)
{
    QImage q(path);
    if (q.isNull())
        return cv::Mat();
    q = q.convertToFormat(QImage::Format_RGB888);
    cv::Mat m(q.height(), q.width(), CV_8UC3, q.bits(), size_t(q.bytesPerLine())), f;
    m.convertTo(f, CV_32FC3, 1.0 / 255.0);
    return f;
}

inline QString fixture(const char *name)
{
    return QDir(QStringLiteral(HD_INFERENCE_FIXTURES)).filePath(QString::fromLatin1(name));
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A manifest for the convolution fixture (or another file).
inline QJsonObject convManifest(int id, const QString &file, const QString &sha, int tile = 64, int overlap = 8,
                                int version = 2, const QString &problem = QStringLiteral("denoise"))
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QStringLiteral("Conv %1").arg(id)},
                       {QStringLiteral("problem"), problem},
                       {QStringLiteral("version"), version},
                       {QStringLiteral("kind"), QStringLiteral("onnx")},
                       {QStringLiteral("file"), file},
                       {QStringLiteral("sha256"), sha},
                       {QStringLiteral("input"), QJsonObject{{QStringLiteral("channels"), 3}}},
                       {QStringLiteral("tile"), tile},
                       {QStringLiteral("overlap"), overlap}};
}

inline QString fixtureSha()
{
    return ZNCoreMLModelStore::sha256OfFile(fixture("conv3x3.onnx"));
}

inline ZNCoreMLModelManifest convModel(int tile, int overlap)
{
    ZNCoreMLModelManifest m;
    m.id = 100;
    m.kind = ZNCoreMLModelManifest::kOnnx;
    m.problem = QStringLiteral("denoise");
    m.version = 2;
    m.file = fixture("conv3x3.onnx");
    m.sha256 = fixtureSha();
    m.tile = tile;
    m.overlap = overlap;
    m.valid = true;
    return m;
}

} // namespace inference_test
