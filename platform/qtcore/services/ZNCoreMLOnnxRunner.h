#pragma once

// Runs an image-to-image ONNX network on the CPU through OpenCV's dnn module,
// tile by tile: the image is reflect-padded by the overlap, cut into tiles
// that overlap by it, and the tiles' outputs are blended with a raised-cosine
// weight, so seams do not show and memory stays bounded.

#include "platform/qtcore/services/ZNCoreMLModelStore.h"

#include <opencv2/core.hpp>

#include <functional>
#include <memory>

#include <opencv2/dnn/version.hpp>

namespace cv {
namespace dnn {
CV__DNN_INLINE_NS_BEGIN
class Net;
CV__DNN_INLINE_NS_END
} // namespace dnn
} // namespace cv

class ZNCoreMLOnnxRunner {
public:
    // Loads the file after checking its sha256 against the manifest's
    // (the bytes that are parsed are the ones that were hashed): 0, 1059
    // missing file, 1002 mismatch or a file the parser rejects.
    static int load(const ZNCoreMLModelManifest &manifest, std::shared_ptr<cv::dnn::Net> &outNet);

    // A 64x64 test input through the network: 0 when the output has the
    // input's size and finite values.
    static int smokeTest(cv::dnn::Net &net, int channels);

    // image: CV_32FC1 or CV_32FC3. tileCallback (may be empty) sees each
    // tile's input and output with its index among count tiles; returning
    // false cancels (1007).
    typedef std::function<bool(int index, int count, const cv::Mat &tileIn, const cv::Mat &tileOut)> TileCallback;
    static int run(cv::dnn::Net &net, const ZNCoreMLModelManifest &manifest, const cv::Mat &image, cv::Mat &out,
                   const TileCallback &tileCallback = {});
};
