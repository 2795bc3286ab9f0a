#include "rawengine/tests/X3fBuilder.h"

#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/HasselbladDecompressor.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/ThreefrDecoder.h"
#include "rawengine/decoders/TiffParser.h"
#include "rawengine/decoders/X3fParser.h"

#include <gtest/gtest.h>
#include <libraw/libraw.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

using namespace RawSpeed;
using tifftest::errorOf;
using tifftest::keepSeed;
using tifftest::loadFile;
using tifftest::mapOf;
using tifftest::TiffBuilder;

namespace {

constexpr uint16_t kAsShotNeutral = 50728;

std::unique_ptr<X3fDecoder> x3fDecoder(const FileMap &file)
{
    X3fParser parser(&file);
    std::unique_ptr<RawDecoder> d = parser.decoder();
    return std::unique_ptr<X3fDecoder>(static_cast<X3fDecoder *>(d.release()));
}

uint16_t sample(const RawImage &img, uint32_t x, uint32_t y, uint32_t c = 0)
{
    return reinterpret_cast<const uint16_t *>(img->getData(x, y))[c];
}

// The first mismatch of a three-layer image against the pattern, or "".
std::string compareLayers(const RawImage &img, uint32_t w, uint32_t h, const x3ftest::Layers &layers)
{
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                const int32_t want = std::clamp(layers(x, y, c), 0, 65535);
                if (sample(img, x, y, c) != want)
                    return "(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(c) +
                           "): " + std::to_string(sample(img, x, y, c)) + " != " + std::to_string(want);
            }
    return "";
}

struct ThreadCount {
    explicit ThreadCount(int n) : saved(rawDecoderThreadCount.load()) { rawDecoderThreadCount = n; }
    ~ThreadCount() { rawDecoderThreadCount = saved; }
    int saved;
};

CameraMetaData cameraList(const std::string &make, const std::string &model,
                          std::map<std::string, std::string> hints = {}, int decoderVersion = 0)
{
    CameraMetaData meta;
    Camera cam;
    cam.make = cam.canonical_make = make;
    cam.model = cam.canonical_model = cam.canonical_alias = model;
    cam.canonical_id = make + " " + model;
    cam.decoderVersion = decoderVersion;
    cam.hints = std::move(hints);
    meta.addCamera(cam);
    return meta;
}

} // namespace

TEST(X3fDecoder, EveryFormatDecodesThePatternBackOnOneAndSeveralThreads)
{
    struct Case {
        uint32_t format, width, height;
    };
    for (const Case c : {Case{6, 37, 25}, Case{6, 40, 30}, Case{30, 37, 25}, Case{30, 40, 30}, Case{35, 40, 30},
                         Case{35, 6, 4}}) {
        const std::vector<uint8_t> bytes = x3ftest::syntheticX3f(c.format, c.width, c.height);
        keepSeed("synthetic-f" + std::to_string(c.format) + "-" + std::to_string(c.width) + ".x3f", bytes);
        auto file = mapOf(bytes);
        for (int threads : {1, 4}) {
            ThreadCount tc(threads);
            RawParser parser(file.get());
            std::unique_ptr<RawDecoder> dec = parser.makeDecoder();
            ASSERT_NE(dynamic_cast<X3fDecoder *>(dec.get()), nullptr);
            EXPECT_EQ(dec->decoderVersion, 1);
            const RawImage img = dec->decodeImage();
            EXPECT_EQ(img->dim, iPoint2D(int(c.width), int(c.height)));
            EXPECT_EQ(img->getCpp(), 3u);
            EXPECT_FALSE(img->isCFA);
            EXPECT_TRUE(img->getErrors().empty());
            EXPECT_EQ(compareLayers(img, c.width, c.height, x3ftest::patternValue), "")
                << "format " << c.format << " " << c.width << "x" << c.height << " threads " << threads;
        }
    }
}

