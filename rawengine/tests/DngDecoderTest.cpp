#include "rawengine/tests/LJpegEncoder.h"
#include "rawengine/tests/TiffBuilder.h"

#include "rawengine/decoders/DngDecoder.h"
#include "rawengine/decoders/DngOpcodes.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/LJpegDecompressor.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/TiffParser.h"

#include <libraw/libraw.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

using namespace RawSpeed;
using tifftest::Entry;
using tifftest::errorOf;
using tifftest::loadFile;
using tifftest::TiffBuilder;

namespace {

const std::string kRaw = std::string(HD_TESTDATA_DIR) + "/raw/";

std::unique_ptr<DngDecoder> dngDecoder(const FileMap &file)
{
    TiffParser parser(&file);
    std::unique_ptr<RawDecoder> d = parser.makeDecoder();
    auto *dng = dynamic_cast<DngDecoder *>(d.get());
    if (!dng)
        return nullptr;
    d.release();
    return std::unique_ptr<DngDecoder>(dng);
}

uint16_t px(const RawImage &img, uint32_t x, uint32_t y)
{
    return reinterpret_cast<const uint16_t *>(img->getData(x, y))[0];
}

// A DNG with one raw IFD (optionally after a preview IFD), built field by
// field so that each case changes only what it tests.
struct DngSpec {
    bool littleEndian = true;
    uint32_t width = 8, height = 4, bits = 16, cpp = 1;
    uint16_t compression = 1;
    uint16_t photometric = 32803;
    std::vector<uint8_t> cfaDim = {2, 2};
    std::vector<uint8_t> cfa = {0, 1, 1, 2};
    // Strip data (compression 1) or tile payloads with their size.
    std::vector<std::vector<uint8_t>> strips;
    uint32_t rowsPerStrip = 0;
    std::vector<std::vector<uint8_t>> tiles;
    uint32_t tileWidth = 0, tileHeight = 0;
    bool previewFirst = false;
    std::vector<Entry> rawExtra;  // more entries of the raw IFD
    std::vector<Entry> rootExtra; // more entries of the first IFD
};

std::unique_ptr<FileMap> buildDng(const DngSpec &s)
{
    TiffBuilder b(s.littleEndian);
    std::vector<uint32_t> dataOffsets;
    for (const auto &blob : s.tiles.empty() ? s.strips : s.tiles)
        dataOffsets.push_back(b.addBlob(blob));
    std::vector<Entry> raw = {
        b.longs(254, {0}), b.longs(256, {s.width}), b.longs(257, {s.height}), b.shorts(258, {uint16_t(s.bits)}),
        b.shorts(259, {s.compression}), b.shorts(262, {s.photometric}), b.shorts(277, {uint16_t(s.cpp)}),
    };
    if (s.photometric == 32803) {
        raw.push_back(b.shorts(33421, {s.cfaDim[0], s.cfaDim[1]}));
        raw.push_back(TiffBuilder::blob(33422, 1, s.cfa));
    }
    Entry offsets{0, 4, 0, {}}, counts{0, 4, 0, {}};
    offsets.tag = s.tiles.empty() ? 273 : 324;
    counts.tag = s.tiles.empty() ? 279 : 325;
    const auto &blobs = s.tiles.empty() ? s.strips : s.tiles;
    for (size_t i = 0; i < blobs.size(); ++i) {
        auto o = b.u32({dataOffsets[i]});
        auto c = b.u32({uint32_t(blobs[i].size())});
        offsets.payload.insert(offsets.payload.end(), o.begin(), o.end());
        counts.payload.insert(counts.payload.end(), c.begin(), c.end());
    }
    offsets.count = counts.count = uint32_t(blobs.size());
    raw.push_back(offsets);
    raw.push_back(counts);
    if (!s.tiles.empty()) {
        raw.push_back(b.longs(322, {s.tileWidth}));
        raw.push_back(b.longs(323, {s.tileHeight}));
    } else if (s.rowsPerStrip) {
        raw.push_back(b.longs(278, {s.rowsPerStrip}));
    }
    raw.insert(raw.end(), s.rawExtra.begin(), s.rawExtra.end());
    std::vector<Entry> root = {TiffBuilder::blob(50706, 1, {1, 4, 0, 0})};
    root.insert(root.end(), s.rootExtra.begin(), s.rootExtra.end());
    if (s.previewFirst) {
        // A reduced-size IFD0 that holds a SubIFD pointing at the raw IFD.
        std::vector<Entry> preview = {b.longs(254, {1}), b.longs(256, {2}), b.longs(257, {2}),
                                      b.shorts(258, {8}), b.shorts(259, {1}), b.shorts(262, {2}),
                                      b.longs(273, {8}), b.longs(279, {4})};
        const uint32_t rawAt = b.addIfd(raw).offset;
        preview.push_back(b.longs(330, {rawAt}));
        preview.insert(preview.end(), root.begin(), root.end());
        b.setFirstIfd(b.addIfd(preview).offset);
    } else {
        raw.insert(raw.end(), root.begin(), root.end());
        b.setFirstIfd(b.addIfd(raw).offset);
    }
    // The fuzz targets start from these files (see fuzz/CMakeLists.txt).
    if (const char *dir = std::getenv("HD_DNG_SEED_DIR")) {
        static int n = 0;
        std::ofstream(std::string(dir) + "/synthetic-" + std::to_string(n++) + ".dng", std::ios::binary)
            .write(reinterpret_cast<const char *>(b.bytes.data()), std::streamsize(b.bytes.size()));
    }
    return b.map();
}

// Samples packed most significant bit first.
std::vector<uint8_t> packMsb(const std::vector<uint16_t> &v, uint32_t bits)
{
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int n = 0;
    for (uint16_t s : v) {
        acc = (acc << bits) | s;
        n += int(bits);
        while (n >= 8) {
            out.push_back(uint8_t(acc >> (n - 8)));
            n -= 8;
        }
    }
    if (n)
        out.push_back(uint8_t(acc << (8 - n)));
    return out;
}

std::vector<uint8_t> le16(const std::vector<uint16_t> &v)
{
    std::vector<uint8_t> out;
    for (uint16_t s : v) {
        out.push_back(uint8_t(s));
        out.push_back(uint8_t(s >> 8));
    }
    return out;
}

std::vector<uint16_t> ramp(size_t n, uint32_t bits, uint32_t seed = 1)
{
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(n);
    for (auto &s : v)
        s = uint16_t(rng() & ((1u << bits) - 1));
    return v;
}

Entry rationals(const TiffBuilder &b, uint16_t tag, std::initializer_list<uint32_t> pairs)
{
    return {tag, 5, uint32_t(pairs.size() / 2), b.u32(pairs)};
}

} // namespace

