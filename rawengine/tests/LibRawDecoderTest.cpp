#include "rawengine/tests/TiffBuilder.h"

#include "fuzz/rawengine/LibRawFuzzBody.h"
#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/Cr2Decoder.h"
#include "rawengine/decoders/DngDecoder.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/LibRawDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/TiffParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

using namespace RawSpeed;
using tifftest::Entry;
using tifftest::errorOf;
using tifftest::loadFile;
using tifftest::TiffBuilder;

namespace {

const std::string kData = std::string(HD_TESTDATA_DIR) + "/";
const std::string kCrw = kData + "raw/canon_eos_d30.crw";
const char kNotSupported[] = "Camera not supported (explicit). Sorry.";

// Every sample of the uncropped buffer, row by row.
std::vector<uint16_t> uncroppedSamples(const RawImage &img)
{
    const iPoint2D dim = img->getUncroppedDim();
    std::vector<uint16_t> out;
    out.reserve(size_t(dim.x) * size_t(dim.y));
    for (int y = 0; y < dim.y; ++y) {
        const auto *row = reinterpret_cast<const uint16_t *>(img->getDataUncropped(0, uint32_t(y)));
        out.insert(out.end(), row, row + dim.x);
    }
    return out;
}

// The engine's order: parser, camera check, decode, metadata.
RawImage decodeAll(const FileMap &file, const CameraMetaData *meta = nullptr, std::string *name = nullptr)
{
    RawParser parser(&file);
    std::unique_ptr<RawDecoder> dec = parser.makeDecoder(meta);
    if (name)
        if (auto *lr = dynamic_cast<LibRawDecoder *>(dec.get()))
            *name = lr->decoderName() + std::string(" ") + std::to_string(dec->decoderVersion);
    dec->verifySupport(meta);
    RawImage img = dec->decodeImage();
    dec->decodeMetadata(meta);
    return img;
}

} // namespace

TEST(LibRawDecoder, CanonD30CrwDecodesWithItsLevelsAndSameSamplesOnTwoThreads)
{
    auto file = loadFile(kCrw);
    if (!file)
        GTEST_SKIP() << "test data missing";
    std::string name;
    RawImage img = decodeAll(*file, nullptr, &name);
    EXPECT_EQ(name, "Cr2Decoder 6");
    EXPECT_EQ(img->getUncroppedDim(), iPoint2D(2224, 1456));
    EXPECT_EQ(img->getCropOffset(), iPoint2D(48, 6));
    EXPECT_EQ(img->dim, iPoint2D(2176, 1448));
    EXPECT_EQ(img->getCpp(), 1u);
    EXPECT_TRUE(img->isCFA);
    EXPECT_EQ(img->cfa.asString(), "RED,GREEN,GREEN,BLUE");
    // LibRaw measures 127 on the masked border and one more on three colours.
    EXPECT_EQ(std::vector<int>(img->blackLevelSeparate, img->blackLevelSeparate + 4),
              (std::vector<int>{127, 128, 128, 128}));
    EXPECT_EQ(img->blackLevel, 127);
    EXPECT_EQ(img->whitePoint, 4095);
    EXPECT_EQ(img->metadata.isoSpeed, 100);
    EXPECT_EQ(img->metadata.make, "Canon");
    EXPECT_EQ(img->metadata.model, "EOS D30");
    EXPECT_EQ(img->metadata.canonical_id, "Canon EOS D30");
    // LibRaw has no as-shot multipliers for this camera (it marks them with
    // -1): none are invented.
    for (float wb : img->wbCoeffs)
        EXPECT_EQ(wb, 0.0f);
    EXPECT_TRUE(img->getErrors().empty());

    // A real 12-bit mosaic: samples within range and not flat.
    const std::vector<uint16_t> samples = uncroppedSamples(img);
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_LE(*hi, 4095);
    EXPECT_LT(*lo + 1000, *hi);

    // Two decoders of the same bytes at once (one LibRaw object each).
    std::vector<uint16_t> a, b;
    std::thread t1([&] { a = uncroppedSamples(decodeAll(*file)); });
    std::thread t2([&] { b = uncroppedSamples(decodeAll(*file)); });
    t1.join();
    t2.join();
    EXPECT_TRUE(a == samples);
    EXPECT_TRUE(b == samples);
}

TEST(LibRawDecoder, CancelStopsWithoutAnError)
{
    auto file = loadFile(kCrw);
    if (!file)
        GTEST_SKIP() << "test data missing";
    Cr2Decoder dec(file.get());
    bool cancel = true;
    dec.cancelFlag = &cancel;
    dec.verifySupport(nullptr);
    RawImage img;
    EXPECT_NO_THROW(img = dec.decodeImage());
    ASSERT_TRUE(img);
    EXPECT_FALSE(img->isAllocated());
    // Without the flag the same decoder reads the file again.
    cancel = false;
    img = dec.decodeImage();
    EXPECT_EQ(img->getUncroppedDim(), iPoint2D(2224, 1456));
}

