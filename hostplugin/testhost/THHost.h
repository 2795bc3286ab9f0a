#pragma once

// The test host: an in-memory host editor that a filter plug-in can be run
// against without a real one. It keeps one host document (image mode,
// bounds, resolution, layers with colour, transparency and mask channels,
// the merged channels, alpha channels and a selection) whose channels are
// reached through ports, offers the basic suite and the suites the plug-in
// uses, and hands out a filter record whose advance-state fills the input
// buffer and takes the output buffer for the requested rectangle and
// planes. 16-bit samples are kept on the host's own 0..32768 scale.
//
// The plug-in interface has no context argument, so one host at a time is
// the current one (the last made; cleared when it goes); the suites and the
// advance-state callback reach it through THHost::current().

#include "platform/core/ZNImage.h"
#include "platform/filterplugin/FilterPluginAPI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// One host channel: planar samples over its bounds; the channel is its own
// read and write port.
struct THChannel {
    PIChannelDesc desc{};
    PIRect32 bounds{};
    int32_t depth = 8;
    std::vector<uint8_t> pixels;
    std::u16string name;
    // A non-zero status makes the port answer every read (write) with it.
    int32_t failRead = 0;
    int32_t failWrite = 0;
    int reads = 0;
    int writes = 0;

    THChannel(const PIRect32 &bounds, int32_t depth, int16_t type, const std::u16string &name);
    int32_t width() const { return bounds.right - bounds.left; }
    int32_t height() const { return bounds.bottom - bounds.top; }
    int bytes() const { return depth / 8; }
    // Sample at (x, y) of the document, as an unsigned integer (8/16 bits).
    uint32_t sample(int32_t x, int32_t y) const;
    void setSample(int32_t x, int32_t y, uint32_t value);
};

struct THScriptModel;

struct THLayer {
    uint32_t id = 0;
    std::u16string name;
    std::vector<std::unique_ptr<THChannel>> color;
    std::unique_ptr<THChannel> transparency;
    std::unique_ptr<THChannel> mask;
    PILayerDesc desc{};
};

class THHost
{
public:
    // mode: a host image mode (8 or 16 bits); bounds from (0, 0).
    THHost(int16_t mode, int32_t width, int32_t height, double resolution = 72.0);
    ~THHost();
    THHost(const THHost &) = delete;
    THHost &operator=(const THHost &) = delete;

    static THHost *current();

    // --- The document --------------------------------------------------------
    int16_t mode() const { return mMode; }
    int32_t depth() const { return mDepth; }
    int colorPlanes() const { return mColorPlanes; }
    const PIRect32 &bounds() const { return mBounds; }
    // A layer above the others; it becomes the target.
    THLayer &addLayer(uint32_t id, const std::u16string &name, bool transparency, bool mask);
    std::vector<std::unique_ptr<THLayer>> &layers() { return mLayers; }
    THLayer *target() { return mTarget; }
    void setTarget(THLayer *layer) { mTarget = layer; }
    std::vector<std::unique_ptr<THChannel>> &merged() { return mMerged; }
    THChannel &addAlpha(const std::u16string &name);
    THChannel &setSelection();
    // The document description with its channel and layer lists (rebuilt at
    // every call).
    PIDocumentDesc *documentInfo();

    // The target layer's colour and transparency channels, in the host's
    // plane order.
    std::vector<THChannel *> targetPlanes();
    // Fills every channel of the target layer with a pattern of its own
    // (values within the host's scale).
    void fillPattern(uint32_t seed);

    // --- Photos -----------------------------------------------------------------
    // A host document of the photo's pixels: one background layer (colour
    // and, when the photo has it, transparency) and the merged channels.
    // depth 16 keeps or raises the photo to 16 bits. Null when it cannot
    // be read.
    static std::unique_ptr<THHost> loadPhoto(const std::string &path, int depth);
    // The target layer written through the document library to path
    // (format by type, kZNImageFormatType*). 0 or the library's error.
    int savePhoto(const std::string &path, int fileType);
    // The target layer as an image on the full scale (one reference).
    ZNImageRef createTargetImage();

    // --- The filter record -------------------------------------------------------
    // A filter record over the target layer; inTile 0 leaves the tile size
    // to the plug-in.
    PIFilterRecord *filterRecord(int16_t tileWidth = 0, int16_t tileHeight = 0);
    // Takes the output buffer of the last advance-state call (the host does
    // this when the plug-in returns).
    void finishFilter();
    // A status every advance-state call answers with (0: work).
    int16_t failAdvance = 0;
    std::vector<PIRect16> inRequests;
    std::vector<PIRect16> outRequests;

