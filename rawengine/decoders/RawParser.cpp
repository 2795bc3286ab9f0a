#include "rawengine/decoders/RawParser.h"

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/LibRawDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/TiffParser.h"
#include "rawengine/decoders/X3fParser.h"

#include <cstring>

namespace RawSpeed {

RawParser::RawParser(const FileMap *input) : mInput(input) {}

RawParser::~RawParser() = default;

std::unique_ptr<RawDecoder> RawParser::makeDecoder(const CameraMetaData *)
{
    try {
        const uint32_t size = mInput->getSize();
        const uint8_t *head = size >= 4 ? mInput->getData(0, 4) : nullptr;
        if (head && TiffParser::isTiffHeader(head, size)) {
            TiffParser parser(mInput);
            return parser.makeDecoder();
        }
        if (head && std::memcmp(head, "FOVb", 4) == 0) {
            X3fParser parser(mInput);
            return parser.decoder();
        }
        // The other containers (CIFF, CR3, RAF, MRW and more) when LibRaw
        // knows them.
        if (std::unique_ptr<RawDecoder> decoder = LibRawDecoder::forContainer(mInput))
            return decoder;
        throwDecoderError("No decoder found. Sorry.");
    } catch (const TiffParserException &e) {
        throw RawDecoderException(e.what());
    } catch (const IOException &e) {
        throw RawDecoderException(e.what());
    }
}

} // namespace RawSpeed
