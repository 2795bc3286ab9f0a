// The built-in engines: denoise against non-local means on synthetic scenes
// and a real photo, the noise estimate and its stabilising transform,
// deblurring and micro-sharpening.

#include "InferenceTestSupport.h"

#include "platform/qtcore/services/ZNCoreMLEngines.h"

#include <opencv2/photo.hpp>

#include <gtest/gtest.h>

using namespace inference_test;

namespace {

// Best PSNR of OpenCV's non-local means over a small sweep of its strength.
double bestNlm(const cv::Mat &clean, const cv::Mat &noisy, double sigma255)
{
    cv::Mat noisy8;
    noisy.convertTo(noisy8, CV_8UC3, 255.0);
    double best = 0.0;
    for (double k : {0.4, 0.55, 0.7}) {
        cv::Mat out8, out;
        cv::fastNlMeansDenoisingColored(noisy8, out8, float(k * sigma255), float(k * sigma255 * 1.3), 7, 21);
        out8.convertTo(out, CV_32FC3, 1.0 / 255.0);
        best = std::max(best, psnr(clean, out));
    }
    return best;
}

struct NoiseCase {
    const char *name;
    Scene scene;
    double a, b; // variance a x + b
    double minGain; // dB over the noisy input
};

} // namespace

TEST(DenoiseEngine, BeatsNonLocalMeansOnPoissonGaussianNoise)
{
    const NoiseCase cases[] = {
        {"edges low", Scene::Edges, 0.0004, 0.0001, 3.0},
        {"edges mid", Scene::Edges, 0.002, 0.0006, 6.0},
        {"edges high", Scene::Edges, 0.006, 0.002, 8.0},
        {"gradient low", Scene::Gradient, 0.0004, 0.0001, 5.0},
        {"gradient mid", Scene::Gradient, 0.002, 0.0006, 8.0},
        {"gradient high", Scene::Gradient, 0.006, 0.002, 10.0},
        {"texture low", Scene::Texture, 0.0004, 0.0001, 2.0},
        {"texture mid", Scene::Texture, 0.002, 0.0006, 4.0},
        {"texture high", Scene::Texture, 0.006, 0.002, 5.0},
    };
    for (const NoiseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat clean = scene(c.scene);
        const cv::Mat noisy = addNoise(clean, c.a, c.b);
        cv::Mat out;
        ASSERT_EQ(ZNCoreMLEngines::denoise(noisy, out, ZNCoreMLDenoiseParams()), 0);
        ASSERT_EQ(out.size(), clean.size());
        const double before = psnr(clean, noisy), after = psnr(clean, out);
        EXPECT_GT(after - before, c.minGain) << before << " -> " << after;
        const double sigma255 = 255.0 * std::sqrt(c.a * 0.5 + c.b);
        EXPECT_GT(after, bestNlm(clean, noisy, sigma255)) << "ours " << after;
    }
}

TEST(DenoiseEngine, LeavesACleanImageAlmostUnchanged)
{
    for (Scene s : {Scene::Edges, Scene::Gradient, Scene::Texture}) {
        // Noise-free apart from 8-bit quantisation.
        cv::Mat clean8, clean;
        scene(s).convertTo(clean8, CV_8UC3, 255.0);
        clean8.convertTo(clean, CV_32FC3, 1.0 / 255.0);
        cv::Mat out;
        ASSERT_EQ(ZNCoreMLEngines::denoise(clean, out, ZNCoreMLDenoiseParams()), 0);
        // 45 dB is a deviation of under 1.5 levels of 255 on average.
        EXPECT_GT(psnr(clean, out), 45.0) << int(s);
    }
}

