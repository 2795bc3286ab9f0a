#pragma once

// Names of the AI noise reduction's pixel side (ZNCoreDenoiseAI.h) for
// headers that must not bring in OpenCV.

#include <map>
#include <memory>
#include <utility>

namespace cv {
class Mat;
}
struct ZNCoreMLNoiseProfile;
struct ZNCoreDenoiseRun;
using ZNCoreDenoiseRunRef = std::shared_ptr<ZNCoreDenoiseRun>;

namespace ZNCoreDenoiseAI {
struct Key;
struct Amounts;
class Candidate;
using CandidateRef = std::shared_ptr<const Candidate>;
using Tile = std::shared_ptr<const cv::Mat>;   // CV_16UC3, the tile's own size
// Tile index -> denoised tile, deblurred tile (null without a deblur model).
using TileMap = std::map<int, std::pair<Tile, Tile>>;
} // namespace ZNCoreDenoiseAI
