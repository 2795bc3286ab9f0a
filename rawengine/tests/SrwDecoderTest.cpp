#include "rawengine/tests/PanaSamsungDecode.h"

#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/SrwDecoder.h"
#include "rawengine/decoders/TiffParser.h"

#include <libraw/libraw.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

using namespace RawSpeed;
using namespace codingtest;
using tifftest::errorOf;
using tifftest::keepSeed;
using tifftest::mapOf;

namespace {

Decoded decode(const std::vector<uint8_t> &bytes, const Hints &hints = {}, bool metadata = false)
{
    return decodeFile(bytes, hints, metadata, true);
}

// A pattern whose first column jumps between rows 1 and 2 and comes back
// in row 2 near row 0: only a predictor two rows up keeps its differences
// small, and one from the row above would leave 13 bits.
Pixels twoRowsUpPattern()
{
    Pixels p = testPattern(32, 6);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            p.at(x, y) = uint16_t(y % 2 ? 3000 + 10 * y : 100 + 3 * y);
    return p;
}

TEST(SrwDecoder, EveryCodingRoundTrips)
{
    struct Case {
        const char *name;
        SrwSpec spec;
        Hints hints;
        Pixels pixels;
    };
    auto spec = [](SrwCoding c, uint16_t compression = 0, uint16_t bits = 12) {
        SrwSpec s;
        s.coding = c;
        s.compression = compression;
        s.bits = bits;
        return s;
    };
    SrwSpec motionAllFlagsOff = spec(SrwCoding::Motion32773);
    motionAllFlagsOff.flags32773 = 0;
    SrwSpec everyMotion = spec(SrwCoding::Motion32773);
    everyMotion.flags32773 = 0;
    everyMotion.cycleMotions = true;
    SrwSpec allUp = spec(SrwCoding::Lines32770);
    allUp.up = [](uint32_t, uint32_t y) { return y >= 1; };
    SrwSpec firstRowsUp = spec(SrwCoding::Lines32770);
    firstRowsUp.up = [](uint32_t x, uint32_t) { return x % 32 == 0; };
    const Pixels pattern = testPattern(64, 24);
    const std::vector<Case> cases = {
        {"32770 at 12 bits without line table: most significant bit first", spec(SrwCoding::Uncompressed12Msb), {},
         pattern},
        {"32770 at 12 bits, msb_override false", spec(SrwCoding::Uncompressed12Lsb), {{"msb_override", "false"}},
         pattern},
        {"32769: least significant bit first", spec(SrwCoding::Uncompressed12Lsb, 32769), {}, pattern},
        {"32769, msb_override true", spec(SrwCoding::Uncompressed12Msb, 32769), {{"msb_override", "true"}},
         pattern},
        {"32769, 16 bits", spec(SrwCoding::Uncompressed16, 32769, 16), {}, pattern},
        {"32770 with line table", spec(SrwCoding::Lines32770), {}, pattern},
        {"32770, every block upward", allUp, {}, pattern},
        {"32770, upward from row 0", firstRowsUp, {}, pattern},
        {"32770, odd height: the last row is not swapped", spec(SrwCoding::Lines32770), {}, testPattern(64, 5)},
        {"32772", spec(SrwCoding::Coded32772), {}, pattern},
        {"32772, predictors two rows up", spec(SrwCoding::Coded32772), {}, twoRowsUpPattern()},
        {"32773, one-bit motion, no scaling", spec(SrwCoding::Motion32773), {}, pattern},
        {"32773, three-bit motion and scale codes", motionAllFlagsOff, {}, pattern},
        {"32773, odd rows", motionAllFlagsOff, {}, testPattern(48, 7)},
        {"32773, every motion", everyMotion, {}, pattern},
    };
    for (const Case &c : cases) {
        SrwSpec s = c.spec;
        s.pixels = c.pixels;
        const std::vector<uint8_t> bytes = buildSrw(s);
        const Decoded d = decode(bytes, c.hints);
        ASSERT_EQ(d.error, "") << c.name;
        EXPECT_EQ(firstDifference(d.img, c.pixels), "") << c.name;
        EXPECT_TRUE(d.img->getErrors().empty()) << c.name;
    }
    // The bit order of 32770 strips matters: without the hint the LSB file
    // reads differently.
    {
        SrwSpec s = spec(SrwCoding::Uncompressed12Lsb);
        s.pixels = pattern;
        EXPECT_NE(firstDifference(decode(buildSrw(s)).img, pattern), "");
    }
    for (SrwCoding coding : {SrwCoding::Uncompressed12Msb, SrwCoding::Lines32770, SrwCoding::Coded32772,
                             SrwCoding::Motion32773}) {
        SrwSpec s = spec(coding);
        s.pixels = testPattern(320, 48);
        static const char *names[] = {"uncompressed", "", "", "32770", "32772", "32773"};
        keepSeed(std::string("srw-") + names[int(coding)] + ".srw", buildSrw(s));
    }
}

// LibRaw reads the uncompressed and line-table files (not the 32772 and
// 32773 ones) on its own: it must see the same pixels, so that the test
// encoder and the decoder cannot share one misreading of the format.
TEST(SrwDecoder, LibRawReadsTheSameLineTableAndStripFiles)
{
    for (SrwCoding coding : {SrwCoding::Uncompressed12Msb, SrwCoding::Lines32770}) {
        SrwSpec s;
        s.coding = coding;
        s.pixels = testPattern(320, 48);
        const std::vector<uint8_t> bytes = buildSrw(s);
        LibRaw lr;
        std::vector<uint8_t> copy = bytes; // open_buffer takes a non-const pointer
        ASSERT_EQ(lr.open_buffer(copy.data(), copy.size()), LIBRAW_SUCCESS);
        ASSERT_EQ(lr.unpack(), LIBRAW_SUCCESS);
        ASSERT_NE(lr.imgdata.rawdata.raw_image, nullptr);
        const uint32_t w = lr.imgdata.sizes.raw_width, h = lr.imgdata.sizes.raw_height;
        ASSERT_EQ(w, 320u);
        ASSERT_EQ(h, 48u);
        const uint32_t pitch = lr.imgdata.sizes.raw_pitch / 2;
        Pixels theirs{w, h, std::vector<uint16_t>(size_t(w) * h)};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                theirs.at(x, y) = lr.imgdata.rawdata.raw_image[size_t(y) * pitch + x];
        const Decoded d = decode(bytes);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(firstDifference(d.img, theirs), "") << int(coding);
    }
}

TEST(SrwDecoder, BrokenFiles)
{
    struct Case {
        const char *name;
        SrwSpec spec;
        size_t cutTo; // 0: keep the file whole
        std::string error;
        std::string noted;
    };
    SrwSpec motion3 = SrwSpec{};
    motion3.coding = SrwCoding::Motion32773;
    motion3.firstMotion = 3;
    SrwSpec unknown = SrwSpec{};
    unknown.coding = SrwCoding::Coded32772;
    unknown.compression = 32771;
    SrwSpec twoSlices = SrwSpec{};
    twoSlices.coding = SrwCoding::Coded32772;
    twoSlices.extra = {TiffBuilder().longs(273, {8, 8})};
    const std::vector<Case> cases = {
        {"32773 starting with motion 3", motion3, 0,
         "SRW Decoder: At start of image and motion isn't 7. File corrupted?", ""},
        {"unknown compression", unknown, 0, "Srw Decoder: Unsupported compression", ""},
        {"32772 in two slices", twoSlices, 0, "Srw Decoder: Only one slice supported, found 2", ""},
    };
    for (const Case &c : cases) {
        SrwSpec s = c.spec;
        s.pixels = testPattern(64, 8);
        std::vector<uint8_t> bytes = buildSrw(s);
        if (c.cutTo)
            bytes.resize(c.cutTo);
        const Decoded d = decode(bytes);
        EXPECT_EQ(d.error, c.error) << c.name;
    }
    // 32772 values above the bit depth stop the decode; the rows before
    // stay.
    {
        SrwSpec s;
        s.coding = SrwCoding::Coded32772;
        s.bits = 10; // the pattern needs 11 bits
        s.pixels = testPattern(64, 8);
        const Decoded d = decode(buildSrw(s));
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.img->getErrors(), std::vector<std::string>{"SRW: Error: decoded value out of bounds at 0:0"});
    }
    // Cut files: a decoder error, or for the codings that keep what they
    // decoded, an image with the error recorded.
    for (SrwCoding coding : {SrwCoding::Lines32770, SrwCoding::Coded32772, SrwCoding::Motion32773,
                             SrwCoding::Uncompressed12Msb}) {
        SrwSpec s;
        s.coding = coding;
        s.pixels = testPattern(64, 24);
        const std::vector<uint8_t> whole = buildSrw(s);
        for (double keep : {0.5, 0.8, 0.9, 0.97}) {
            const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(whole.size() * keep));
            const Decoded d = decode(bytes);
            SCOPED_TRACE(std::to_string(int(coding)) + " keeping " + std::to_string(keep));
            if (d.error.empty())
                EXPECT_FALSE(d.img->getErrors().empty());
        }
    }
}

