// Arbitrary bytes through the lossless-JPEG decoder alone: the header is
// read, then the scan is decoded into a buffer of exactly the frame's size.

#include "rawengine/decoders/LJpegDecompressor.h"
#include "rawengine/decoders/RawExceptions.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace RawSpeed;
    if (size > (1u << 20))
        return 0;
    try {
        LJpegDecompressor dec(data, uint32_t(size));
        const LJpegFrame &f = dec.readHeader();
        // A frame needs at least a bit per sample; bigger claims are refused
        // by the callers before they allocate.
        if (f.samples() > uint64_t(size) * 8 + f.rowSamples() || f.samples() > (1u << 24))
            return 0;
        std::vector<uint16_t> out(f.samples());
        dec.decode(out.data(), f.rowSamples(), uint32_t(f.rowSamples()), f.height);
    } catch (const RawDecoderException &) {
    } catch (const IOException &) {
    }
    return 0;
}