TEST(LJpegDecompressor, RoundTripsEveryPredictorDepthAndComponentCount)
{
    struct Case {
        uint32_t bits, comps, predictor, restart;
    };
    std::vector<Case> cases;
    for (uint32_t p = 1; p <= 7; ++p)
        for (uint32_t bits : {2u, 12u, 16u})
            for (uint32_t comps : {1u, 2u, 4u})
                cases.push_back({bits, comps, p, 0});
    cases.push_back({14, 2, 1, 9});  // restart intervals inside rows
    cases.push_back({12, 1, 6, 24}); // restart every second row
    for (const Case &c : cases) {
        const uint32_t w = 12, h = 5;
        const std::vector<uint16_t> samples = ramp(size_t(w) * h * c.comps, c.bits, c.predictor * 31 + c.bits);
        const std::vector<uint8_t> jpeg = ljpegtest::encode(samples, w, h, c.comps, c.bits, c.predictor, c.restart);
        LJpegDecompressor dec(jpeg.data(), uint32_t(jpeg.size()));
        // Laid out over rows of twice the frame width, as DNG tiles do.
        std::vector<uint16_t> out(samples.size() + 8, 0xBEEF);
        const uint32_t rowSamples = w * c.comps * (h % 2 ? 1 : 2);
        dec.decode(out.data(), rowSamples, rowSamples, uint32_t(samples.size() / rowSamples));
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()))
            << "bits " << c.bits << " comps " << c.comps << " predictor " << c.predictor;
        EXPECT_EQ(out[samples.size()], 0xBEEF);
    }
}