TEST(LibRawDecoder, CameraListRefusesMarkedCamerasAndNamesListedOnes)
{
    auto file = loadFile(kCrw);
    if (!file)
        GTEST_SKIP() << "test data missing";
    Camera cam;
    cam.make = "Canon";
    cam.model = "EOS D30";
    cam.canonical_make = "Canon";
    cam.canonical_model = "EOS D30";
    cam.canonical_alias = "D30";
    cam.canonical_id = "Canon EOS D30 (listed)";
    cam.white = 4000;
    {
        CameraMetaData meta;
        Camera refused = cam;
        refused.supported = false;
        meta.addCamera(refused);
        EXPECT_EQ(errorOf<RawDecoderException>([&] { decodeAll(*file, &meta); }), kNotSupported);
    }
    {
        CameraMetaData meta;
        meta.addCamera(cam);
        RawImage img = decodeAll(*file, &meta);
        EXPECT_EQ(img->metadata.canonical_alias, "D30");
        EXPECT_EQ(img->metadata.canonical_id, "Canon EOS D30 (listed)");
        EXPECT_EQ(img->whitePoint, 4000); // the list wins over LibRaw
    }
    {
        // A camera missing from a list decodes with LibRaw's values.
        CameraMetaData meta;
        Camera other = cam;
        other.model = "EOS D60";
        meta.addCamera(other);
        RawImage img = decodeAll(*file, &meta);
        EXPECT_EQ(img->dim, iPoint2D(2176, 1448));
        EXPECT_EQ(img->whitePoint, 4095);
    }
}

// An uncompressed DNG read by our DNG decoder and by LibRaw underneath the
// adapter: the same samples, CFA, crop and levels.
TEST(LibRawDecoder, SyntheticDngMatchesTheDngDecoder)
{
    const uint32_t w = 64, h = 48;
    std::mt19937 rng(57);
    std::vector<uint16_t> v(size_t(w) * h);
    for (auto &s : v)
        s = uint16_t(rng() & 0x0fff);
    std::vector<uint8_t> strip;
    for (uint16_t s : v) {
        strip.push_back(uint8_t(s));
        strip.push_back(uint8_t(s >> 8));
    }
    TiffBuilder b(true);
    const uint32_t at = b.addBlob(strip);
    std::vector<Entry> ifd = {
        b.longs(254, {0}),
        b.longs(256, {w}),
        b.longs(257, {h}),
        b.shorts(258, {16}),
        b.shorts(259, {1}),
        b.shorts(262, {32803}),
        b.longs(273, {at}),
        b.shorts(277, {1}),
        b.longs(278, {h}),
        b.longs(279, {uint32_t(strip.size())}),
        b.shorts(33421, {2, 2}),
        TiffBuilder::blob(33422, 1, {1, 2, 0, 1}), // GBRG
        TiffBuilder::ascii(271, "Canon"),
        TiffBuilder::ascii(272, "EOS 350D DIGITAL"),
        TiffBuilder::blob(50706, 1, {1, 4, 0, 0}),
        TiffBuilder::ascii(50708, "Canon EOS 350D DIGITAL"),
        b.shorts(50713, {2, 2}),
        b.shorts(50714, {60, 61, 62, 63}),
        b.shorts(50717, {4000}),
        b.longs(50829, {2, 4, h, w}), // ActiveArea: top, left, bottom, right
    };
    b.setFirstIfd(b.addIfd(ifd).offset);
    auto file = b.map();

    TiffParser parser(file.get());
    std::unique_ptr<RawDecoder> dng = parser.makeDecoder();
    ASSERT_TRUE(dynamic_cast<DngDecoder *>(dng.get()));
    dng->uncorrectedRawValues = true;
    dng->verifySupport(nullptr);
    RawImage ours = dng->decodeImage();
    dng->decodeMetadata(nullptr);

    LibRawDecoder lib(file.get(), "LibRawDecoder", 0);
    lib.verifySupport(nullptr);
    RawImage theirs = lib.decodeImage();
    lib.decodeMetadata(nullptr);

    EXPECT_EQ(theirs->dim, ours->dim);
    EXPECT_EQ(theirs->dim, iPoint2D(60, 46));
    EXPECT_EQ(theirs->getCropOffset(), ours->getCropOffset());
    EXPECT_EQ(theirs->cfa.asString(), ours->cfa.asString());
    EXPECT_EQ(theirs->cfa.asString(), "GREEN,BLUE,RED,GREEN");
    EXPECT_EQ(theirs->whitePoint, ours->whitePoint);
    EXPECT_EQ(std::vector<int>(theirs->blackLevelSeparate, theirs->blackLevelSeparate + 4),
              std::vector<int>(ours->blackLevelSeparate, ours->blackLevelSeparate + 4));
    int differing = 0;
    for (int y = 0; y < ours->dim.y; ++y)
        for (int x = 0; x < ours->dim.x; ++x)
            differing += reinterpret_cast<const uint16_t *>(ours->getData(uint32_t(x), uint32_t(y)))[0] !=
                         reinterpret_cast<const uint16_t *>(theirs->getData(uint32_t(x), uint32_t(y)))[0];
    EXPECT_EQ(differing, 0);
}

