#pragma once

// The built-in image engines of the inference service: they need no model
// weights and are the defaults of their problems.
//
// - Denoise: collaborative filtering of similar 8x8 blocks (grouping by
//   block matching, a 3-D transform, hard thresholding, then a Wiener pass
//   against that first estimate) on a variance-stabilised image in an
//   orthonormal opponent colour space: the colour planes share the luma's
//   groups at full resolution and keep their own sharp edges. The noise
//   level function comes from the caller (the photo's noise profile) or
//   from the image itself. Large images go through in overlapping tiles.
// - Deblur: damped Richardson-Lucy on luma with a Gaussian PSF whose width
//   is estimated from the edges; overshoot is held to the local range.
// - Micro-sharpening: a small unsharp mask on luma whose threshold follows
//   the residual noise.
//
// Images are CV_32FC3 (RGB) or CV_32FC1, 0 to 1 being the displayable range.
// Result codes: 0; 1005 an empty or unsupported image; 1007 cancelled.

#include <opencv2/core.hpp>

#include <array>
#include <functional>
#include <vector>

// Noise variance as a function of the noise-free value x (0..1):
// var(x) = a x + b, the Poisson-Gaussian model of a photo sensor.
struct ZNCoreMLNoiseLevel {
    double a = 0.0;
    double b = 0.0;
    double sigmaAt(double x) const;
};

// One noise level per colour channel (one used for a grey image).
struct ZNCoreMLNoiseProfile {
    std::array<ZNCoreMLNoiseLevel, 3> channels;
    bool valid = false;
};

struct ZNCoreMLDenoiseParams {
    // 0 low, 1 medium, 2 high strength; values in between interpolate.
    double style = 1.0;
    // The photo's own profile; invalid: estimated from the image.
    ZNCoreMLNoiseProfile profile;
    // Worker threads (0: OpenCV's current thread count).
    int threads = 0;
    // Polled between tiles; true stops the run with 1007.
    std::function<bool()> cancelled;
    // The colour planes share the luma's groups in both passes. By default
    // they keep the first (hard-thresholding) estimate and only the luma gets
    // the second (Wiener) pass; true runs it on colour too: about a third of
    // a dB more on colourful photos for about 1.6 times the work.
    bool chromaWiener = false;
};

class ZNCoreMLEngines {
public:
    // Noise level function per channel from the finest diagonal wavelet
    // band, binned by intensity (robust median per bin, then a weighted
    // linear fit of variance against intensity).
    static ZNCoreMLNoiseProfile estimateNoise(const cv::Mat &image);

    static int denoise(const cv::Mat &image, cv::Mat &out, const ZNCoreMLDenoiseParams &params);

    // sigma 0: estimated from the edges (then clamped to 0.5..2.5 px).
    // iterations: damped Richardson-Lucy steps.
    static int deblur(const cv::Mat &image, cv::Mat &out, double sigma = 0.0, int iterations = 8,
                      const std::function<bool()> &cancelled = {});
    static double estimateBlurSigma(const cv::Mat &image);

    // amount 0..1 (0: out is a copy of image); noiseSigma the residual noise
    // (0..1 scale) below which local contrast is left alone.
    static int microSharpen(const cv::Mat &image, cv::Mat &out, double amount, double noiseSigma = 0.0);

    // Variance stabilisation for var(x) = a x + b (generalised Anscombe,
    // an affine map when the signal-dependent part is negligible) with the
    // closed-form approximation of its exact unbiased inverse. Output has
    // unit noise variance.
    static void stabilize(const cv::Mat &plane, cv::Mat &out, const ZNCoreMLNoiseLevel &level);
    static void unstabilize(const cv::Mat &plane, cv::Mat &out, const ZNCoreMLNoiseLevel &level);

    // Collaborative filtering of a three-plane (or one-plane) image whose
    // noise is white with standard deviation sigma in every plane. Plane 0
    // guides the grouping; the second pass runs on the first wienerPlanes
    // planes (-1: all), the others keep the first pass's estimate.
    static int filterBlocks(const cv::Mat &planes, cv::Mat &out, float sigma, int threads,
                            const std::function<bool()> &cancelled, int wienerPlanes = -1);

private:
    static int denoiseRegion(const cv::Mat &image, cv::Mat &out, const ZNCoreMLDenoiseParams &params,
                             const ZNCoreMLNoiseProfile &profile);
};