TEST(LJpegDecompressor, RefusesBrokenStreams)
{
    const std::vector<uint16_t> samples = ramp(16 * 4, 12);
    const std::vector<uint8_t> good = ljpegtest::encode(samples, 16, 4, 1, 12, 1);
    auto errorFor = [](std::vector<uint8_t> bytes, uint32_t rowSamples, uint32_t rows) {
        std::vector<uint16_t> out(size_t(rowSamples) * rows);
        return errorOf<std::runtime_error>([&] {
            LJpegDecompressor dec(bytes.data(), uint32_t(bytes.size()));
            dec.decode(out.data(), rowSamples, rowSamples, rows);
        });
    };
    EXPECT_EQ(errorFor(good, 16, 4), "");
    EXPECT_EQ(errorFor(good, 16, 5), "LJpegDecompressor: Frame of 16x4 with 1 components does not fill 16 x 5 samples");
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    EXPECT_EQ(errorFor(truncated, 16, 4), "LJpegDecompressor: Image file truncated");
    std::vector<uint8_t> notJpeg = good;
    notJpeg[1] = 0;
    EXPECT_EQ(errorFor(notJpeg, 16, 4), "LJpegDecompressor: Image did not start with SOI. Probably not an LJPEG");
    std::vector<uint8_t> baseline = good;
    for (size_t i = 0; i + 1 < baseline.size(); ++i)
        if (baseline[i] == 0xFF && baseline[i + 1] == 0xC3) {
            baseline[i + 1] = 0xC0;
            break;
        }
    EXPECT_EQ(errorFor(baseline, 16, 4),
              "LJpegDecompressor: Unsupported coding process (marker 0xc0), only lossless");
}

TEST(DngOpcodesTest, MapsSkipsOptionalAndRefusesUnknown)
{
    auto be32 = [](std::vector<uint8_t> &v, uint32_t x) {
        for (int i = 3; i >= 0; --i)
            v.push_back(uint8_t(x >> (8 * i)));
    };
    std::vector<uint8_t> list;
    be32(list, 3);
    // MapTable over rows 0..1, columns 0..3: v -> table[v] (3 entries).
    be32(list, 7), be32(list, 0x01030000), be32(list, 0), be32(list, 36 + 6);
    for (uint32_t v : {0u, 0u, 2u, 4u, 0u, 1u, 1u, 1u, 3u})
        be32(list, v);
    list.insert(list.end(), {0, 10, 0, 20, 0, 30});
    // An optional opcode we do not build (WarpRectilinear).
    be32(list, 1), be32(list, 0x01030000), be32(list, 1), be32(list, 4), be32(list, 0);
    // FixBadPixelsConstant 99.
    be32(list, 4), be32(list, 0x01030000), be32(list, 0), be32(list, 8), be32(list, 99), be32(list, 0);

    RawImage img = RawImage::create(iPoint2D(4, 3));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            reinterpret_cast<uint16_t *>(img->getData(x, y))[0] = uint16_t(y == 2 && x == 1 ? 99 : x);
    DngOpcodes ops(list.data(), uint32_t(list.size()));
    EXPECT_EQ(ops.size(), 2u);
    ops.applyOpCodes(img);
    EXPECT_EQ(px(img, 0, 0), 10);
    EXPECT_EQ(px(img, 1, 1), 20);
    EXPECT_EQ(px(img, 3, 0), 30); // past the table: its last value
    EXPECT_EQ(px(img, 3, 2), 3);  // outside the area
    ASSERT_EQ(img->mBadPixelPositions.size(), 1u);
    EXPECT_EQ(img->mBadPixelPositions[0], 1u | (2u << 16));

    list[4 + 58 + 11] = 0; // the warp's optional flag
    EXPECT_EQ(errorOf<RawDecoderException>([&] { DngOpcodes(list.data(), uint32_t(list.size())); }),
              "DngOpcodes: Unsupported Opcode: 1");
    list.resize(30);
    EXPECT_EQ(errorOf<RawDecoderException>([&] { DngOpcodes(list.data(), uint32_t(list.size())); }).rfind("DngOpcodes:", 0),
              0u);
}

