#include "rawengine/tests/PanaSamsungDecode.h"

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/Rw2Decoder.h"
#include "rawengine/decoders/TiffParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

using namespace RawSpeed;
using namespace codingtest;
using tifftest::errorOf;
using tifftest::keepSeed;
using tifftest::mapOf;

namespace {

// Bad pixels stay as decoded.
Decoded decode(const std::vector<uint8_t> &bytes, const Hints &hints = {}, bool metadata = false)
{
    return decodeFile(bytes, hints, metadata, false);
}

Rw2Spec spec(Rw2Coding c, uint16_t compression = 0, uint16_t bits = 0)
{
    Rw2Spec s;
    s.coding = c;
    s.compression = compression;
    s.bits = bits;
    return s;
}

const char *codingName(Rw2Coding c)
{
    switch (c) {
    case Rw2Coding::Classic: return "classic";
    case Rw2Coding::Packed12: return "packed12";
    case Rw2Coding::Packed14: return "packed14";
    case Rw2Coding::Format6_12: return "format6-12";
    case Rw2Coding::Format6_14: return "format6-14";
    case Rw2Coding::Format6_16: return "format6-16";
    case Rw2Coding::Format8: return "format8";
    case Rw2Coding::Unpacked16: return "old-unpacked16";
    case Rw2Coding::Packed12Control: return "old-packed12";
    }
    return "?";
}

// Every coding and layout choice gives back the encoder's pixels, which
// are the test pattern itself, at one and at several threads.
TEST(Rw2Decoder, EveryCodingRoundTrips)
{
    struct Case {
        const char *name;
        Rw2Spec spec;
        Hints hints;
        uint32_t width = 154, height = 240;
    };
    Rw2Spec old16 = spec(Rw2Coding::Unpacked16), old12 = spec(Rw2Coding::Packed12Control),
            oldClassic = spec(Rw2Coding::Classic);
    old16.oldLayout = old12.oldLayout = oldClassic.oldLayout = true;
    Rw2Spec format7 = spec(Rw2Coding::Packed14, 7, 14);
    format7.splitBlocks = false;
    const std::vector<Case> cases = {
        {"classic", spec(Rw2Coding::Classic), {}},
        {"packed 12 (compression 5)", spec(Rw2Coding::Packed12), {}},
        {"packed 14 (compression 5)", spec(Rw2Coding::Packed14), {}},
        {"packed 12 by hint", spec(Rw2Coding::Packed12, 4, 12), {{"packed12", ""}}},
        {"packed 14 by hint", spec(Rw2Coding::Packed14, 4, 14), {{"packed14", ""}}},
        {"format 6 with packed14 hint stays format 6", spec(Rw2Coding::Format6_12), {{"packed14", ""}}},
        {"format 6, 12 bits", spec(Rw2Coding::Format6_12), {}},
        {"format 6, 14 bits", spec(Rw2Coding::Format6_14), {}},
        {"format 7 offset", format7, {{"format7_offset", ""}}},
        {"compression 7 at 14 bits without the hint: row coding", spec(Rw2Coding::Classic, 7, 14), {}},
        {"format 8", spec(Rw2Coding::Format8), {}},
        {"old layout, 16-bit samples", old16, {}},
        {"old layout, 12-bit packed", old12, {}},
        // Classic data is smaller than 1.5 bytes per pixel only for images
        // larger than a block.
        {"old layout, classic", oldClassic, {}, 140, 120},
    };
    for (const Case &c : cases) {
        Rw2Spec s = c.spec;
        s.pixels = testPattern(c.width, c.height);
        const Rw2File f = buildRw2(s);
        ASSERT_EQ(f.decoded.v, s.pixels.v) << c.name << ": the encoder cannot store the pattern";
        for (int threads : {1, 3}) {
            rawDecoderThreadCount = threads;
            const Decoded d = decode(f.bytes, c.hints);
            ASSERT_EQ(d.error, "") << c.name;
            EXPECT_EQ(firstDifference(d.img, f.decoded), "") << c.name << " at " << threads << " threads";
            EXPECT_TRUE(d.img->getErrors().empty()) << c.name;
        }
        rawDecoderThreadCount = 1;
    }
    // Noise: the block codings cannot store it exactly, and reach for every
    // shift and the low-bit masking; the decoder must give exactly what the
    // encoder meant.
    for (Rw2Coding coding : {Rw2Coding::Classic, Rw2Coding::Format6_12, Rw2Coding::Format6_14}) {
        Rw2Spec s = spec(coding);
        s.pixels = testPattern(154, 40);
        uint32_t seed = 12345;
        for (uint16_t &v : s.pixels.v) {
            seed = seed * 1103515245u + 12345u;
            v = uint16_t((seed >> 8) % (coding == Rw2Coding::Format6_14 ? 16384 : 4096));
        }
        const Rw2File f = buildRw2(s);
        EXPECT_NE(f.decoded.v, s.pixels.v);
        const Decoded d = decode(f.bytes);
        ASSERT_EQ(d.error, "") << codingName(coding);
        EXPECT_EQ(firstDifference(d.img, f.decoded), "") << codingName(coding) << " on noise";
    }
    // Seeds for the fuzz targets and rawprobe: one small file per coding.
    for (Rw2Coding coding : {Rw2Coding::Classic, Rw2Coding::Packed12, Rw2Coding::Packed14, Rw2Coding::Format6_12,
                             Rw2Coding::Format6_14, Rw2Coding::Format6_16, Rw2Coding::Format8}) {
        Rw2Spec s = spec(coding);
        s.pixels = testPattern(308, 48);
        keepSeed(std::string("rw2-") + codingName(coding) + ".rw2", buildRw2(s).bytes);
    }
}

TEST(Rw2Decoder, LayoutAndCodingEdgeCases)
{
    struct Case {
        const char *name;
        Rw2Spec spec;
        uint32_t width, height;
        Hints hints;
        std::string error;   // thrown text, or ""
        std::string noted;   // an image error, or ""
        std::function<void(const RawImage &, const Rw2File &)> check;
    };
    Rw2Spec twoStrips = spec(Rw2Coding::Packed12);
    twoStrips.noRawOffset = true;
    twoStrips.extra = {TiffBuilder().longs(280, {8, 8})};
    Rw2Spec zeroEven = spec(Rw2Coding::Classic);
    zeroEven.zeroFlags = {0, 2, 4, 6, 8, 10, 12};
    Rw2Spec zeroOdd = spec(Rw2Coding::Classic);
    zeroOdd.zeroFlags = {1, 3, 13};
    Rw2Spec noData = spec(Rw2Coding::Classic);
    noData.noRawOffset = true;
    auto pixel = [](const RawImage &img, uint32_t x, uint32_t y) {
        return reinterpret_cast<const uint16_t *>(img->getData(x, y))[0];
    };
    const std::vector<Case> cases = {
        {"tag 280 of count 2", twoStrips, 20, 2, {}, "RW2 Decoder: Multiple Strips found: 2", "", nullptr},
        {"no image data", noData, 14, 1, {}, "RW2 Decoder: No image data found", "", nullptr},
        // Flags of 0 keep the predictor (0 here) up to i = 11; at 12 and 13
        // the four low bits are read all the same.
        {"zero flags, even sites", zeroEven, 14, 1, {}, "", "",
         [&](const RawImage &img, const Rw2File &f) {
             for (uint32_t i = 0; i <= 10; i += 2)
                 EXPECT_EQ(pixel(img, i, 0), 0) << i;
             EXPECT_EQ(pixel(img, 12, 0), f.decoded.at(12, 0));
             EXPECT_EQ(pixel(img, 12, 0), testPattern(14, 1).at(12, 0) & 15);
             // Every site whose predictor is 0 is listed as bad.
             EXPECT_EQ(img->mBadPixelPositions.size(), 6u);
         }},
        {"zero flags, odd sites", zeroOdd, 14, 1, {}, "", "",
         [&](const RawImage &img, const Rw2File &f) {
             EXPECT_EQ(pixel(img, 1, 0), 0);
             EXPECT_EQ(pixel(img, 3, 0), 0);
             EXPECT_NE(pixel(img, 5, 0), 0);
             EXPECT_EQ(pixel(img, 13, 0), f.decoded.at(13, 0));
             EXPECT_EQ(img->mBadPixelPositions, (std::vector<uint32_t>{1, 3}));
         }},
        {"zero_is_not_bad", zeroEven, 14, 1, {{"zero_is_not_bad", ""}}, "", "",
         [](const RawImage &img, const Rw2File &) { EXPECT_TRUE(img->mBadPixelPositions.empty()); }},
        {"packed 12, width 4000", spec(Rw2Coding::Packed12), 4000, 2, {}, "", "", nullptr},
        {"packed 12, width 4001 drops 9 sites of the last group", spec(Rw2Coding::Packed12), 4001, 2, {}, "", "",
         nullptr},
        {"format 6, 16 bits fills two of eight sites", spec(Rw2Coding::Format6_16), 32, 4, {}, "",
         "RW2 Decoder: format 6 with 16 bits per sample stores two of every eight pixels; the other six are left at 0",
         [&](const RawImage &img, const Rw2File &) {
             const Pixels p = testPattern(32, 4);
             for (uint32_t x = 0; x < 32; ++x)
                 EXPECT_EQ(pixel(img, x, 1), x % 8 < 2 ? p.at(x, 1) : 0) << x;
         }},
    };
    for (const Case &c : cases) {
        Rw2Spec s = c.spec;
        s.pixels = testPattern(c.width, c.height);
        const Rw2File f = buildRw2(s);
        const Decoded d = decode(f.bytes, c.hints);
        EXPECT_EQ(d.error, c.error) << c.name;
        if (!c.error.empty())
            continue;
        EXPECT_EQ(firstDifference(d.img, f.decoded), "") << c.name;
        const std::vector<std::string> errors = d.img->getErrors();
        EXPECT_EQ(errors.empty() ? "" : errors.front(), c.noted) << c.name;
        if (c.check)
            c.check(d.img, f);
    }
    // Sizes far beyond what the data can hold are refused before the image
    // memory is taken.
    {
        Rw2Spec s = spec(Rw2Coding::Packed12);
        s.pixels = testPattern(60000, 1);
        s.tagHeight = 60000;
        const Decoded d = decode(buildRw2(s).bytes);
        EXPECT_EQ(d.error.rfind("RW2 Decoder: an image of 60000x60000 cannot come from", 0), 0u) << d.error;
    }
    // The 4001-wide rows take 401 groups: the second row starts 401 x 16
    // bytes in, so a file holding only 400 groups per row falls short.
    {
        Rw2Spec s = spec(Rw2Coding::Packed12);
        s.pixels = testPattern(4001, 2);
        EXPECT_EQ(Rw2Decoder::completeRows(401 * 16 * 2, 401 * 16, 2, 0), 2u);
        EXPECT_EQ(Rw2Decoder::completeRows(400 * 16 * 2, 401 * 16, 2, 0), 1u);
    }
}

TEST(Rw2Decoder, AspectModes)
{
    struct Case {
        uint32_t width, height;
        const char *mode;
    };
    const Case cases[] = {{3000, 2000, "3:2"}, {4000, 3000, "4:3"}, {1920, 1080, "16:9"}, {2000, 2000, "1:1"}};
    for (const Case &c : cases) {
        // A part of the rows is enough: the size comes from the tags (a file
        // with far fewer bytes than the size asks for is refused).
        Rw2Spec s;
        s.coding = Rw2Coding::Packed12;
        s.pixels = testPattern(c.width, c.height / 64);
        s.tagHeight = uint16_t(c.height);
        const Rw2File f = buildRw2(s);
        const Decoded d = decode(f.bytes);
        ASSERT_EQ(d.error, "") << c.mode;
        auto *rw2 = dynamic_cast<Rw2Decoder *>(d.decoder.get());
        ASSERT_NE(rw2, nullptr);
        EXPECT_EQ(rw2->aspectMode(), c.mode);
        EXPECT_EQ(d.img->getErrors(), std::vector<std::string>{"Image truncated (file is too short)"});
    }
    // Before decoding there is no mode.
    Rw2Spec s;
    s.pixels = testPattern(14, 2);
    auto file = mapOf(buildRw2(s).bytes);
    TiffParser parser(file.get());
    auto decoder = parser.makeDecoder();
    EXPECT_EQ(dynamic_cast<Rw2Decoder &>(*decoder).aspectMode(), "");
}

TEST(Rw2Decoder, LevelsWhiteBalanceCropsAndCfa)
{
    TiffBuilder t;
    const std::vector<Entry> levels = {t.shorts(24, {1}), t.shorts(25, {1}), t.shorts(26, {1}),
                                       t.shorts(28, {100}), t.shorts(29, {110}), t.shorts(30, {120})};
    struct Case {
        const char *name;
        std::vector<Entry> extra;
        Hints hints;
        std::function<void(const RawImage &)> check;
        std::string model = "DMC-TEST";
    };
    auto with = [&](std::vector<Entry> more) {
        std::vector<Entry> all = levels;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Pixels pattern = testPattern(154, 20);
    auto pixel = [](const RawImage &img, uint32_t x, uint32_t y) {
        return reinterpret_cast<const uint16_t *>(img->getData(x, y))[0];
    };
    const std::vector<Case> cases = {
        {"black levels carry a bias of 15", levels, {},
         [](const RawImage &img) {
             EXPECT_EQ(std::vector<int>(img->blackLevelSeparate, img->blackLevelSeparate + 4),
                       (std::vector<int>{115, 125, 125, 135}));
             EXPECT_EQ(img->blackLevel, 125);
         }},
        {"dontAddBlackLevelBias", levels, {{"dontAddBlackLevelBias", ""}},
         [](const RawImage &img) {
             EXPECT_EQ(std::vector<int>(img->blackLevelSeparate, img->blackLevelSeparate + 4),
                       (std::vector<int>{100, 110, 110, 120}));
             EXPECT_EQ(img->blackLevel, 110);
         }},
        {"fixVariableBlackLevel", levels, {{"fixVariableBlackLevel", ""}},
         [&](const RawImage &img) {
             EXPECT_EQ(std::vector<int>(img->blackLevelSeparate, img->blackLevelSeparate + 4),
                       (std::vector<int>{135, 135, 135, 135}));
             EXPECT_EQ(pixel(img, 5, 5), pattern.at(5, 5));
         }},
        {"fixVariableBlackLevel without bias lifts the pixels by 15", levels,
         {{"fixVariableBlackLevel", ""}, {"dontAddBlackLevelBias", ""}},
         [&](const RawImage &img) {
             EXPECT_EQ(pixel(img, 5, 5), pattern.at(5, 5) + 15);
             EXPECT_EQ(pixel(img, 4, 4), pattern.at(4, 4) + 15);
             EXPECT_EQ(img->blackLevel, 120);
         }},
        {"white balance", {t.shorts(36, {500}), t.shorts(37, {256}), t.shorts(38, {700}), t.shorts(17, {1}),
                           t.shorts(18, {2})}, {},
         [](const RawImage &img) {
             EXPECT_EQ(std::vector<float>(img->wbCoeffs, img->wbCoeffs + 3), (std::vector<float>{500, 256, 700}));
         }},
        {"old white balance", {t.shorts(17, {480}), t.shorts(18, {620})}, {},
         [](const RawImage &img) {
             EXPECT_EQ(std::vector<float>(img->wbCoeffs, img->wbCoeffs + 3), (std::vector<float>{480, 256, 620}));
         }},
        {"white point is the smallest", {t.shorts(14, {4000}), t.shorts(15, {3900}), t.shorts(16, {4095})}, {},
         [](const RawImage &img) { EXPECT_EQ(img->whitePoint, 3900); }},
        {"downshiftWhite1If2bit", {t.shorts(14, {0x3FFF}), t.shorts(15, {0x3FFF}), t.shorts(16, {0x3FFF})},
         {{"downshiftWhite1If2bit", ""}}, [](const RawImage &img) { EXPECT_EQ(img->whitePoint, 0xFFF); }},
        {"white without the hint", {t.shorts(14, {0x3FFF}), t.shorts(15, {0x3FFF}), t.shorts(16, {0x3FFF})}, {},
         [](const RawImage &img) { EXPECT_EQ(img->whitePoint, 0x3FFF); }},
        {"inCameraCrop", {t.shorts(4, {2}), t.shorts(5, {4}), t.shorts(6, {18}), t.shorts(7, {140})},
         {{"inCameraCrop", ""}},
         [&](const RawImage &img) {
             EXPECT_EQ(img->getCropOffset(), iPoint2D(4, 2));
             EXPECT_EQ(img->dim, iPoint2D(136, 16));
             EXPECT_EQ(pixel(img, 0, 0), pattern.at(4, 2));
         }},
        {"zeroTopLeftInCameraCrop", {t.shorts(4, {2}), t.shorts(5, {4}), t.shorts(6, {18}), t.shorts(7, {140})},
         {{"inCameraCrop", ""}, {"zeroTopLeftInCameraCrop", ""}},
         [](const RawImage &img) {
             EXPECT_EQ(img->getCropOffset(), iPoint2D(0, 0));
             EXPECT_EQ(img->dim, iPoint2D(136, 16));
         }},
        {"checkBayerLayout 3", {t.shorts(9, {3})}, {{"checkBayerLayout", ""}},
         [](const RawImage &img) {
             EXPECT_EQ(img->cfa.getColorAt(0, 0), CFA_GREEN);
             EXPECT_EQ(img->cfa.getColorAt(1, 0), CFA_BLUE);
             EXPECT_EQ(img->cfa.getColorAt(0, 1), CFA_RED);
         }},
        {"DMC-G7 reads the layout without the hint", {t.shorts(9, {3})}, {},
         [](const RawImage &img) { EXPECT_EQ(img->cfa.getColorAt(0, 0), CFA_GREEN); }, "DMC-G7"},
        {"ISO falls back to tag 55", {t.shorts(23, {0xFFFF}), t.shorts(55, {400})}, {},
         [](const RawImage &img) { EXPECT_EQ(img->metadata.isoSpeed, 400); }},
    };
    for (const Case &c : cases) {
        Rw2Spec s;
        s.coding = Rw2Coding::Packed12;
        s.pixels = pattern;
        s.extra = c.extra;
        s.model = c.model;
        const Rw2File f = buildRw2(s);
        const Decoded d = decode(f.bytes, c.hints, true);
        ASSERT_EQ(d.error, "") << c.name;
        SCOPED_TRACE(c.name);
        c.check(d.img);
    }
    // Without the hint the CFA is blue-green over green-red.
    {
        Rw2Spec s;
        s.coding = Rw2Coding::Packed12;
        s.pixels = pattern;
        s.extra = {t.shorts(9, {3})};
        const Decoded d = decode(buildRw2(s).bytes, {}, true);
        EXPECT_EQ(d.img->cfa.getColorAt(0, 0), CFA_BLUE);
        EXPECT_EQ(d.img->cfa.getColorAt(1, 0), CFA_GREEN);
        EXPECT_EQ(d.img->cfa.getColorAt(0, 1), CFA_GREEN2);
        EXPECT_EQ(d.img->cfa.getColorAt(1, 1), CFA_RED);
        EXPECT_EQ(d.img->metadata.make, "Panasonic");
        // Not in the (empty) camera list: the mode is kept all the same.
        EXPECT_EQ(d.img->metadata.mode, "16:9");
    }
}

// Cut files give a decoder error or an image with "Image truncated"
// recorded, never a read past the data.
TEST(Rw2Decoder, TruncatedFilesFailCleanly)
{
    for (Rw2Coding coding : {Rw2Coding::Classic, Rw2Coding::Packed12, Rw2Coding::Packed14, Rw2Coding::Format6_12,
                             Rw2Coding::Format6_14, Rw2Coding::Format8, Rw2Coding::Unpacked16,
                             Rw2Coding::Packed12Control}) {
        Rw2Spec s;
        s.coding = coding;
        s.oldLayout = coding == Rw2Coding::Unpacked16 || coding == Rw2Coding::Packed12Control;
        s.pixels = testPattern(154, 240);
        const Rw2File f = buildRw2(s);
        const size_t dataLen = f.bytes.size() - f.dataOffset;
        for (double keep : {0.0, 0.001, 0.3, 0.7, 0.999}) {
            std::vector<uint8_t> bytes(f.bytes.begin(), f.bytes.begin() + long(f.dataOffset + dataLen * keep));
            const Decoded d = decode(bytes);
            SCOPED_TRACE(std::string(codingName(coding)) + " keeping " + std::to_string(keep));
            if (d.error.empty() && s.oldLayout) {
                // The old layout's coding follows the data size, so a cut
                // file may read as another coding; it must only not crash.
            } else if (d.error.empty()) {
                // Cutting only the padding of the last block loses nothing.
                const std::vector<std::string> errors = d.img->getErrors();
                if (errors.empty())
                    EXPECT_EQ(firstDifference(d.img, f.decoded), "");
                else
                    EXPECT_EQ(errors.front(), "Image truncated (file is too short)");
            } else {
                EXPECT_TRUE(d.error.rfind("RW2 Decoder", 0) == 0 || d.error.rfind("Panasonic RAW", 0) == 0 ||
                            d.error.find("Not enough data") != std::string::npos)
                    << d.error;
            }
        }
    }
}

TEST(Rw2Decoder, Format8BrokenStreams)
{
    Rw2Spec s;
    s.coding = Rw2Coding::Format8;
    s.pixels = testPattern(40, 8);
    Rw2File f = buildRw2(s);
    // All-ones bits match no code of the table (its longest code is
    // 11111111111110).
    {
        std::vector<uint8_t> bytes = f.bytes;
        std::fill(bytes.begin() + f.dataOffset, bytes.begin() + f.dataOffset + 8, 0xFF);
        const Decoded d = decode(bytes);
        EXPECT_EQ(d.error, "RW2 Decoder: invalid Huffman code in strip 0");
    }
}

TEST(Rw2Decoder, MetadataOnlyFileEndsWithAClearError)
{
    std::ifstream in(std::string(HD_TESTDATA_DIR) + "/raw/partial/exiftool_Panasonic.rw2", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Decoded d = decode(bytes);
    EXPECT_FALSE(d.error.empty());
    EXPECT_EQ(d.error.rfind("RW2 Decoder", 0), 0u) << d.error;
}

} // namespace
