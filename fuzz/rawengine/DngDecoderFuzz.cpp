// Arbitrary bytes through the DNG decoder: the TIFF tree is parsed, and when
// it makes a DNG decoder, its camera check, decode and metadata run without
// a camera list. Only the decoders' own exceptions may come out.

#include "rawengine/decoders/DngDecoder.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/TiffParser.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace RawSpeed;
    if (size == 0 || size > (16u << 20))
        return 0;
    FileMap file{uint32_t(size)};
    std::memcpy(file.writableData(), data, size);
    try {
        TiffParser parser(&file);
        std::unique_ptr<RawDecoder> decoder = parser.makeDecoder();
        auto *dng = dynamic_cast<DngDecoder *>(decoder.get());
        if (!dng)
            return 0;
        try {
            dng->verifySupport(nullptr);
        } catch (const RawDecoderException &) {
        }
        try {
            dng->decodeImage();
        } catch (const RawDecoderException &) {
        }
        dng->decodeMetadata(nullptr);
    } catch (const RawDecoderException &) {
    } catch (const TiffParserException &) {
    } catch (const IOException &) {
    }
    return 0;
}
