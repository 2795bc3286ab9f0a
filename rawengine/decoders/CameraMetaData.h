#pragma once

// The camera list: what the decoders know about each camera, read from the
// engine's "cameras.xml".
//
// File format (UTF-8 XML; every element but <Camera> is optional):
//
//   <Cameras>
//     <Camera make="Canon" model="Canon EOS 5D" mode="" supported="yes"
//             decoder_version="0">
//       <ID make="Canon" model="EOS 5D">Canon EOS 5D</ID>
//       <CFA width="2" height="2">
//         <Color x="0" y="0">RED</Color> ... one per site
//       </CFA>
//       <Crop x="12" y="8" width="-4" height="0"/>
//       <Sensor black="128" white="4095"/>
//       <BlackAreas>
//         <Vertical x="0" width="40"/>
//         <Horizontal y="0" height="12"/>
//       </BlackAreas>
//       <Aliases>
//         <Alias id="Kiss Digital N">Canon EOS Kiss Digital N</Alias>
//       </Aliases>
//       <Hints>
//         <Hint name="pixel_aspect_ratio" value="0.5"/>
//       </Hints>
//     </Camera>
//   </Cameras>
//
// - make, model: the trimmed Make and Model texts of the files, compared
//   byte for byte; mode: the decoder's variant of the camera's files ("" for
//   the normal one, e.g. "sRaw1" or "compressed").
// - supported="no" marks a camera the decoders refuse; decoder_version is the
//   lowest decoder version that decodes it (0: any).
// - ID: the canonical make and model (attributes) and the canonical id
//   (text); without it they are the make and model. The canonical alias is
//   the model itself, or for an alias the alias's id (its text without id).
// - CFA: the filter colour of each site of the pattern; colours RED, GREEN,
//   BLUE, GREEN2, CYAN, MAGENTA, YELLOW, WHITE.
// - Crop: offset and size of the visible area in sites; a width or height of
//   0 or less counts from the right or bottom edge.
// - Sensor: black level and white point.
// - BlackAreas: masked columns (Vertical, x and width) and rows (Horizontal,
//   y and height) of the uncropped sensor.
// - Aliases: other model texts of the same camera; each becomes an entry of
//   its own with the same data.
// - Hints: named texts that switch decoder variants.

#include "rawengine/decoders/ColorFilterArray.h"
#include "rawengine/decoders/RawImage.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace RawSpeed {

class Camera {
public:
    std::string make;
    std::string model;
    std::string mode;
    std::string canonical_make;
    std::string canonical_model;
    std::string canonical_alias;
    std::string canonical_id;
    std::vector<std::string> aliases;
    std::vector<std::string> canonical_aliases;
    ColorFilterArray cfa;
    bool supported = true;
    iPoint2D cropPos;
    iPoint2D cropSize;
    std::vector<BlackArea> blackAreas;
    // -1: the camera list does not say, and the decoder keeps what the file
    // gives (a made-up white point above 16 bits would scale every sample).
    int black = -1;
    int white = -1;
    int decoderVersion = 0;
    std::map<std::string, std::string> hints;
};

class CameraMetaData {
public:
    // An empty list.
    CameraMetaData() = default;
    // Reads the list; throws CameraMetadataException with the reason when the
    // file cannot be read or parsed.
    explicit CameraMetaData(const char *pathUtf8);
    explicit CameraMetaData(const wchar_t *path);

    // The entry of exactly (make, model, mode), or null.
    const Camera *getCamera(const std::string &make, const std::string &model, const std::string &mode) const;
    bool hasCamera(const std::string &make, const std::string &model, const std::string &mode) const;
    // The first entry in map order whose make and model equal these byte for
    // byte, whatever its mode; null when there is none.
    const Camera *findCamera(const std::string &make, const std::string &model) const;
    // Adds a camera (and one entry per alias); a second entry for the same
    // make, model and mode is dropped with a notice.
    void addCamera(const Camera &camera);
    size_t size() const { return mCameras.size(); }

    // Calls f(const Camera &) for every entry in map order.
    template <typename F>
    void forEachCamera(F &&f) const
    {
        for (const auto &entry : mCameras)
            f(*entry.second);
    }

private:
    void load(const std::string &path);
    using Key = std::tuple<std::string, std::string, std::string>;
    std::map<Key, std::unique_ptr<Camera>> mCameras;
};

} // namespace RawSpeed