TEST(DngDecoderReal, CinemaDngMatchesLibRawAndNamesTheCamera)
{
    const std::string path = kRaw + "blackmagic_pocket_cinema_camera_cfa.dng";
    auto file = loadFile(path);
    if (!file)
        GTEST_SKIP() << "test data missing";
    auto dec = dngDecoder(*file);
    ASSERT_TRUE(dec);
    dec->verifySupport(nullptr);
    RawImage img = dec->decodeImage();
    dec->decodeMetadata(nullptr);
    EXPECT_TRUE(dec->decodedBySdk);
    EXPECT_EQ(img->getUncroppedDim(), iPoint2D(1952, 1112));
    EXPECT_EQ(img->dim, iPoint2D(1920, 1080));
    EXPECT_EQ(img->getCropOffset(), iPoint2D(16, 16));
    EXPECT_EQ(img->cfa.asString(), "GREEN,BLUE,RED,GREEN");
    EXPECT_EQ(img->whitePoint, 65535);
    for (int b : img->blackLevelSeparate)
        EXPECT_EQ(b, 0);
    EXPECT_NEAR(img->wbCoeffs[0], 1 / 0.8722f, 1e-5);
    EXPECT_EQ(img->wbCoeffs[1], 1.0f);
    EXPECT_NEAR(img->wbCoeffs[2], 1 / 0.5928f, 1e-5);
    EXPECT_EQ(img->metadata.make, "Blackmagic Pocket Cinema Camera");
    EXPECT_EQ(img->metadata.model, "Blackmagic Pocket Cinema Camera");
    EXPECT_EQ(img->metadata.canonical_id, "Blackmagic Pocket Cinema Camera");

    // LibRaw, independently: its unpacked samples are linearised already;
    // black 256 and white 51080 scale them to the full range.
    LibRaw lr;
    ASSERT_EQ(lr.open_file(path.c_str()), LIBRAW_SUCCESS);
    ASSERT_EQ(lr.unpack(), LIBRAW_SUCCESS);
    ASSERT_EQ(lr.imgdata.sizes.raw_width, 1952);
    const double black = 256, white = 51080;
    int worst = 0;
    for (uint32_t y = 0; y < 1080; ++y)
        for (uint32_t x = 0; x < 1920; ++x) {
            const double v = lr.imgdata.rawdata.raw_image[size_t(y + 16) * 1952 + x + 16];
            const long want = std::clamp(std::lround((v - black) * 65535.0 / (white - black)), 0L, 65535L);
            worst = std::max(worst, int(std::abs(want - long(px(img, x, y)))));
        }
    EXPECT_LE(worst, 1);
}

TEST(DngDecoderReal, LinearRawFilesAreRefusedButDecode)
{
    for (const char *name : {"lg_g4_h815_lossy_linear.dng", "canon_eos_6d_lossy_linear.dng"}) {
        auto file = loadFile(kRaw + name);
        if (!file)
            GTEST_SKIP() << "test data missing";
        auto dec = dngDecoder(*file);
        ASSERT_TRUE(dec);
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->verifySupport(nullptr); }),
                  "Camera not supported (explicit). Sorry.")
            << name;
    }
    auto file = loadFile(kRaw + "lg_g4_h815_lossy_linear.dng");
    auto dec = dngDecoder(*file);
    RawImage img = dec->decodeImage();
    EXPECT_EQ(img->dim, iPoint2D(600, 338));
    EXPECT_EQ(img->getCpp(), 1u);
    EXPECT_FALSE(img->isCFA);
    EXPECT_EQ(img->cfa.asString(), "RED,GREEN,GREEN,BLUE");
    // A real picture: the mosaic is neither empty nor flat.
    uint32_t lo = 65535, hi = 0;
    for (uint32_t y = 0; y < 338; y += 7)
        for (uint32_t x = 0; x < 600; x += 5) {
            lo = std::min<uint32_t>(lo, px(img, x, y));
            hi = std::max<uint32_t>(hi, px(img, x, y));
        }
    EXPECT_GT(hi - lo, 20000u);
}