    // --- Identity, properties, handles, colour profile --------------------------
    // The signature both records report.
    PIType hostSig = PIFourCC("THst");
    // The complex properties of signature '8BIM', index 0 that the property
    // suite and the records' property callbacks answer with a new handle
    // (the caller disposes of it); a key not here fails.
    std::map<PIType, std::vector<char>> properties;
    // Simple properties of signature '8BIM', index 0, and complex ones at
    // any index (both before properties).
    std::map<PIType, intptr_t> simpleProperties;
    std::map<std::pair<PIType, int32_t>, std::vector<char>> indexedProperties;
    int propertyCalls = 0;
    // The ICC profile: the document information points at these bytes and
    // the filter record holds a handle of them. A declared size of 0 or more
    // is reported instead of the real one.
    std::vector<uint8_t> icc;
    int32_t iccDeclaredSize = -1;
    // While set, locking any handle gives null.
    bool failHandleLock = false;
    // Handles made by the host's handle calls and not yet disposed of.
    int liveHandles = 0;
    // A handle of the host holding bytes, and its bytes.
    static PIHandle newHandle(const void *bytes, int32_t size);
    static std::vector<char> handleBytes(PIHandle handle);
    static void disposeHandle(PIHandle handle);

    // --- The selection record ----------------------------------------------------------
    // An output-mask channel the plug-in writes a new selection to.
    THChannel &addOutputMask();
    std::vector<std::unique_ptr<THChannel>> &outputMasks() { return mOutputMasks; }
    // A selection record over the document (newPath and treatment empty).
    PISelectionRecord *selectionRecord();

    // --- Suites ----------------------------------------------------------------------
    PIBasicSuite *basicSuite();
    // Acquisitions the host refuses, by suite name, with the status.
    std::map<std::string, int32_t> refuse;
    std::multiset<std::string> acquired;
    std::multiset<std::string> released;
    int liveZStrings = 0;
    int liveDescriptors = 0;
    int liveReferences = 0;
    // Calls on the channel-ports suite.
    int portCalls = 0;

    int16_t advance();

    // --- Scripting ---------------------------------------------------------------------
    // The host's scripting model over this document (THScripting.h).
    THScriptModel &script();

private:
    std::unique_ptr<THScriptModel> mScript;
    void commitOutput();

    int16_t mMode;
    int32_t mDepth;
    int mColorPlanes;
    PIRect32 mBounds;
    double mResolution;
    std::vector<std::unique_ptr<THLayer>> mLayers;
    THLayer *mTarget = nullptr;
    std::vector<std::unique_ptr<THChannel>> mMerged;
    std::vector<std::unique_ptr<THChannel>> mAlphas;
    std::unique_ptr<THChannel> mSelection;
    std::vector<std::unique_ptr<THChannel>> mOutputMasks;
    PIHandle mIccHandle = nullptr;
    PISelectionRecord mSelectionRecord{};
    PIDocumentDesc mInfo{};
    PIFilterRecord mRecord{};
    PIBigDocumentData mBig{};
    PIPlatformData mPlatform{};
    std::vector<uint8_t> mIn;
    std::vector<uint8_t> mOut;
    PIRect16 mPendingOut{};
    int16_t mPendingLo = 0;
    int16_t mPendingHi = -1;
};

// The host's scripting objects, visible to tests.
struct THDescriptor;
struct THReference;
// A value of a descriptor other than a text or an integer. type: 'comp'
// (64-bit integer), 'bool', 'doub', 'UntF' (unit in unit), 'enum' (enum
// type in unit, value in enumValue), 'Objc' (class in unit), 'obj '
// (reference), 'tdta' (data), 'type' (class in unit).
struct THValue {
    PIType type = 0;
    int64_t integer = 0;
    double number = 0;
    PIType unit = 0;
    PIType enumValue = 0;
    std::vector<char> data;
    std::shared_ptr<THDescriptor> object;
    std::shared_ptr<THReference> reference;
};
struct THDescriptor {
    // Texts ('TEXT', Z-strings and C strings alike, C strings as UTF-8).
    std::map<PIType, std::u16string> strings;
    // 32-bit integers ('long').
    std::map<PIType, int32_t> integers;
    std::map<PIType, THValue> values;
    // Keys in the order they were put (a key put again moves to the end).
    std::vector<PIType> order;
    // Every key: those put, then any a test set in the maps directly.
    std::vector<PIType> keys() const;
    bool has(PIType key) const { return strings.count(key) || integers.count(key) || values.count(key); }
    void erase(PIType key);
};
struct THReference {
    // One entry per form put: kind ('Enmr', 'prop', 'Idnt', 'indx', 'name',
    // 'Clss'), class, values.
    struct Form {
        PIType kind;
        PIType desiredClass;
        uint32_t a;
        uint32_t b;
        std::string name;
    };
    std::vector<Form> forms;
};

// Direct access to the host's descriptor and reference suites, for tests
// that set a value up or look at what the plug-in stored.
const PIActionDescriptorProcs *THDescriptorProcs();
const PIActionReferenceProcs *THReferenceProcs();
const PIZStringProcs *THZStringProcs();

// A plug-in library loaded by path.
class THPluginLibrary
{
public:
    THPluginLibrary() = default;
    ~THPluginLibrary();
    THPluginLibrary(const THPluginLibrary &) = delete;
    THPluginLibrary &operator=(const THPluginLibrary &) = delete;

    bool load(const std::string &path);
    void unload();
    bool loaded() const { return mHandle != nullptr; }
    // Null when the library does not export name.
    void *symbol(const char *name) const;
    const std::string &error() const { return mError; }

private:
    void *mHandle = nullptr;
    std::string mError;
};
