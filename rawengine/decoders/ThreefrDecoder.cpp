#include "rawengine/decoders/ThreefrDecoder.h"

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/HasselbladDecompressor.h"
#include "rawengine/decoders/RawExceptions.h"

#include <charconv>
#include <cmath>

namespace RawSpeed {

namespace {
constexpr uint16_t kAsShotNeutral = 50728;
}

ThreefrDecoder::ThreefrDecoder(std::unique_ptr<TiffIFD> root, const FileMap *file)
    : TiffBasedDecoder(std::move(root), file, "ThreefrDecoder", 0)
{
}

RawImage ThreefrDecoder::decodeRaw()
{
    const std::vector<TiffIFD *> data = mRootIFD->ifdsWithTag(STRIPOFFSETS);
    if (data.size() < 2)
        throwDecoderError("3FR Decoder: No image data found");
    TiffIFD *raw = data[1];
    const uint32_t width = raw->entry(IMAGEWIDTH)->getInt();
    const uint32_t height = raw->entry(IMAGELENGTH)->getInt();
    const uint32_t offset = raw->entry(STRIPOFFSETS)->getInt();
    if (width > 65535 || height > 65535)
        throwDecoderError("RawImageData: Dimensions too large for allocation.");
    // Lossless JPEG spends at least one bit per sample; a size far beyond
    // what the rest of the file can hold is refused before it is allocated
    // (a cut file still decodes partly).
    const uint32_t fileSize = mFile->getSize();
    const uint64_t available = offset < fileSize ? fileSize - offset : 0;
    if (uint64_t(width) * height > available * 8 + 65536)
        throwDecoderError("3FR Decoder: Image of %ux%u is larger than the file can hold", width, height);
    mRaw->dim = iPoint2D(int(width), int(height));
    mRaw->createData();

    HasselbladDecompressor l(mFile, mRaw);
    if (const auto it = hints.find("pixelBaseOffset"); it != hints.end()) {
        const std::string &text = it->second;
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end != text.data())
            l.pixelBaseOffset = value;
    }
    try {
        // A strip that starts past the end is a zero-sized read: an
        // IOException like any other shortage of data.
        l.decode(offset, offset < fileSize ? fileSize - offset : 0, 0, 0);
    } catch (const IOException &e) {
        mRaw->setError(e.what());
    }
    return mRaw;
}

void ThreefrDecoder::decodeMetaData(const CameraMetaData *meta)
{
    mRaw->cfa.setCFA(CFA_RED, CFA_GREEN, CFA_GREEN, CFA_BLUE);
    std::string make, model;
    makeAndModel(make, model, "3FR Decoder: Model name found", "3FR Decoder: Make name not found");
    setMetaData(meta, make, model, "", 0);

    if (mRootIFD->containsTag(kAsShotNeutral)) {
        const TiffEntry *wb = mRootIFD->findEntry(kAsShotNeutral);
        if (wb && wb->count == 3) {
            float coeffs[3];
            bool usable = true;
            for (uint32_t i = 0; i < 3; ++i) {
                coeffs[i] = 1.0f / wb->getFloat(i);
                // A zero neutral (or a rational with a zero denominator,
                // read as 0) gives no usable coefficient.
                usable = usable && std::isfinite(coeffs[i]);
            }
            if (usable)
                for (uint32_t i = 0; i < 3; ++i)
                    mRaw->wbCoeffs[i] = coeffs[i];
        }
    }
}

void ThreefrDecoder::checkSupport(const CameraMetaData *meta)
{
    const std::vector<TiffIFD *> ifds = mRootIFD->ifdsWithTag(MODEL);
    if (ifds.empty())
        throwDecoderError("3FR Support check: Model name not found");
    const std::string make = ifds.front()->entry(MAKE)->getString();
    const std::string model = ifds.front()->entry(MODEL)->getString();
    checkCameraSupported(meta, make, model, "");
}

} // namespace RawSpeed