TEST(DenoiseEngine, StrengthFollowsTheStyleAndAGivenProfile)
{
    const cv::Mat clean = scene(Scene::Texture);
    const cv::Mat noisy = addNoise(clean, 0.0, 0.0015);
    auto residual = [&](double style, double b) {
        ZNCoreMLDenoiseParams p;
        p.style = style;
        if (b > 0) {
            p.profile.valid = true;
            for (auto &ch : p.profile.channels)
                ch.b = b;
        }
        cv::Mat out;
        EXPECT_EQ(ZNCoreMLEngines::denoise(noisy, out, p), 0);
        return cv::norm(out, noisy, cv::NORM_L2);
    };
    // Higher styles and a stronger stated noise level remove more.
    EXPECT_LT(residual(0.0, 0), residual(1.0, 0));
    EXPECT_LT(residual(1.0, 0), residual(2.0, 0));
    EXPECT_LT(residual(1.0, 0.0005), residual(1.0, 0.004));
}

TEST(DenoiseEngine, BeatsNonLocalMeansOnARealPhoto)
{
    const cv::Mat photo = loadRGB(QStringLiteral(HD_TESTDATA_DIR "/photos/kodak_kodim23_parrots.png"));
    if (photo.empty())
        GTEST_SKIP() << "test photo missing";
    const cv::Mat clean = photo(cv::Rect(200, 100, 256, 256)).clone();
    const double sigma = 25.0 / 255.0;
    const cv::Mat noisy = addNoise(clean, 0.0, sigma * sigma, 25);
    cv::Mat out;
    ASSERT_EQ(ZNCoreMLEngines::denoise(noisy, out, ZNCoreMLDenoiseParams()), 0);
    const double ours = psnr(clean, out), nlm = bestNlm(clean, noisy, 25.0);
    EXPECT_GT(ours, nlm + 1.5) << "ours " << ours << " NLM " << nlm;
}

TEST(DenoiseEngine, RejectsEmptyAndUnsupportedImagesAndHonoursCancel)
{
    cv::Mat out;
    EXPECT_EQ(ZNCoreMLEngines::denoise(cv::Mat(), out, ZNCoreMLDenoiseParams()), 1005);
    EXPECT_EQ(ZNCoreMLEngines::denoise(cv::Mat(4, 4, CV_32FC3, cv::Scalar::all(0.5)), out, ZNCoreMLDenoiseParams()),
              1005);
    EXPECT_EQ(ZNCoreMLEngines::denoise(cv::Mat(32, 32, CV_8UC3), out, ZNCoreMLDenoiseParams()), 1005);
    ZNCoreMLDenoiseParams p;
    p.cancelled = [] { return true; };
    EXPECT_EQ(ZNCoreMLEngines::denoise(scene(Scene::Edges), out, p), 1007);
}

TEST(NoiseEstimate, RecoversThePoissonGaussianLevels)
{
    // A smooth scene spanning the range, so that every intensity bin fills.
    const cv::Mat clean = scene(Scene::Gradient, 256);
    const struct {
        double a, b;
    } levels[] = {{0.0, 0.0004}, {0.004, 0.0001}, {0.01, 0.0004}};
    for (const auto &l : levels) {
        const ZNCoreMLNoiseProfile p = ZNCoreMLEngines::estimateNoise(addNoise(clean, l.a, l.b, 11));
        ASSERT_TRUE(p.valid);
        for (double x : {0.3, 0.6}) {
            const double truth = std::sqrt(l.a * x + l.b);
            EXPECT_NEAR(p.channels[0].sigmaAt(x), truth, 0.15 * truth) << l.a << " " << l.b << " at " << x;
        }
    }
}

TEST(NoiseEstimate, StabilisedNoiseHasUnitVarianceAndTheInverseIsUnbiased)
{
    const ZNCoreMLNoiseLevel level{0.01, 0.0002};
    for (double x : {0.05, 0.2, 0.6}) {
        const cv::Mat flat(200, 200, CV_32FC1, cv::Scalar(x));
        cv::Mat noisy = addNoise(flat, level.a, level.b, 3);
        // Unclipped noise for this check: far enough from 0 and 1.
        cv::Mat stable;
        ZNCoreMLEngines::stabilize(noisy, stable, level);
        cv::Scalar mean, sd;
        cv::meanStdDev(stable, mean, sd);
        EXPECT_NEAR(sd[0], 1.0, 0.08) << x;
        // Inverting the expected stabilised value gives the true mean back.
        cv::Mat expected(1, 1, CV_32FC1, cv::Scalar(mean[0])), back;
        ZNCoreMLEngines::unstabilize(expected, back, level);
        EXPECT_NEAR(back.at<float>(0, 0), x, 0.02 * x + 0.002) << x;
    }
}