TEST(LibRawDecoder, RefusesDataThatIsNotOneSamplePerSite)
{
    // Demosaiced (linear) DNG data: LibRaw has no mosaic for it.
    auto file = loadFile(kData + "raw/canon_eos_6d_lossy_linear.dng");
    if (!file)
        GTEST_SKIP() << "test data missing";
    LibRawDecoder dec(file.get(), "LibRawDecoder", 0);
    EXPECT_EQ(errorOf<RawDecoderException>([&] { dec.verifySupport(nullptr); }), kNotSupported);
    EXPECT_EQ(errorOf<RawDecoderException>([&] { dec.decodeImage(); }), kNotSupported);
}

TEST(LibRawDecoder, TiffMakesLibRawCannotReadFailWithItsText)
{
    TiffBuilder b;
    b.setFirstIfd(b.addIfd({TiffBuilder::ascii(0x010f, "NIKON"), TiffBuilder::ascii(0x0110, "D1")}).offset);
    auto file = b.map();
    RawParser parser(file.get());
    std::unique_ptr<RawDecoder> dec = parser.makeDecoder();
    EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->verifySupport(nullptr); }),
              "NefDecoder: Input/output error");
    EXPECT_EQ(errorOf<RawDecoderException>([&] { dec->decodeImage(); }), "NefDecoder: Input/output error");
}

// Cut and metadata-only files end with an error, never a crash or an image
// of zeros.
TEST(LibRawDecoder, PartialFilesEndWithErrors)
{
    struct Case {
        const char *file;
        const char *error;
    };
    const Case cases[] = {
        {"canon_eos-1ds_mk3_head.cr2", "Cr2Decoder: Unsupported file format or not RAW file"},
        {"exiftool_CanonRaw.cr2", "Cr2Decoder: Unsupported file format or not RAW file"},
        {"exiftool_CanonRaw.cr3", "Cr2Decoder: the raw data lies outside the file (file truncated)"},
        {"exiv2_Canon-R6-pruned.cr3", "No decoder found. Sorry."},
        {"nomexif_canon_r6_iso25600.cr3", "No decoder found. Sorry."},
        {"exiftool_CanonRaw.crw", "Cr2Decoder: the file is too short for a 3152x2068 image (file truncated)"},
        {"exiv2_canon_powershot_s40.crw", "Cr2Decoder: the file is too short for a 2376x1728 image (file truncated)"},
        {"nikon_d7100_head.nef", "NefDecoder: the raw data lies outside the file (file truncated)"},
        {"exiftool_Nikon.nef", "NefDecoder: the file is too short for a 3040x2014 image (file truncated)"},
        {"sony_slt-a55v_head.arw", "ArwDecoder: the raw data lies outside the file (file truncated)"},
        {"filetype_sony_zv-e10_head.arw", "ArwDecoder: Unsupported file format or not RAW file"},
        {"exiftool_FujiFilm.raf", kNotSupported}, // SuperCCD, stored rotated
        {"exiftool_Minolta.mrw", "LibRawDecoder: the file is too short for a 3272x2456 image (file truncated)"},
        {"exiftool_PhaseOne.iiq", "MosDecoder: the file is too short for a 7372x5536 image (file truncated)"},
        {"filetype_olympus_head128.orf", ""},
    };
    for (const Case &c : cases) {
        auto file = loadFile(kData + "raw/partial/" + c.file);
        ASSERT_TRUE(file) << c.file;
        const std::string error = errorOf<RawDecoderException>([&] { decodeAll(*file); });
        if (*c.error)
            EXPECT_EQ(error, c.error) << c.file;
        else
            EXPECT_FALSE(error.empty()) << c.file;
    }
}

TEST(LibRawDecoder, FuzzRegressionsReplay)
{
    const std::filesystem::path dir = std::filesystem::path(HD_RAW_FUZZ_DIR) / "regressions";
    for (const auto &item : std::filesystem::directory_iterator(dir)) {
        if (!item.is_regular_file() || item.path().filename().string().front() == '.')
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        rawfuzz::runLibRawDecoder(bytes.data(), bytes.size());
    }
}
