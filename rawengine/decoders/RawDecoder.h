#pragma once

// Base of every raw decoder: the decoded image, the file, the camera hints
// and the switches that callers set, with the helpers that most decoders
// share (camera checks, metadata from the camera list, uncompressed readers
// and row threads).
//
// Decoders implement checkSupport, decodeRaw and decodeMetaData. The engine
// calls verifySupport, decodeImage and decodeMetadata, which run them and
// hand every failure on as a RawDecoderException with the same text.

#include "rawengine/decoders/ByteStream.h"
#include "rawengine/decoders/DecoderCommon.h"
#include "rawengine/decoders/RawImage.h"

#include <map>
#include <string>

namespace RawSpeed {

class CameraMetaData;
class FileMap;
class TiffIFD;
class RawDecoder;

// How the bits of uncompressed samples are packed.
enum BitOrder {
    BitOrder_Plain = 0,  // least significant bits first within bytes
    BitOrder_Jpeg = 1,   // most significant first within bytes
    BitOrder_Jpeg16 = 2, // most significant first within 16-bit LE words
    BitOrder_Jpeg32 = 3, // most significant first within 32-bit LE words
};

// One range of rows (startThreads) or one numbered task (startTasks).
struct RawDecoderThread {
    RawDecoder *parent = nullptr;
    uint32_t start_y = 0;
    uint32_t end_y = 0;
    uint32_t taskNo = 0;
    std::string error;
};

class RawDecoder {
public:
    explicit RawDecoder(const FileMap *file);
    virtual ~RawDecoder();

    RawDecoder(const RawDecoder &) = delete;
    RawDecoder &operator=(const RawDecoder &) = delete;

    // Checks the file's camera against the list; throws when it is refused.
    virtual void checkSupport(const CameraMetaData *meta) = 0;
    // Decodes the pixels into mRaw and returns it.
    virtual RawImage decodeRaw() = 0;
    // Fills the image's metadata (names, levels, CFA, white balance, crop).
    virtual void decodeMetaData(const CameraMetaData *meta) = 0;
    // Decodes rows t->start_y .. t->end_y - 1, or task t->taskNo; called on
    // worker threads by startThreads and startTasks.
    virtual void decodeRows(RawDecoderThread *t);

    void verifySupport(const CameraMetaData *meta);
    // decodeRaw, then the "pixel_aspect_ratio" hint and, while
    // interpolateBadPixels is on, the bad-pixel step.
    RawImage decodeImage();
    void decodeMetadata(const CameraMetaData *meta);
    // The TIFF root directory for DNG files; null for other decoders.
    virtual TiffIFD *rootDirectory() const { return nullptr; }

    // Whether the caller asked to stop; row loops test it and end quietly.
    bool isCancelled() const;

    RawImage mRaw;
    const FileMap *mFile;
    // Compared with the lowest version a camera entry asks for.
    int decoderVersion = 0;
    std::map<std::string, std::string> hints;
    // The caller's stop flag; may be set from another thread while a decode
    // runs.
    bool *cancelFlag = nullptr;
    // Refuse cameras missing from the list instead of decoding with defaults.
    bool refuseUnlistedCameras = false;
    // Apply DNG opcode list 1.
    bool applyStage1DngOpcodes = true;
    // Crop to the camera list's crop.
    bool applyCrop = true;
    // Leave values as stored (no linearisation or level scaling).
    bool uncorrectedRawValues = false;
    // Run the bad-pixel step after decoding.
    bool interpolateBadPixels = true;
    // Set by the DNG decoder for merged HDR files.
    bool mergedHDR = false;

protected:
    // Trims make and model, stores them in the image and looks the camera up.
    // True when listed (its hints are copied); false when not (throws only
    // with refuseUnlistedCameras). Throws "Camera not supported (explicit).
    // Sorry." for a camera marked unsupported, and when decoderVersion is
    // below the camera's.
    bool checkCameraSupported(const CameraMetaData *meta, std::string make, std::string model,
                              const std::string &mode);
    // Stores the ISO and applies the listed camera's crop, CFA, levels, black
    // areas, names and hints; a camera not listed only gets a notice.
    void setMetaData(const CameraMetaData *meta, std::string make, std::string model, const std::string &mode,
                     int iso = 0);

    // Reads the uncompressed strips of an IFD into a new image.
    void decodeUncompressed(TiffIFD *rawIFD, BitOrder order);
    void decodeUncompressed(TiffIFD *rawIFD, bool msbFirst)
    {
        decodeUncompressed(rawIFD, msbFirst ? BitOrder_Jpeg : BitOrder_Plain);
    }
    // Fills size at offset of the image from input, inputPitch bytes per row.
    // A short input fills the rows it holds and records "Image truncated
    // (file is too short)"; less than one row throws.
    void readUncompressedRaw(ByteStream &input, iPoint2D size, iPoint2D offset, int inputPitch, int bitPerPixel,
                             BitOrder order);
    // w x h unpacked 16-bit little-endian samples.
    void Decode16BitRawUnpacked(ByteStream &input, uint32_t w, uint32_t h);
    // w x h 12-bit samples packed in three bytes per pair, one control byte
    // after every ten samples.
    void Decode12BitRawWithControl(ByteStream &input, uint32_t w, uint32_t h);

    // decodeRows over the image's rows, split among rawDecoderThreadCount
    // threads. Errors are recorded in the image; throws when every range
    // failed.
    void startThreads();
    // decodeRows as tasks 0 .. tasks - 1 on up to that many threads.
    void startTasks(uint32_t tasks);

private:
    void runThreaded(std::vector<RawDecoderThread> &work, uint32_t threads);
};

} // namespace RawSpeed