TEST(X3fDecoder, ContainerAndNameEdgeCases)
{
    using x3ftest::X3fFile;
    const std::vector<uint8_t> f30 = x3ftest::planarData(30, 4, 2, x3ftest::patternValue);
    const std::vector<uint8_t> f6 = x3ftest::format6Data(4, 2, x3ftest::patternValue);

    // The container: sizes, signatures, directory pointer, properties.
    {
        std::vector<uint8_t> small = x3ftest::syntheticX3f(30, 4, 2);
        small.resize(231);
        std::vector<uint8_t> pastEnd = x3ftest::syntheticX3f(30, 4, 2);
        pastEnd.back() = 0x7F;
        std::vector<uint8_t> oldVersion = x3ftest::syntheticX3f(30, 4, 2);
        oldVersion[6] = 1;
        X3fFile tooMany;
        tooMany.add("IMA2", x3ftest::imageSection(3, 30, 4, 2, f30));
        tooMany.add("PROP", x3ftest::propertySection({}, 1001));
        X3fFile badImage;
        std::vector<uint8_t> notSeci = x3ftest::imageSection(3, 30, 4, 2, f30);
        notSeci[3] = 'x';
        badImage.add("IMA2", notSeci);
        struct Case {
            const char *what;
            std::vector<uint8_t> bytes;
            const char *error;
        };
        const Case cases[] = {
            {"231 bytes", small, "X3F file too small"},
            {"directory pointer past the end", pastEnd, "setAbsoluteOffset:Offset set out of buffer"},
            {"version 0x10000", oldVersion, "X3F Decoder: File version too old"},
            {"1001 properties", tooMany.finish(), "X3F Decoder: Unreasonable number of properties: 1001"},
            {"image section without SECi", badImage.finish(), "X3fImage:Unknown Image signature"},
        };
        for (const Case &c : cases) {
            auto file = mapOf(c.bytes);
            RawParser parser(file.get());
            EXPECT_EQ(errorOf<RawDecoderException>([&] { parser.makeDecoder(); }), c.error) << c.what;
        }
    }

    // No properties at all is accepted; a format 30 file without any name
    // passes the support check, a format 6 file does not.
    {
        X3fFile f;
        f.add("IMA2", x3ftest::imageSection(3, 30, 4, 2, f30));
        f.add("PROP", x3ftest::propertySection({}));
        auto file = mapOf(f.finish());
        X3fParser parser(file.get());
        std::unique_ptr<RawDecoder> dec = parser.decoder();
        EXPECT_EQ(errorOf<RawDecoderException>([&] { parser.decoder(); }), "X3fParser: No decoder found!");
        auto *x3f = static_cast<X3fDecoder *>(dec.get());
        EXPECT_TRUE(x3f->mProperties.empty());
        ASSERT_EQ(x3f->mDirectory.size(), 2u);
        EXPECT_EQ(x3f->mDirectory[1].id, "PROP");
        EXPECT_EQ(x3f->mDirectory[1].sectionId, "SECp");
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->verifySupport(nullptr); }), "");
        EXPECT_NO_THROW(dec->decodeMetadata(nullptr));
        EXPECT_EQ(dec->mRaw->metadata.make, "");

        X3fFile six;
        six.add("IMA2", x3ftest::imageSection(3, 6, 4, 2, f6));
        auto sixFile = mapOf(six.finish());
        auto sixDec = x3fDecoder(*sixFile);
        EXPECT_EQ(errorOf<RawDecoderException>([&] { sixDec->verifySupport(nullptr); }),
                  "X3F Decoder: Unable to determine camera name.");
    }

    // Names and ISO from the properties (UTF-16, with a pair above U+FFFF;
    // a later equal key wins); the camera list decides support.
    {
        X3fFile f;
        f.add("IMA2", x3ftest::imageSection(3, 6, 4, 2, f6));
        f.add("PROP", x3ftest::propertySection({{U"CAMMANUF", U"SIGMA"},
                                                 {U"CAMMODEL", U"SD9"},
                                                 {U"ISO", U"100"},
                                                 {U"ISO", U"400"},
                                                 {U"NOTE", U"\u00e9\u4e2d\U0001F600"}}));
        auto file = mapOf(f.finish());
        auto dec = x3fDecoder(*file);
        EXPECT_EQ(dec->getProp("NOTE"), "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
        EXPECT_TRUE(dec->hasProp("ISO"));
        EXPECT_EQ(dec->getProp("missing"), "");
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->verifySupport(nullptr); }),
                  "X3FDecoder: Unknown camera. Will not guess.");
        const CameraMetaData meta = cameraList("SIGMA", "SD9", {}, 1);
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->verifySupport(&meta); }), "");
        dec->decodeMetadata(&meta);
        EXPECT_EQ(dec->mRaw->metadata.isoSpeed, 400);
        EXPECT_EQ(dec->mRaw->metadata.canonical_id, "SIGMA SD9");
        auto data = dec->compressedData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->getSize(), f6.size());
    }

    // Names only in the preview's Exif: taken from there and stored as
    // properties.
    {
        X3fFile f;
        f.add("IMA2", x3ftest::imageSection(2, 18, 8, 8, x3ftest::exifPreview("SIGMA", "DP2")));
        f.add("IMA2", x3ftest::imageSection(3, 6, 4, 2, f6));
        f.add("PROP", x3ftest::propertySection({{U"ISO", U"200"}}));
        auto file = mapOf(f.finish());
        auto dec = x3fDecoder(*file);
        EXPECT_FALSE(dec->hasProp("CAMMANUF"));
        const CameraMetaData meta = cameraList("SIGMA", "DP2");
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->verifySupport(&meta); }), "");
        EXPECT_EQ(dec->getProp("CAMMANUF"), "SIGMA");
        EXPECT_EQ(dec->getProp("CAMMODEL"), "DP2");
        dec->decodeMetadata(&meta);
        EXPECT_EQ(dec->mRaw->metadata.model, "DP2");
        EXPECT_EQ(dec->mRaw->metadata.isoSpeed, 200);
    }

    // Format 6: a running predictor of -5 stores 0 and goes on from -5; the
    // clamp at the top likewise.
    {
        const std::vector<int32_t> row = {-5, 2, 32642, 65282, 65537, 65530};
        const std::vector<uint16_t> stored = {0, 2, 32642, 65282, 65535, 65530};
        const x3ftest::Layers values = [&](uint32_t x, uint32_t y, uint32_t) {
            return y == 0 ? row[x] : int32_t(128 * x);
        };
        auto file = mapOf(x3ftest::syntheticX3f(6, 6, 2, {}, values));
        auto dec = x3fDecoder(*file);
        const RawImage img = dec->decodeImage();
        for (uint32_t c = 0; c < 3; ++c)
            for (uint32_t x = 0; x < 6; ++x)
                EXPECT_EQ(sample(img, x, 0, c), stored[x]) << x;
    }
}