TEST(DngDecoderReal, GprAndPartialFilesEndWithClearErrors)
{
    struct Case {
        const char *name;
        const char *error;
    };
    for (const Case &c : {Case{"gopro_hero8_black.gpr", "DNG Decoder: Unable to decompress: 9"},
                          Case{"partial/exiftool_DNG.dng", "DNG Decoder: DNG SDK rejected the file as an invalid DNG"},
                          Case{"partial/filetype_leica_m10_head.dng",
                               "DNG Decoder: DNG SDK rejected the file as an invalid DNG"},
                          Case{"partial/exiv2_IMG_1361_iphone12pro.dng",
                               "DNG Decoder: DNG SDK rejected the file as an invalid DNG"}}) {
        auto file = loadFile(kRaw + c.name);
        if (!file)
            GTEST_SKIP() << "test data missing";
        auto dec = dngDecoder(*file);
        ASSERT_TRUE(dec) << c.name;
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->decodeImage(); }), c.error) << c.name;
    }
}

TEST(DngDecoderSynthetic, UncompressedStripsFollowTheBitOrderRule)
{
    const std::vector<uint16_t> v12 = ramp(8 * 4, 12, 3), v16 = ramp(8 * 4, 16, 4);
    struct Case {
        uint32_t bits;
        std::vector<uint8_t> data;
        const std::vector<uint16_t> *want;
    };
    // 12-bit little-endian data is read most significant bit first; 16-bit
    // little-endian data least significant byte first. Two strips each.
    for (const Case &c : {Case{12, packMsb(v12, 12), &v12}, Case{16, le16(v16), &v16}}) {
        DngSpec s;
        s.bits = c.bits;
        const size_t half = c.data.size() / 2;
        s.strips = {std::vector<uint8_t>(c.data.begin(), c.data.begin() + long(half)),
                    std::vector<uint8_t>(c.data.begin() + long(half), c.data.end())};
        s.rowsPerStrip = 2;
        auto file = buildDng(s);
        auto dec = dngDecoder(*file);
        RawImage img = dec->decodeImage();
        for (uint32_t i = 0; i < 32; ++i)
            ASSERT_EQ(px(img, i % 8, i / 8), (*c.want)[i]) << c.bits << " bits, sample " << i;
        EXPECT_EQ(img->whitePoint, int((1u << c.bits) - 1));
    }
}

TEST(DngDecoderSynthetic, LosslessJpegTilesWithTwoComponents)
{
    // 16 x 6 CFA in two 8 x 6 tiles, each a frame of 4 x 6 pixels with two
    // components; the image is cut to an active area and crop.
    const std::vector<uint16_t> v = ramp(16 * 6, 12, 5);
    DngSpec s;
    s.width = 16;
    s.height = 6;
    s.bits = 12;
    s.compression = 7;
    s.tileWidth = 8;
    s.tileHeight = 6;
    for (uint32_t t = 0; t < 2; ++t) {
        std::vector<uint16_t> tile;
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                tile.push_back(v[y * 16 + t * 8 + x]);
        s.tiles.push_back(ljpegtest::encode(tile, 4, 6, 2, 12, 1));
    }
    TiffBuilder b;
    s.rawExtra = {b.shorts(50717, {4095})};
    auto file = buildDng(s);
    auto dec = dngDecoder(*file);
    RawImage img = dec->decodeImage();
    EXPECT_TRUE(dec->decodedBySdk);
    ASSERT_EQ(img->dim, iPoint2D(16, 6));
    for (uint32_t i = 0; i < v.size(); ++i)
        ASSERT_NEAR(px(img, i % 16, i / 16), std::lround(v[i] * 65535.0 / 4095.0), 0) << i;
}

