#pragma once

// The decoders of the camera makes whose formats we do not read ourselves:
// LibRaw reads the file, and these classes turn what it delivers into our
// RawImage and metadata. LibRaw is used here and nowhere else in the engine.
//
// Each decoder owns one LibRaw object, made when first needed and freed with
// the decoder; LibRaw reads the FileMap's bytes in place. Several decoders
// may run at once on different threads.

#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/TiffIFD.h"

#include <memory>
#include <string>

class LibRaw;

namespace RawSpeed {

struct LibRawDataErrors;

class LibRawDecoder : public RawDecoder {
public:
    // root: the TIFF tree when the TIFF parser made the decoder (kept for the
    // decoder's lifetime), otherwise null. Nothing is read yet.
    LibRawDecoder(const FileMap *file, const char *name, int version, std::unique_ptr<TiffIFD> root = nullptr);
    ~LibRawDecoder() override;

    // LibRaw identifies the file; its make and model go through the camera
    // list. Raw data that is not one 16-bit sample per site (layered
    // sensors, rotated SuperCCD data, small raws, demosaiced data) is
    // refused as an unsupported camera.
    void checkSupport(const CameraMetaData *meta) override;
    // The uncropped mosaic, cropped to LibRaw's margins, with its CFA. A
    // cancel stops early without an error.
    RawImage decodeRaw() override;
    // ISO, levels, as-shot multipliers, names; then the camera list.
    void decodeMetaData(const CameraMetaData *meta) override;

    const char *decoderName() const { return mName; }

    // Whether LibRaw recognises the bytes; a decoder for them then (its
    // class chosen by the make LibRaw reports), otherwise null.
    static std::unique_ptr<RawDecoder> forContainer(const FileMap *file);

private:
    struct Levels;
    // Opens the file with LibRaw unless it is open already; throws a
    // RawDecoderException with LibRaw's text when it cannot.
    void open();
    // Throws unless LibRaw delivers this file as one 16-bit sample per site.
    void requireMosaic() const;
    // Reads levels, multipliers, ISO and CFA from the open LibRaw object.
    void readLevels();
    void closeLibRaw();

    std::unique_ptr<TiffIFD> mRootIFD;
    const char *mName;
    std::unique_ptr<LibRaw> mLibRaw;
    // Watched by LibRaw while it reads; lives as long as mLibRaw.
    std::unique_ptr<LibRawDataErrors> mDataErrors;
    std::unique_ptr<Levels> mLevels;
};

} // namespace RawSpeed

// One named decoder of the make table, read through LibRaw.
#define RAWSPEED_LIBRAW_DECODER(Name, version)                                                     \
    namespace RawSpeed {                                                                           \
    class Name : public LibRawDecoder {                                                            \
    public:                                                                                        \
        static constexpr int kVersion = version;                                                   \
        explicit Name(const FileMap *file, std::unique_ptr<TiffIFD> root = nullptr)                \
            : LibRawDecoder(file, #Name, version, std::move(root))                                 \
        {                                                                                          \
        }                                                                                          \
        Name(std::unique_ptr<TiffIFD> root, const FileMap *file) : Name(file, std::move(root)) {} \
    };                                                                                             \
    }
