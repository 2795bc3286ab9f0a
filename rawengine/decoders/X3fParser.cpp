#include "rawengine/decoders/X3fParser.h"

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"

#include <set>

namespace RawSpeed {

namespace {

constexpr uint32_t kMinVersion = 0x20000;
constexpr uint32_t kMaxProperties = 1000;

std::string readId(ByteStream &bytes)
{
    std::string id(4, '\0');
    for (char &c : id)
        c = char(bytes.getByte());
    return id;
}

void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A UTF-16 little-endian text up to its 0 character, as UTF-8. A text that
// runs to the end of the stream throws IOException. Surrogates without
// their partner become U+FFFD.
std::string readUtf16(ByteStream &bytes)
{
    std::string out;
    for (;;) {
        const uint32_t c = bytes.getShort();
        if (c == 0)
            return out;
        if (c >= 0xD800 && c < 0xDC00) {
            const uint32_t lowPos = bytes.getOffset();
            const uint32_t low = bytes.getShort();
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
            bytes.setAbsoluteOffset(lowPos);
            appendUtf8(out, 0xFFFD);
        } else if (c >= 0xDC00 && c < 0xE000) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
}

} // namespace

X3fParser::X3fParser(const FileMap *file) : mFile(file), mBytes(file, 0)
{
    if (file->getSize() < 232)
        throwDecoderError("X3F file too small");
    if (mBytes.getInt() != 0x62564F46)
        throwDecoderError("X3F Decoder: Not an X3f file (Signature)");
    if (mBytes.getInt() < kMinVersion)
        throwDecoderError("X3F Decoder: File version too old");
    mDecoder = std::make_unique<X3fDecoder>(file);
    readDirectory();
}

X3fParser::~X3fParser() = default;

std::unique_ptr<RawDecoder> X3fParser::decoder()
{
    if (!mDecoder)
        throwDecoderError("X3fParser: No decoder found!");
    return std::move(mDecoder);
}

void X3fParser::readDirectory()
{
    mBytes.setAbsoluteOffset(mFile->getSize() - 4);
    mBytes.setAbsoluteOffset(mBytes.getInt());
    if (readId(mBytes) != "SECd")
        throwDecoderError("X3F Decoder: Unable to locate directory");
    if (mBytes.getInt() < kMinVersion)
        throwDecoderError("X3F Decoder: File version too old (directory)");
    const uint32_t entries = mBytes.getInt();
    // The count comes from the file: nothing is sized by it, and a count
    // beyond the file's end stops at the first entry that cannot be read.
    std::set<uint32_t> propertiesRead;
    for (uint32_t i = 0; i < entries; ++i) {
        X3fDirectoryEntry entry;
        entry.offset = mBytes.getInt();
        entry.length = mBytes.getInt();
        entry.id = readId(mBytes);
        mBytes.pushOffset();
        mBytes.setAbsoluteOffset(entry.offset);
        entry.sectionId = readId(mBytes);
        mBytes.popOffset();
        mDecoder->mDirectory.push_back(entry);

        mBytes.pushOffset();
        if (entry.id == "IMA2" || entry.id == "IMAG") {
            readImage(entry);
        } else if (entry.id == "PROP") {
            // Reading the same section again changes nothing; a directory
            // that names it over and over must not make the parse slow.
            if (propertiesRead.insert(entry.offset).second)
                readProperties(entry);
        }
        mBytes.popOffset();
    }
}

void X3fParser::readImage(const X3fDirectoryEntry &entry)
{
    mBytes.setAbsoluteOffset(entry.offset);
    if (readId(mBytes) != "SECi")
        throwDecoderError("X3fImage:Unknown Image signature");
    if (mBytes.getInt() < kMinVersion)
        throwDecoderError("X3F Decoder: File version too old (image)");
    X3fImage image;
    image.type = mBytes.getInt();
    image.format = mBytes.getInt();
    image.width = mBytes.getInt();
    image.height = mBytes.getInt();
    image.pitch = mBytes.getInt();
    image.dataOffset = mBytes.getOffset();
    // The section's length counts the 28 header bytes; a shorter length
    // leaves no data.
    const uint64_t end = uint64_t(entry.offset) + entry.length;
    image.dataSize = end > image.dataOffset ? uint32_t(end - image.dataOffset) : 0;
    if (image.pitch == image.dataSize)
        image.pitch = 0;
    mDecoder->mImages.push_back(image);
}

void X3fParser::readProperties(const X3fDirectoryEntry &entry)
{
    mBytes.setAbsoluteOffset(entry.offset);
    if (readId(mBytes) != "SECp")
        throwDecoderError("X3fImage:Unknown Property signature");
    if (mBytes.getInt() < kMinVersion)
        throwDecoderError("X3F Decoder: File version too old (properties)");
    const uint32_t entries = mBytes.getInt();
    if (entries == 0)
        return;
    if (mBytes.getInt() != 0)
        throwDecoderError("X3F Decoder: Unknown property character encoding");
    mBytes.skipBytes(8);
    if (entries > kMaxProperties)
        throwDecoderError("X3F Decoder: Unreasonable number of properties: %u", entries);

    const uint64_t textStart = uint64_t(mBytes.getOffset()) + uint64_t(entries) * 8;
    for (uint32_t i = 0; i < entries; ++i) {
        try {
            const uint32_t keyPos = mBytes.getInt();
            const uint32_t valuePos = mBytes.getInt();
            const uint64_t keyAt = textStart + uint64_t(keyPos) * 2;
            const uint64_t valueAt = textStart + uint64_t(valuePos) * 2;
            if (keyAt >= mBytes.getSize() || valueAt >= mBytes.getSize())
                continue;
            mBytes.pushOffset();
            try {
                mBytes.setAbsoluteOffset(uint32_t(keyAt));
                std::string key = readUtf16(mBytes);
                mBytes.setAbsoluteOffset(uint32_t(valueAt));
                std::string value = readUtf16(mBytes);
                mDecoder->mProperties[key] = std::move(value);
            } catch (const IOException &) {
            }
            mBytes.popOffset();
        } catch (const IOException &) {
            // The pair itself lies outside the file: skipped.
        }
    }
}

} // namespace RawSpeed