TEST(X3fDecoder, BrokenTablesAndOffsetsAreRefusedBeforeDecoding)
{
    using x3ftest::Bytes;
    // Format 6 tables by hand: zero curve, the given code words, one row of
    // data and its offset.
    auto format6 = [](const std::vector<uint32_t> &words, uint32_t rowOffset) {
        Bytes b;
        b.padTo(2048);
        for (uint32_t m = 0; m < 1024; ++m)
            b.u32(m < words.size() ? words[m] : 0);
        for (int i = 0; i < 64; ++i)
            b.u8(0xFF); // no code of the tables starts with a 1 bit
        b.u32(rowOffset);
        return b.v;
    };
    std::vector<uint32_t> overFull(1024, (1u << 27) | 1);
    overFull[0] = 26u << 27;
    std::vector<uint32_t> tooLong = {27u << 27};
    std::vector<uint32_t> oneBit = {(1u << 27) | 0};

    std::vector<uint8_t> f30 = x3ftest::planarData(30, 4, 2, x3ftest::patternValue);
    std::vector<uint8_t> farPlanes = f30;
    farPlanes[36] = 0xFF; // plane 0's size: 0xFF.. pushes plane 1 past the file
    farPlanes[39] = 0x7F;

    struct Case {
        const char *what;
        uint32_t format;
        std::vector<uint8_t> data;
        const char *error;
    };
    const Case cases[] = {
        {"over-full code set", 6, format6(overFull, 0), "SigmaDecompressor: invalid code lengths"},
        {"27-bit code", 6, format6(tooLong, 0), "SigmaDecompressor: Codelength cannot be longer than 26, invalid data"},
        {"row offset past the file", 6, format6(oneBit, 1u << 30), "SigmaDecompressor:Plane offset outside image"},
        {"row of an unknown code", 6, format6(oneBit, 0),
         "RawDecoder::startThreads: All threads reported errors. Cannot load image."},
        {"plane past the file", 30, farPlanes, "SigmaDecompressor:Plane offset outside image"},
        {"unknown format", 7, f30, "X3fDecoder: Unable to find decoder for format: 7"},
    };
    for (const Case &c : cases) {
        x3ftest::X3fFile f;
        f.add("IMA2", x3ftest::imageSection(1, c.format, 4, 1, c.data));
        auto file = mapOf(f.finish());
        auto dec = x3fDecoder(*file);
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->decodeImage(); }), c.error) << c.what;
    }
    // A code length above 8 in the planar table.
    std::vector<uint8_t> longCode = f30;
    longCode[8] = 9;
    x3ftest::X3fFile f;
    f.add("IMA2", x3ftest::imageSection(3, 30, 4, 2, longCode));
    auto file = mapOf(f.finish());
    EXPECT_EQ(errorOf<RawDecoderException>([&] { x3fDecoder(*file)->decodeImage(); }),
              "X3fDecoder: bit length longer than 8");
}

