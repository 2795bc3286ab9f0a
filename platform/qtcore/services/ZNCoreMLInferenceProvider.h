#pragma once

// What an inference job runs on: the provider hands the service its input
// image and takes the output. Images are OpenCV float matrices (CV_32FC1 or
// CV_32FC3, RGB, 0 to 1 the displayable range).

#include <opencv2/core.hpp>

class ZNCoreMLInferenceProvider {
public:
    virtual ~ZNCoreMLInferenceProvider() = default;
    // 0, or an error code (1005 for an empty image).
    virtual int inputImage(cv::Mat &out) const = 0;
    virtual void setOutputImage(const cv::Mat &image) = 0;
};

// The plain provider: an image in, an image out.
class ZNCoreMLImageProvider : public ZNCoreMLInferenceProvider {
public:
    ZNCoreMLImageProvider() = default;
    explicit ZNCoreMLImageProvider(const cv::Mat &input) : mInput(input) {}
    int inputImage(cv::Mat &out) const override
    {
        if (mInput.empty())
            return 1005;
        out = mInput;
        return 0;
    }
    void setOutputImage(const cv::Mat &image) override { mOutput = image; }
    const cv::Mat &output() const { return mOutput; }

private:
    cv::Mat mInput;
    cv::Mat mOutput;
};