TEST(SrwDecoder, LineTableOutsideTheFileIsRecorded)
{
    SrwSpec s;
    s.coding = SrwCoding::Lines32770;
    s.pixels = testPattern(64, 8);
    std::vector<uint8_t> bytes = buildSrw(s);
    // The line table holds offsets from the data start; move row 5's far
    // past the end.
    auto file = mapOf(bytes);
    TiffParser parser(file.get());
    parser.parse();
    const uint32_t table = parser.RootIFD()->findEntry(40976)->getInt();
    tifftest::TiffBuilder patcher;
    patcher.bytes = bytes;
    patcher.patch32(table + 4 * 5, 0x7FFFFFF0);
    const Decoded d = decode(patcher.bytes);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.img->getErrors(),
              std::vector<std::string>{"Srw decoder: Offset outside image file, file probably truncated."});
    // Rows before the broken one are decoded.
    EXPECT_EQ(reinterpret_cast<const uint16_t *>(d.img->getData(0, 0))[3], testPattern(64, 8).at(3, 0));
}

TEST(SrwDecoder, MetadataAndWhiteBalance)
{
    TiffBuilder t;
    struct Case {
        const char *name;
        uint32_t count; // elements of each white-balance entry
        std::vector<float> wb;
    };
    const Case cases[] = {
        {"four elements: levels minus black", 4, {1000 - 64, 800 - 64, 600 - 64}},
        {"three elements leave the coefficients alone", 3, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SrwSpec s;
        s.coding = SrwCoding::Coded32772;
        s.pixels = testPattern(32, 4);
        std::vector<uint8_t> bytes = buildSrw(s);
        // A second IFD stands for the maker note: its entries' offsets count
        // from the IFD itself.
        TiffBuilder b;
        b.bytes = bytes;
        std::vector<uint32_t> levels = {1000, 800, 700, 600}, black = {64, 64, 64, 64};
        levels.resize(c.count);
        black.resize(c.count);
        auto longs = [&](uint16_t tag, const std::vector<uint32_t> &v) {
            Entry e{tag, 4, uint32_t(v.size()), {}};
            for (uint32_t x : v)
                for (int i = 0; i < 4; ++i)
                    e.payload.push_back(uint8_t(x >> (8 * i)));
            return e;
        };
        const tifftest::IfdPlace note = b.addIfd({t.longs(34855, {200}), longs(40993, levels), longs(41000, black)});
        for (uint32_t i : {1u, 2u}) {
            const uint32_t abs = get32(b.bytes, note.valueFields[i]);
            b.patch32(note.valueFields[i], abs - note.offset);
        }
        // Chain it after the first IFD.
        const uint32_t first = get32(b.bytes, 4);
        const uint32_t entries = uint32_t(b.bytes[first] | b.bytes[first + 1] << 8);
        b.patch32(first + 2 + 12 * entries, note.offset);
        const Decoded d = decode(b.bytes, {}, true);
        ASSERT_EQ(d.error, "") << c.name;
        EXPECT_EQ(std::vector<float>(d.img->wbCoeffs, d.img->wbCoeffs + 3), c.wb) << c.name;
        EXPECT_EQ(d.img->metadata.isoSpeed, 200);
        EXPECT_EQ(dynamic_cast<SrwDecoder &>(*d.decoder).bitMode(), "12bit");
    }
}

TEST(SrwDecoder, CameraCheckUsesTheBitMode)
{
    SrwSpec s;
    s.coding = SrwCoding::Coded32772;
    s.pixels = testPattern(32, 4);
    const std::vector<uint8_t> bytes = buildSrw(s);
    auto file = mapOf(bytes);
    CameraMetaData meta;
    Camera modeCam;
    modeCam.make = "SAMSUNG";
    modeCam.model = "NX-TEST";
    modeCam.mode = "12bit";
    modeCam.supported = false;
    meta.addCamera(modeCam);
    TiffParser parser(file.get());
    auto decoder = parser.makeDecoder();
    // The camera is listed with the 12bit mode and marked unsupported.
    EXPECT_EQ(errorOf<RawDecoderException>([&] { decoder->verifySupport(&meta); }),
              "Camera not supported (explicit). Sorry.");
    // Without the mode in the list the plain entry is used (none here).
    CameraMetaData empty;
    EXPECT_EQ(errorOf<RawDecoderException>([&] { decoder->verifySupport(&empty); }), "");
}

} // namespace