TEST(X3fDecoder, MetadataOnlyFilesEndWithClearErrors)
{
    // Their image sections hold a few bytes instead of the sensor data.
    const std::string dir = std::string(HD_TESTDATA_DIR) + "/raw/partial/";
    struct Case {
        const char *name;
        const char *error;
    };
    for (const Case &c : {Case{"exiftool_Sigma.x3f", "X3fDecoder: Image of 2304x1531 is larger than its data can hold"},
                          Case{"exiftool_SigmaDP2.x3f", "X3fDecoder: Image of 2688x1792 is larger than its data can hold"}}) {
        auto file = loadFile(dir + c.name);
        if (!file)
            GTEST_SKIP() << "test data missing";
        std::string error;
        try {
            RawParser parser(file.get());
            std::unique_ptr<RawDecoder> dec = parser.makeDecoder();
            dec->decodeImage();
        } catch (const RawDecoderException &e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(ThreefrDecoder, DecodesTheStripWithHintsAndMetadata)
{
    const uint32_t w = 36, h = 10;
    std::vector<uint16_t> samples(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            samples[y * w + x] = x3ftest::threefrSample(x, y);
    TiffBuilder tb;
    const x3ftest::ThreefrFile built = x3ftest::syntheticThreefr(
        w, h, samples, {{kAsShotNeutral, 11, 3, tb.u32({0x3F000000, 0x3F800000, 0x3E800000})}});
    keepSeed("synthetic.3fr", built.bytes);
    auto file = mapOf(built.bytes);

    struct Case {
        const char *what;
        std::map<std::string, std::string> hints;
        int shift;
    };
    for (const Case &c : {Case{"no hint", {}, 0}, Case{"pixelBaseOffset -1024", {{"pixelBaseOffset", "-1024"}}, -1024},
                          Case{"pixelBaseOffset 7", {{"pixelBaseOffset", "7"}}, 7}}) {
        const CameraMetaData meta = cameraList("Hasselblad", "Synthetic 50", c.hints);
        RawParser parser(file.get());
        std::unique_ptr<RawDecoder> dec = parser.makeDecoder();
        ASSERT_NE(dynamic_cast<ThreefrDecoder *>(dec.get()), nullptr);
        dec->verifySupport(&meta);
        const RawImage img = dec->decodeImage();
        dec->decodeMetadata(&meta);
        EXPECT_TRUE(img->getErrors().empty()) << c.what;
        bool same = true;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                same = same && sample(img, x, y) == uint16_t(samples[y * w + x] + c.shift);
        EXPECT_TRUE(same) << c.what;
        EXPECT_EQ(img->cfa.asString(), "RED,GREEN,GREEN,BLUE");
        EXPECT_EQ(img->metadata.canonical_id, "Hasselblad Synthetic 50");
        EXPECT_FLOAT_EQ(img->wbCoeffs[0], 2.0f);
        EXPECT_FLOAT_EQ(img->wbCoeffs[1], 1.0f);
        EXPECT_FLOAT_EQ(img->wbCoeffs[2], 4.0f);
    }
}

TEST(ThreefrDecoder, EdgeCases)
{
    const uint32_t w = 16, h = 64;
    std::vector<uint16_t> samples(w * h);
    for (uint32_t i = 0; i < samples.size(); ++i)
        samples[i] = x3ftest::threefrSample(i % w, i / w);

    // One strip IFD only.
    {
        auto file = mapOf(x3ftest::syntheticThreefr(w, h, samples, {}, false).bytes);
        TiffParser parser(file.get());
        auto dec = parser.makeDecoder();
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->decodeImage(); }), "3FR Decoder: No image data found");
    }
    // AsShotNeutral of 4 elements leaves the white balance unset, and so
    // does a zero element.
    for (const std::vector<uint32_t> &wb : {std::vector<uint32_t>{0x3F000000, 0x3F800000, 0x3E800000, 0x3F800000},
                                            std::vector<uint32_t>{0x3F000000, 0, 0x3E800000}}) {
        TiffBuilder tb;
        std::vector<uint8_t> payload;
        for (uint32_t v : wb) {
            const auto bytes = tb.u32({v});
            payload.insert(payload.end(), bytes.begin(), bytes.end());
        }
        auto file = mapOf(
            x3ftest::syntheticThreefr(w, h, samples, {{kAsShotNeutral, 11, uint32_t(wb.size()), payload}}).bytes);
        TiffParser parser(file.get());
        auto dec = parser.makeDecoder();
        dec->decodeMetadata(nullptr);
        EXPECT_EQ(dec->mRaw->wbCoeffs[0], 0.0f) << wb.size();
        EXPECT_EQ(dec->mRaw->wbCoeffs[2], 0.0f) << wb.size();
    }
    // A truncated stream keeps the rows decoded before the cut and records
    // the error; the offset still applies to them only.
    {
        x3ftest::ThreefrFile built = x3ftest::syntheticThreefr(w, h, samples);
        built.bytes.resize(built.bytes.size() - (built.bytes.size() - built.stripOffset) / 2);
        auto file = mapOf(built.bytes);
        const CameraMetaData meta = cameraList("Hasselblad", "Synthetic 50", {{"pixelBaseOffset", "-1024"}});
        TiffParser parser(file.get());
        auto dec = parser.makeDecoder();
        dec->verifySupport(&meta);
        const RawImage img = dec->decodeImage();
        ASSERT_EQ(img->getErrors().size(), 1u);
        EXPECT_EQ(img->getErrors()[0], "HasselbladDecompressor: Image file truncated");
        uint32_t good = 0;
        while (good < h && sample(img, 0, good) == uint16_t(samples[good * w] - 1024))
            ++good;
        EXPECT_GT(good, h / 4);
        EXPECT_LT(good, h);
        for (uint32_t y = 0; y < good; ++y)
            for (uint32_t x = 0; x < w; ++x)
                ASSERT_EQ(sample(img, x, y), uint16_t(samples[y * w + x] - 1024)) << x << "," << y;
        for (uint32_t y = good; y < h; ++y)
            EXPECT_EQ(sample(img, w - 1, y), 0) << y;
    }
    // Without a Model the checks name the step.
    {
        TiffBuilder b;
        const auto first = b.addIfd({TiffBuilder::ascii(MAKE, "Hasselblad")});
        b.setFirstIfd(first.offset);
        auto file = b.map();
        TiffParser parser(file.get());
        auto dec = parser.makeDecoder();
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->verifySupport(nullptr); }),
                  "3FR Support check: Model name not found");
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->decodeMetadata(nullptr); }), "3FR Decoder: Model name found");
    }
    // A raw IFD far larger than the rest of the file is refused before its
    // image is allocated.
    {
        TiffBuilder b;
        const auto first = b.addIfd({TiffBuilder::ascii(MAKE, "Hasselblad"), b.longs(STRIPOFFSETS, {8})});
        b.setFirstIfd(first.offset);
        const auto raw = b.addIfd({b.longs(IMAGEWIDTH, {60000}), b.longs(IMAGELENGTH, {60000}),
                                   b.longs(STRIPOFFSETS, {0})});
        b.patch32(first.nextField, raw.offset);
        b.patch32(raw.valueFields[2], b.addBlob(std::vector<uint8_t>(100, 0)));
        auto file = b.map();
        TiffParser parser(file.get());
        auto dec = parser.makeDecoder();
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->decodeImage(); }),
                  "3FR Decoder: Image of 60000x60000 is larger than the file can hold");
    }
    // A frame larger than the image, and one whose rows do not split into
    // pairs, are refused.
    {
        std::vector<uint8_t> stream = x3ftest::encodeHasselblad(samples, w, h);
        auto file = mapOf(stream);
        RawImage img = RawImage::create(iPoint2D(int(w) - 1, int(h)));
        HasselbladDecompressor hd(file.get(), img);
        EXPECT_EQ(errorOf<RawDecoderException>([&] { hd.decode(0, file->getSize(), 0, 0); }).rfind(
                      "HasselbladDecompressor: frame of 16x64", 0),
                  0u);
        // The low byte of the frame width, after the marker, the length,
        // the precision and the height.
        const uint8_t kSof3[] = {0xFF, 0xC3};
        const auto sof = std::search(stream.begin(), stream.end(), std::begin(kSof3), std::end(kSof3));
        ASSERT_NE(sof, stream.end());
        sof[8] = uint8_t(w - 1);
        auto odd = mapOf(stream);
        HasselbladDecompressor oddHd(odd.get(), RawImage::create(iPoint2D(int(w), int(h))));
        EXPECT_EQ(errorOf<RawDecoderException>([&] { oddHd.decode(0, odd->getSize(), 0, 0); }),
                  "HasselbladDecompressor: rows of 15 samples do not split into pairs");
    }
}

