#pragma once

// Base of the decoders of TIFF-based files: owns the IFD tree that the
// parser read, so the tree lives exactly as long as the decoder.

#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/TiffIFD.h"

#include <memory>
#include <string>

namespace RawSpeed {

class TiffBasedDecoder : public RawDecoder {
public:
    TiffBasedDecoder(std::unique_ptr<TiffIFD> root, const FileMap *file, const char *name, int version);

    // The camera named by the first IFD with a Model (and its Make) against
    // the list.
    void checkSupport(const CameraMetaData *meta) override;
    // Names, ISO and the listed camera's data.
    void decodeMetaData(const CameraMetaData *meta) override;

    TiffIFD *rootIFD() const { return mRootIFD.get(); }
    const char *decoderName() const { return mName; }

protected:
    // Make and model of the first IFD that has a Model; throws when none has.
    void makeAndModel(std::string &make, std::string &model) const;
    // The same, for decoders that also need the Make in that IFD: throws
    // with noModel when no IFD has a Model, with noMake when it has no Make.
    // Returns that IFD.
    TiffIFD *makeAndModel(std::string &make, std::string &model, const char *noModel, const char *noMake) const;
    // Throws RawDecoderException naming this decoder.
    [[noreturn]] void notBuiltYet() const;

    std::unique_ptr<TiffIFD> mRootIFD;
    const char *mName;
};

} // namespace RawSpeed

// A decoder of the make table whose own decoding is not written yet: it
// checks cameras and reads metadata like any TIFF-based decoder, and its
// decodeRaw throws a RawDecoderException that names it.
#define RAWSPEED_PENDING_TIFF_DECODER(Name, version)                                              \
    namespace RawSpeed {                                                                          \
    class Name : public TiffBasedDecoder {                                                        \
    public:                                                                                       \
        Name(std::unique_ptr<TiffIFD> root, const FileMap *file)                                  \
            : TiffBasedDecoder(std::move(root), file, #Name, version)                             \
        {                                                                                         \
        }                                                                                         \
        RawImage decodeRaw() override { notBuiltYet(); }                                          \
    };                                                                                            \
    }
