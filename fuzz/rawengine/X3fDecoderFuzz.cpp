// Arbitrary bytes through the X3F container parser and, when it yields a
// decoder, its name look-up, camera check, decode and metadata without a
// camera list. Only the decoders' own exceptions may come out.

#include "fuzz/rawengine/DecoderFuzzBody.h"
#include "rawengine/decoders/X3fParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace RawSpeed;
    rawfuzz::withDecoderInput(data, size, [](FileMap &file) {
        X3fParser parser(&file);
        std::unique_ptr<RawDecoder> decoder = parser.decoder();
        auto *x3f = static_cast<X3fDecoder *>(decoder.get());
        (void)x3f->getProp("CAMMODEL");
        if (std::unique_ptr<FileMap> raw = x3f->compressedData())
            (void)raw->getData(0, raw->getSize());
        rawfuzz::runDecoder(*x3f);
    });
    return 0;
}