// LibRaw reads the synthetic 3FR on its own (its Hasselblad reading, chosen
// by the make and the lossless-JPEG compression) to the same samples as we
// do: the test encoder writes what real files hold, and the decoder reads
// any scan as real files' readers do. Two files: the encoder's, on a mosaic
// with rows of steps of exactly 0x8000 (the size-16 difference) and of
// nearly so (size 15, a code past the fast table) between samples of one
// parity; and arbitrary scan bits under a complete table whose codes run to
// 12 bits, which reach every size with every bit pattern, size 16 included.
TEST(ThreefrDecoder, MatchesLibRawOnTheSameFile)
{
    const uint32_t w = 320, h = 240;
    std::vector<uint16_t> samples(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint16_t v = x3ftest::threefrSample(x, y);
            if (y % 5 == 2 && x >= 2)
                v = uint16_t(samples[y * w + x - 2] + 0x8000);
            else if (y % 5 == 4 && x >= 2)
                v = uint16_t(samples[y * w + x - 2] + ((x / 2) % 2 ? 0x7FFF : 0x4001));
            samples[y * w + x] = v;
        }
    std::vector<uint8_t> arbitrary = x3ftest::hasselbladHeader(
        w, h, {{}, {}, {0, 1, 2, 3, 4, 5, 16}, {6}, {7}, {8}, {9}, {10}, {11}, {12}, {13}, {14, 15}, {}, {}, {}, {}});
    std::mt19937 random(69);
    for (uint32_t i = 0; i < w * h * 4 + 64; ++i)
        arbitrary.push_back(uint8_t(random()));

    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool exact;
    };
    for (Case &c : std::vector<Case>{{"encoded mosaic", x3ftest::syntheticThreefr(w, h, samples).bytes, true},
                                     {"arbitrary scan", x3ftest::syntheticThreefrOf(w, h, arbitrary).bytes, false}}) {
        auto file = mapOf(c.bytes);
        RawParser parser(file.get());
        std::unique_ptr<RawDecoder> dec = parser.makeDecoder();
        const RawImage img = dec->decodeImage();
        ASSERT_TRUE(img->getErrors().empty()) << c.what;

        auto lr = std::make_unique<LibRaw>();
        ASSERT_EQ(lr->open_buffer(c.bytes.data(), c.bytes.size()), LIBRAW_SUCCESS) << c.what;
        ASSERT_EQ(lr->unpack(), LIBRAW_SUCCESS) << c.what;
        ASSERT_EQ(lr->imgdata.sizes.raw_width, w);
        ASSERT_EQ(lr->imgdata.sizes.raw_height, h);
        const uint16_t *theirs = lr->imgdata.rawdata.raw_image;
        ASSERT_NE(theirs, nullptr);
        uint32_t same = 0, ourExact = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                same += theirs[y * w + x] == sample(img, x, y);
                ourExact += samples[y * w + x] == sample(img, x, y);
            }
        EXPECT_EQ(same, w * h) << c.what;
        if (c.exact)
            EXPECT_EQ(ourExact, w * h) << c.what;
    }
}