TEST(DngDecoderSynthetic, ChoosesTheFullSizeIfdAndReadsTheXmpMarks)
{
    DngSpec s;
    s.previewFirst = true;
    s.strips = {le16(ramp(32, 16))};
    const std::string hdr = "<x:xmpmeta crs:IsMergedHDR=\"True\"/>";
    const std::string pano = "<rdf><aux:IsMergedPanorama>True</aux:IsMergedPanorama></rdf>";
    s.rootExtra = {TiffBuilder::blob(700, 1, std::vector<uint8_t>(hdr.begin(), hdr.end()))};
    auto file = buildDng(s);
    auto dec = dngDecoder(*file);
    EXPECT_EQ(dec->findRawIFD()->entry(IMAGEWIDTH)->getInt(), 8u);
    RawImage img = dec->decodeImage();
    EXPECT_TRUE(dec->isMergedHDR);
    EXPECT_TRUE(dec->mergedHDR);
    EXPECT_EQ(img->dim, iPoint2D(8, 4));

    s.rootExtra = {TiffBuilder::blob(700, 1, std::vector<uint8_t>(pano.begin(), pano.end()))};
    file = buildDng(s);
    dec = dngDecoder(*file);
    EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->decodeImage(); }), "Camera not supported (explicit). Sorry.");
}

