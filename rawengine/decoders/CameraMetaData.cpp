#include "rawengine/decoders/CameraMetaData.h"

#include "rawengine/decoders/RawExceptions.h"

#include <pugixml.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace RawSpeed {

namespace {

int intAttribute(const pugi::xml_node &node, const char *name, int fallback, const Camera &cam)
{
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr)
        return fallback;
    const char *text = attr.value();
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        throwCameraMetadataError("CameraMetaData: %s=\"%s\" of <%s> is not a number (camera %s %s)", name, text,
                                 node.name(), cam.make.c_str(), cam.model.c_str());
    return int(v);
}

CFAColor colorFromName(const std::string &name, const Camera &cam)
{
    static const std::pair<const char *, CFAColor> kColors[] = {
        {"RED", CFA_RED},   {"GREEN", CFA_GREEN},     {"BLUE", CFA_BLUE},     {"GREEN2", CFA_GREEN2},
        {"CYAN", CFA_CYAN}, {"MAGENTA", CFA_MAGENTA}, {"YELLOW", CFA_YELLOW}, {"WHITE", CFA_WHITE},
    };
    for (const auto &c : kColors)
        if (name == c.first)
            return c.second;
    throwCameraMetadataError("CameraMetaData: unknown CFA colour \"%s\" (camera %s %s)", name.c_str(),
                             cam.make.c_str(), cam.model.c_str());
}

Camera readCamera(const pugi::xml_node &node)
{
    Camera cam;
    cam.make = node.attribute("make").value();
    cam.model = node.attribute("model").value();
    cam.mode = node.attribute("mode").value();
    if (cam.make.empty())
        throwCameraMetadataError("CameraMetaData: <Camera> without make (model %s)", cam.model.c_str());
    const std::string supported = node.attribute("supported").value();
    if (!supported.empty() && supported != "yes" && supported != "no")
        throwCameraMetadataError("CameraMetaData: supported=\"%s\" of %s %s is neither yes nor no",
                                 supported.c_str(), cam.make.c_str(), cam.model.c_str());
    cam.supported = supported != "no";
    cam.decoderVersion = intAttribute(node, "decoder_version", 0, cam);

    cam.canonical_make = cam.make;
    cam.canonical_model = cam.model;
    cam.canonical_alias = cam.model;
    cam.canonical_id = cam.model;
    if (const pugi::xml_node id = node.child("ID")) {
        if (id.attribute("make"))
            cam.canonical_make = id.attribute("make").value();
        if (id.attribute("model"))
            cam.canonical_model = cam.canonical_alias = id.attribute("model").value();
        cam.canonical_id = id.text().get();
    }

    if (const pugi::xml_node cfa = node.child("CFA")) {
        const iPoint2D size(intAttribute(cfa, "width", 2, cam), intAttribute(cfa, "height", 2, cam));
        try {
            cam.cfa.setSize(size);
            for (const pugi::xml_node color : cfa.children("Color"))
                cam.cfa.setColorAt({intAttribute(color, "x", -1, cam), intAttribute(color, "y", -1, cam)},
                                   colorFromName(color.text().get(), cam));
        } catch (const RawDecoderException &e) {
            throwCameraMetadataError("CameraMetaData: CFA of %s %s: %s", cam.make.c_str(), cam.model.c_str(), e.what());
        }
    }
    if (const pugi::xml_node crop = node.child("Crop")) {
        cam.cropPos = {intAttribute(crop, "x", 0, cam), intAttribute(crop, "y", 0, cam)};
        cam.cropSize = {intAttribute(crop, "width", 0, cam), intAttribute(crop, "height", 0, cam)};
    }
    if (const pugi::xml_node sensor = node.child("Sensor")) {
        cam.black = intAttribute(sensor, "black", -1, cam);
        cam.white = intAttribute(sensor, "white", -1, cam);
    }
    for (const pugi::xml_node area : node.child("BlackAreas").children()) {
        const std::string kind = area.name();
        if (kind == "Vertical")
            cam.blackAreas.push_back({intAttribute(area, "x", 0, cam), intAttribute(area, "width", 0, cam), true});
        else if (kind == "Horizontal")
            cam.blackAreas.push_back({intAttribute(area, "y", 0, cam), intAttribute(area, "height", 0, cam), false});
    }
    for (const pugi::xml_node alias : node.child("Aliases").children("Alias")) {
        const std::string text = alias.text().get();
        cam.aliases.push_back(text);
        cam.canonical_aliases.push_back(alias.attribute("id") ? alias.attribute("id").value() : text);
    }
    for (const pugi::xml_node hint : node.child("Hints").children("Hint")) {
        const std::string name = hint.attribute("name").value();
        if (name.empty())
            throwCameraMetadataError("CameraMetaData: hint without a name (camera %s %s)", cam.make.c_str(),
                                     cam.model.c_str());
        cam.hints[name] = hint.attribute("value").value();
    }
    return cam;
}

} // namespace

CameraMetaData::CameraMetaData(const char *pathUtf8)
{
    load(pathUtf8 ? pathUtf8 : "");
}

CameraMetaData::CameraMetaData(const wchar_t *path)
{
    const std::u8string utf8 = path ? std::filesystem::path(path).u8string() : std::u8string();
    load(std::string(reinterpret_cast<const char *>(utf8.data()), utf8.size()));
}

void CameraMetaData::load(const std::string &path)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(path.c_str());
    if (!result)
        throwCameraMetadataError("CameraMetaData: XML Document could not be parsed successfully. Error was: %s in %s",
                                 result.description(), path.c_str());
    const pugi::xml_node root = doc.child("Cameras");
    if (!root)
        throwCameraMetadataError("CameraMetaData: %s has no <Cameras> element", path.c_str());
    for (const pugi::xml_node node : root.children("Camera"))
        addCamera(readCamera(node));
}

void CameraMetaData::addCamera(const Camera &camera)
{
    auto add = [this](const Camera &cam) {
        Key key{cam.make, cam.model, cam.mode};
        if (mCameras.count(key)) {
            writeDecoderLog("CameraMetaData: Duplicate entry found for camera: %s %s, Skipping!", cam.make.c_str(),
                            cam.model.c_str());
            return;
        }
        mCameras.emplace(std::move(key), std::make_unique<Camera>(cam));
    };
    add(camera);
    for (size_t i = 0; i < camera.aliases.size(); ++i) {
        Camera alias = camera;
        alias.model = camera.aliases[i];
        alias.canonical_alias = camera.canonical_aliases[i];
        alias.aliases.clear();
        alias.canonical_aliases.clear();
        add(alias);
    }
}

const Camera *CameraMetaData::getCamera(const std::string &make, const std::string &model,
                                        const std::string &mode) const
{
    const auto it = mCameras.find(Key{make, model, mode});
    return it == mCameras.end() ? nullptr : it->second.get();
}

bool CameraMetaData::hasCamera(const std::string &make, const std::string &model, const std::string &mode) const
{
    return getCamera(make, model, mode) != nullptr;
}

const Camera *CameraMetaData::findCamera(const std::string &make, const std::string &model) const
{
    // Entries are ordered by make, then model, so the first match starts the
    // run of that make and model.
    for (auto it = mCameras.lower_bound(Key{make, model, std::string()}); it != mCameras.end(); ++it) {
        const Camera &cam = *it->second;
        if (cam.make == make && cam.model == model)
            return &cam;
        if (cam.make != make || cam.model != model)
            break;
    }
    return nullptr;
}

} // namespace RawSpeed
