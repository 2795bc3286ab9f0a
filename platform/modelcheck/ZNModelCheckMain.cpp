// The model checker: loads one ONNX file and runs a small test input through
// it, in a process of its own, so that a file which makes the parser or the
// runtime crash or hang takes only this process down. The inference service
// starts it for every installed model and trusts a model only after a clean
// exit.
//
// Usage: hushdesk-model-check <file> <sha256> <channels>
// Exit 0 with {"milliseconds": t} on standard output; 2 bad arguments;
// 3 the file cannot be read, does not match its sha256 or does not parse;
// 4 the network does not run the test input.

#include "platform/qtcore/services/ZNCoreMLOnnxRunner.h"

#include <opencv2/dnn.hpp>

#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <file> <sha256> <channels>\n", argv[0]);
        return 2;
    }
    ZNCoreMLModelManifest manifest;
    manifest.file = QString::fromLocal8Bit(argv[1]);
    manifest.sha256 = QString::fromLatin1(argv[2]).toLower();
    manifest.inputChannels = std::atoi(argv[3]);
    if (manifest.inputChannels != 1 && manifest.inputChannels != 3) {
        std::fprintf(stderr, "channels must be 1 or 3\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<cv::dnn::Net> net;
    if (ZNCoreMLOnnxRunner::load(manifest, net) != 0) {
        std::fprintf(stderr, "the file cannot be read, does not match its sha256 or does not parse\n");
        return 3;
    }
    if (ZNCoreMLOnnxRunner::smokeTest(*net, manifest.inputChannels) != 0) {
        std::fprintf(stderr, "the network does not map a 64x64 input to a 64x64 output\n");
        return 4;
    }
    std::printf("{\"milliseconds\": %.3f}\n", double(timer.nsecsElapsed()) / 1e6);
    return 0;
}