TEST(DngDecoderSynthetic, EdgeCases)
{
    TiffBuilder b;
    struct Case {
        const char *name;
        std::function<void(DngSpec &)> setup;
        std::string error;
        std::function<void(const RawImage &)> check;
    };
    const std::vector<Case> cases = {
        {"CFA colour 7", [](DngSpec &s) { s.cfa = {0, 1, 7, 2}; }, "DNG Decoder: Unsupported CFA Color.", nullptr},
        {"4x3 pattern declared 2x2", [](DngSpec &s) { s.cfa = std::vector<uint8_t>(12, 1); },
         "DNG Decoder: CFA pattern dimension and pattern count does not match: 12.", nullptr},
        {"AsShotNeutral with a tiny value",
         [&](DngSpec &s) { s.rootExtra = {rationals(b, 50728, {1, 2, 1, 1, 5, 10000})}; }, "",
         [](const RawImage &i) {
             EXPECT_FLOAT_EQ(i->wbCoeffs[0], 2);
             EXPECT_FLOAT_EQ(i->wbCoeffs[1], 1);
             EXPECT_FLOAT_EQ(i->wbCoeffs[2], 1);
         }},
        {"AsShotWhiteXY with 3 values",
         [&](DngSpec &s) { s.rootExtra = {rationals(b, 50729, {1, 3, 1, 3, 1, 3})}; }, "",
         [](const RawImage &i) { EXPECT_EQ(i->wbCoeffs[0], 0.0f); }},
        {"odd crop origin on Bayer",
         [&](DngSpec &s) { s.rawExtra = {b.shorts(50719, {1, 0}), b.shorts(50720, {6, 4})}; }, "",
         [](const RawImage &i) {
             EXPECT_EQ(i->dim, iPoint2D(6, 4));
             EXPECT_EQ(i->cfa.asString(), "GREEN,RED,BLUE,GREEN");
         }},
        {"odd crop origin on 6x6",
         [&](DngSpec &s) {
             s.width = 12;
             s.height = 6;
             s.strips = {le16(ramp(72, 16))};
             s.cfaDim = {6, 6};
             s.cfa.assign(36, 1);
             s.cfa[0] = 0;
             s.rawExtra = {b.shorts(50719, {1, 0}), b.shorts(50720, {6, 6})};
         },
         "", [](const RawImage &i) { EXPECT_EQ(i->cfa.getColorAt(0, 0), CFA_RED); }},
        {"14 bits, no white level", [](DngSpec &s) { s.bits = 14; s.strips = {packMsb(ramp(32, 14), 14)}; }, "",
         [](const RawImage &i) { EXPECT_EQ(i->whitePoint, 16383); }},
        {"0 bits", [](DngSpec &s) { s.bits = 0; }, "DNG Decoder: Unsupported bits per sample: 0", nullptr},
        {"odd-width linear data",
         [](DngSpec &s) {
             s.photometric = 34892;
             s.cpp = 3;
             s.width = 5;
             s.height = 2;
             std::vector<uint16_t> v;
             for (uint32_t y = 0; y < 2; ++y)
                 for (uint32_t x = 0; x < 5; ++x)
                     for (uint32_t c = 0; c < 3; ++c)
                         v.push_back(uint16_t(1000 * c + 10 * y + x));
             s.strips = {le16(v)};
         },
         "",
         [](const RawImage &i) {
             EXPECT_EQ(i->getUncroppedDim(), iPoint2D(4, 2));
             EXPECT_EQ(i->getCpp(), 1u);
             // R of (0,0), G of (1,0) / G of (0,1), B of (1,1).
             EXPECT_EQ(px(i, 0, 0), 0);
             EXPECT_EQ(px(i, 1, 0), 1001);
             EXPECT_EQ(px(i, 0, 1), 1010);
             EXPECT_EQ(px(i, 1, 1), 2011);
             EXPECT_EQ(px(i, 3, 1), 2013);
         }},
        {"black level repeat with deltas",
         [&](DngSpec &s) {
             s.rawExtra = {b.shorts(50713, {2, 2}), b.shorts(50714, {10, 20, 30, 40}),
                           {50716, 11, 4, {}}, b.shorts(50715, {4, 0, 4, 0, 4, 0, 4, 0})};
             auto f = [&](float v) {
                 uint32_t u;
                 std::memcpy(&u, &v, 4);
                 return b.u32({u});
             };
             for (float v : {2.f, 0.f, 2.f, 0.f}) {
                 auto p = f(v);
                 s.rawExtra[2].payload.insert(s.rawExtra[2].payload.end(), p.begin(), p.end());
             }
         },
         "",
         [](const RawImage &i) {
             EXPECT_EQ(i->blackLevelSeparate[0], 10 + 2 + 4);
             EXPECT_EQ(i->blackLevelSeparate[1], 20 + 2 + 0);
             EXPECT_EQ(i->blackLevelSeparate[2], 30 + 0 + 4);
             EXPECT_EQ(i->blackLevelSeparate[3], 40 + 0 + 0);
         }},
        {"black level too small", [&](DngSpec &s) { s.rawExtra = {b.shorts(50713, {2, 2}), b.shorts(50714, {1, 2})}; },
         "DNG: BLACKLEVEL entry is too small", nullptr},
        {"black delta V too small", [&](DngSpec &s) { s.rawExtra = {b.shorts(50714, {1}), b.shorts(50716, {1, 2})}; },
         "DNG: BLACKLEVELDELTAV array is too small", nullptr},
        {"black delta H too small", [&](DngSpec &s) { s.rawExtra = {b.shorts(50714, {1}), b.shorts(50715, {1, 2})}; },
         "DNG: BLACKLEVELDELTAH array is too small", nullptr},
        {"crop leaves nothing", [&](DngSpec &s) { s.rawExtra = {b.shorts(50719, {0, 0}), b.shorts(50720, {0, 4})}; },
         "DNG Decoder: No positive crop area", nullptr},
        // Only the compressions read here make an IFD a raw candidate.
        {"other compression", [](DngSpec &s) { s.compression = 5; }, "Camera not supported (explicit). Sorry.",
         nullptr},
    };
    for (const Case &c : cases) {
        DngSpec s;
        s.strips = {le16(ramp(32, 16))};
        c.setup(s);
        auto file = buildDng(s);
        std::unique_ptr<DngDecoder> dec;
        RawImage img;
        const std::string err = errorOf<RawDecoderException>([&] {
            dec = dngDecoder(*file);
            img = dec->decodeImage();
        });
        EXPECT_EQ(err, c.error) << c.name;
        if (err.empty() && c.check)
            c.check(img);
    }
}