TEST(DeblurEngine, RestoresAGaussianBlurWithBoundedOvershoot)
{
    // The engine works on luma, so the scenes are grey (their colour moves
    // with the luma), plus a real photo.
    std::vector<std::pair<const char *, cv::Mat>> images;
    for (Scene s : {Scene::Edges, Scene::Texture}) {
        cv::Mat grey, rgb;
        cv::cvtColor(scene(s, 128), grey, cv::COLOR_RGB2GRAY);
        cv::cvtColor(grey, rgb, cv::COLOR_GRAY2RGB);
        images.emplace_back(s == Scene::Edges ? "edges" : "texture", rgb);
    }
    const cv::Mat photo = loadRGB(QStringLiteral(HD_TESTDATA_DIR "/photos/kodak_kodim23_parrots.png"));
    if (!photo.empty())
        images.emplace_back("photo", photo(cv::Rect(200, 100, 192, 192)).clone());
    for (const auto &[name, sharp] : images) {
        SCOPED_TRACE(name);
        cv::Mat blurred;
        cv::GaussianBlur(sharp, blurred, cv::Size(0, 0), 1.2, 1.2, cv::BORDER_REFLECT);
        if (std::string(name) == "edges")
            EXPECT_NEAR(ZNCoreMLEngines::estimateBlurSigma(blurred), 1.2, 0.3);
        cv::Mat out;
        ASSERT_EQ(ZNCoreMLEngines::deblur(blurred, out, 0.0, 10), 0);
        EXPECT_GT(psnr(sharp, out) - psnr(sharp, blurred), 1.5);
        double lo, hi, outLo, outHi;
        cv::minMaxLoc(blurred.reshape(1), &lo, &hi);
        cv::minMaxLoc(out.reshape(1), &outLo, &outHi);
        EXPECT_GE(outLo, lo - 0.02 - 1e-5);
        EXPECT_LE(outHi, hi + 0.02 + 1e-5);
    }
    cv::Mat out;
    EXPECT_EQ(ZNCoreMLEngines::deblur(cv::Mat(), out), 1005);
}

TEST(MicroSharpen, ZeroIsTheIdentityAndNoiseBelowTheThresholdStays)
{
    const cv::Mat img = addNoise(scene(Scene::Edges), 0.0, 0.0001);
    cv::Mat out;
    ASSERT_EQ(ZNCoreMLEngines::microSharpen(img, out, 0.0), 0);
    EXPECT_EQ(cv::norm(out, img, cv::NORM_INF), 0.0);

    // Flat grain under the threshold is left alone; edges gain contrast
    // without leaving the local range.
    const cv::Mat flatNoisy = addNoise(cv::Mat(64, 64, CV_32FC3, cv::Scalar::all(0.5)), 0.0, 0.0001);
    ASSERT_EQ(ZNCoreMLEngines::microSharpen(flatNoisy, out, 1.0, 0.02), 0);
    EXPECT_LT(cv::norm(out, flatNoisy, cv::NORM_INF), 0.01);

    const cv::Mat edges = scene(Scene::Edges);
    cv::Mat soft;
    cv::GaussianBlur(edges, soft, cv::Size(0, 0), 1.0);
    ASSERT_EQ(ZNCoreMLEngines::microSharpen(soft, out, 1.0, 0.0), 0);
    EXPECT_GT(psnr(edges, out), psnr(edges, soft));
    double lo, hi, outLo, outHi;
    cv::minMaxLoc(soft.reshape(1), &lo, &hi);
    cv::minMaxLoc(out.reshape(1), &outLo, &outHi);
    EXPECT_GE(outLo, lo - 1e-4);
    EXPECT_LE(outHi, hi + 1e-4);
}
