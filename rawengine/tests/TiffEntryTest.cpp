#include "rawengine/tests/TiffBuilder.h"

#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/TiffEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace RawSpeed;
using tifftest::errorOf;
using tifftest::TiffBuilder;

namespace {

// One entry at offset 0 of a small file: tag 0x100, the type and count
// given, the payload inline or at offset 16.
struct OneEntry {
    std::unique_ptr<FileMap> file;
    std::unique_ptr<TiffEntry> entry;
};

OneEntry makeEntry(bool le, uint16_t type, uint32_t count, const std::vector<uint8_t> &payload)
{
    TiffBuilder b = TiffBuilder::raw(le);
    const std::vector<uint8_t> head = b.u16({0x100, type});
    b.bytes = head;
    const std::vector<uint8_t> c = b.u32({count});
    b.bytes.insert(b.bytes.end(), c.begin(), c.end());
    if (payload.size() <= 4) {
        std::vector<uint8_t> v = payload;
        v.resize(4, 0);
        b.bytes.insert(b.bytes.end(), v.begin(), v.end());
    } else {
        const std::vector<uint8_t> at = b.u32({16});
        b.bytes.insert(b.bytes.end(), at.begin(), at.end());
        b.pad(4);
        b.bytes.insert(b.bytes.end(), payload.begin(), payload.end());
    }
    OneEntry e{b.map(), nullptr};
    if (le)
        e.entry = std::make_unique<TiffEntry>(e.file.get(), 0, 0);
    else
        e.entry = std::make_unique<TiffEntryBE>(e.file.get(), 0, 0);
    return e;
}

std::vector<uint8_t> f32(float v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

std::vector<uint8_t> f64(double v)
{
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

} // namespace

TEST(TiffEntry, Accessors)
{
    using Read = std::function<double(const TiffEntry &)>;
    struct Case {
        const char *name;
        bool le;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> payload;
        Read read;
        double value;
        const char *error;
    };
    const Read getShort1 = [](const TiffEntry &e) { return e.getShort(1); };
    const Read getShort0 = [](const TiffEntry &e) { return e.getShort(0); };
    const Read getInt0 = [](const TiffEntry &e) { return e.getInt(0); };
    const Read getInt1 = [](const TiffEntry &e) { return e.getInt(1); };
    const Read getSShort0 = [](const TiffEntry &e) { return e.getSShort(0); };
    const Read getSInt0 = [](const TiffEntry &e) { return e.getSInt(0); };
    const Read getFloat0 = [](const TiffEntry &e) { return e.getFloat(0); };
    const Read getFloat1 = [](const TiffEntry &e) { return e.getFloat(1); };
    const Case cases[] = {
        {"short le", true, 3, 2, {1, 2, 3, 4}, getShort1, 0x0403, ""},
        {"short be", false, 3, 2, {1, 2, 3, 4}, getShort1, 0x0304, ""},
        {"byte through getShort be", false, 1, 3, {7, 8, 9}, getShort1, 8, ""},
        {"byte through getShort le", true, 1, 3, {7, 8, 9}, getShort1, 0,
         "TIFF, getShort: Wrong type 1 encountered. Expected Short or Undefined on 0x100"},
        {"byte past end be", false, 1, 1, {7}, getShort1, 0, "TIFF, getByte: Trying to read out of bounds"},
        {"short of long", true, 4, 1, {1, 0, 0, 0}, getShort0, 0,
         "TIFF, getShort: Wrong type 4 encountered. Expected Short or Undefined on 0x100"},
        {"short past end", true, 3, 1, {1, 0}, getShort1, 0, "TIFF, getShort: Trying to read out of bounds"},
        {"empty short be", false, 3, 0, {}, getShort0, 0, "TIFF, getShort: Trying to read out of bounds"},
        {"int of short", true, 3, 1, {5, 0}, getInt0, 5, ""},
        {"int of rational", true, 5, 1, {1, 0, 0, 0, 2, 0, 0, 0}, getInt1, 2, ""},
        {"int of ascii le", true, 2, 4, {'a', 'b', 'c', 0}, getInt0, 0,
         "TIFF, getInt: Wrong type 2 encountered. Expected Long, Offset, Rational or Undefined on 0x100"},
        {"int of ascii be", false, 2, 4, {'a', 'b', 'c', 0}, getInt0, 0,
         "TIFF, getInt: Wrong type 2 encountered. Expected Long, Offset or Undefined on 0x100"},
        {"int past end", true, 4, 1, {1, 0, 0, 0}, getInt1, 0, "TIFF, getInt: Trying to read out of bounds"},
        {"int be", false, 4, 1, {0, 0, 1, 2}, getInt0, 0x102, ""},
        {"sshort", true, 8, 1, {0xFE, 0xFF}, getSShort0, -2, ""},
        {"sshort be", false, 8, 1, {0xFF, 0xFE}, getSShort0, -2, ""},
        {"sshort of short", true, 3, 1, {1, 0}, getSShort0, 0,
         "TIFF, getSShort: Wrong type 3 encountered. Expected Short or Undefined on 0x100"},
        {"sshort past end", true, 8, 0, {}, getSShort0, 0, "TIFF, getSShort: Trying to read out of bounds"},
        {"sint of sshort", true, 8, 1, {0xFD, 0xFF}, getSInt0, -3, ""},
        {"sint", false, 9, 1, {0xFF, 0xFF, 0xFF, 0xF0}, getSInt0, -16, ""},
        {"sint of long", true, 4, 1, {1, 0, 0, 0}, getSInt0, 0,
         "TIFF, getSInt: Wrong type 4 encountered. Expected SLong or Undefined on 0x100"},
        {"sint past end", true, 9, 0, {}, getSInt0, 0, "TIFF, getSInt: Trying to read out of bounds"},
        {"float of rational", true, 5, 1, {3, 0, 0, 0, 2, 0, 0, 0}, getFloat0, 1.5, ""},
        {"float of rational /0", true, 5, 1, {3, 0, 0, 0, 0, 0, 0, 0}, getFloat0, 0, ""},
        {"float of srational", false, 10, 1, {0xFF, 0xFF, 0xFF, 0xFD, 0, 0, 0, 2}, getFloat0, -1.5, ""},
        {"float of srational /0", true, 10, 1, {0xFD, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, getFloat0, 0, ""},
        {"float of short", true, 3, 1, {9, 0}, getFloat0, 9, ""},
        {"float of sshort", true, 8, 1, {0xF7, 0xFF}, getFloat0, -9, ""},
        {"float", true, 11, 1, f32(0.25f), getFloat0, 0.25, ""},
        {"double", true, 12, 1, f64(-2.5), getFloat0, -2.5, ""},
        {"float of ascii", true, 2, 2, {'a', 0}, getFloat0, 0,
         "TIFF, getFloat: Wrong type 0x2 encountered. Expected Float or something convertible on 0x100"},
        {"float past end", true, 5, 1, {3, 0, 0, 0, 2, 0, 0, 0}, getFloat1, 0, "TIFF, getFloat: Trying to read out of bounds"},
    };
    for (const Case &c : cases) {
        OneEntry e = makeEntry(c.le, c.type, c.count, c.payload);
        double got = 0;
        const std::string error = errorOf<TiffParserException>([&] { got = c.read(*e.entry); });
        EXPECT_EQ(error, c.error) << c.name;
        if (!*c.error)
            EXPECT_DOUBLE_EQ(got, c.value) << c.name;
    }
}

TEST(TiffEntry, StringsAndReplacedData)
{
    // The last byte is forced to zero; the text ends at the first zero.
    OneEntry noZero = makeEntry(true, 2, 5, {'N', 'I', 'K', 'O', 'N'});
    EXPECT_EQ(noZero.entry->getString(), "NIKO");
    OneEntry inner = makeEntry(true, 1, 6, {'a', 0, 'b', 'c', 'd', 'e'});
    EXPECT_EQ(inner.entry->getString(), "a");
    EXPECT_EQ(makeEntry(true, 2, 0, {}).entry->getString(), "");
    EXPECT_EQ(errorOf<TiffParserException>([] { makeEntry(true, 3, 1, {1, 0}).entry->getString(); }),
              "TIFF, getString: Wrong type 0x3 encountered. Expected Ascii or Byte");

    OneEntry longs = makeEntry(true, 4, 2, {1, 0, 0, 0, 2, 0, 0, 0});
    const uint8_t patch[4] = {9, 0, 0, 0};
    longs.entry->replaceData(patch, 4);
    EXPECT_EQ(longs.entry->getInt(0), 9u);
    EXPECT_EQ(longs.entry->getInt(1), 2u);
    // The file itself is untouched.
    EXPECT_EQ(longs.file->getData(16, 1)[0], 1);
    const uint8_t big[9] = {};
    EXPECT_EQ(errorOf<TiffParserException>([&] { longs.entry->replaceData(big, 9); }),
              "TIFF, data set larger than entry size given");
    OneEntry beShorts = makeEntry(false, 3, 2, {0, 1, 0, 2});
    EXPECT_EQ(errorOf<TiffParserException>([&] { beShorts.entry->replaceData(patch, 2); }),
              "TIFF, Unable to set data on byteswapped platforms (unsupported)");
    OneEntry beBytes = makeEntry(false, 7, 3, {1, 2, 3});
    beBytes.entry->replaceData(patch, 1);
    EXPECT_EQ(beBytes.entry->getByte(0), 9);
}

TEST(TiffEntry, ReadingFromTheFile)
{
    // Unknown type, a payload too large for 32 bits, a payload outside.
    EXPECT_EQ(errorOf<TiffParserException>([] { makeEntry(true, 14, 1, {0}); }),
              "Error reading TIFF structure. Unknown Type 0xe encountered.");
    EXPECT_EQ(errorOf<TiffParserException>([] { makeEntry(true, 12, 0x20000000, {0}); }),
              "TIFF entry is supposedly 4294967296 bytes");
    EXPECT_EQ(errorOf<IOException>([] { makeEntry(true, 4, 100, {1, 2, 3, 4, 5, 6, 7, 8}); }),
              "FileMap: Attempting to read file out of bounds.");

    // Payload offsets of maker notes may count from their IFD.
    TiffBuilder b = TiffBuilder::raw(true);
    b.bytes = {0x01, 0x00, 0x02, 0x00, 0x06, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
    b.pad(16);
    const char text[] = "HELLO";
    std::memcpy(&b.bytes[20], text, 6);
    auto file = b.map();
    TiffEntry e(file.get(), 0, 12);
    EXPECT_EQ(e.parent_offset, 12u);
    EXPECT_EQ(e.getString(), "\x08");
    e.rebaseToParent();
    EXPECT_EQ(e.data_offset, 20u);
    EXPECT_EQ(e.parent_offset, 0u);
    EXPECT_EQ(e.getString(), "HELLO");
}
