#include "rawengine/tests/TiffBuilder.h"

#include "fuzz/rawengine/RawParserFuzzBody.h"
#include "rawengine/decoders/BitReaders.h"
#include "rawengine/decoders/ByteStream.h"
#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/ColorFilterArray.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawImage.h"
#include "rawengine/decoders/TiffIFD.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace RawSpeed;
using tifftest::errorOf;
using tifftest::IfdPlace;
using tifftest::TiffBuilder;

TEST(DecoderFoundation, FileMapGuardsEveryRead)
{
    FileMap file(10);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(file.getData(0, 1)) % 16, 0u);
    for (uint32_t i = 0; i < 26; ++i)
        EXPECT_EQ(file.getData(0, 26)[i], 0);
    struct Case {
        uint32_t offset, count;
        bool ok;
    };
    // Reads may run up to 16 bytes past the data, never start past it.
    for (const Case &c : {Case{0, 10, true}, Case{9, 17, true}, Case{9, 18, false}, Case{10, 1, false},
                          Case{0xFFFFFFFF, 2, false}}) {
        EXPECT_EQ(file.isValid(c.offset, c.count), c.ok) << c.offset << "+" << c.count;
        EXPECT_EQ(errorOf<IOException>([&] { file.getData(c.offset, c.count); }),
                  c.ok ? "" : "FileMap: Attempting to read file out of bounds.");
    }
    EXPECT_EQ(errorOf<IOException>([&] { file.getData(0, 0); }), "FileMap: Trying to get a zero sized buffer?!");
    EXPECT_EQ(errorOf<IOException>([] { FileMap empty(0u); }), "Filemap of 0 bytes not possible");

    // A view reads ahead only as far as its parent's bytes go.
    FileMap middle(&file, 2, 4);
    EXPECT_TRUE(middle.isValid(3, 17));
    const uint8_t outside[8] = {};
    FileMap borrowed(outside, 8);
    EXPECT_FALSE(borrowed.isValid(7, 2));
    FileMap tail(&borrowed, 6, 2);
    EXPECT_FALSE(tail.isValid(1, 2));
    // A rebased view answers at its original offsets only.
    auto rebased = FileMap::rebasedView(&file, 4, 6, 1000);
    EXPECT_EQ(rebased->getSize(), 1006u);
    EXPECT_FALSE(rebased->isValid(999));
    EXPECT_EQ(rebased->getData(1000, 1), file.getData(4, 1));
    EXPECT_FALSE(rebased->isOwner());
}

TEST(DecoderFoundation, ByteStreamReadsAndErrors)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    FileMap file(bytes, sizeof bytes);
    ByteStream s(&file, 1);
    EXPECT_EQ(s.getInt(), 0x05040302u);
    s.pushOffset();
    ByteStream copy = s;
    EXPECT_EQ(s.getShort(), 0x0706);
    EXPECT_EQ(errorOf<IOException>([&] { s.getByte(); }), "getByte:Out of buffer read");
    s.popOffset();
    EXPECT_EQ(s.getOffset(), 4u);
    EXPECT_EQ(errorOf<IOException>([&] { s.popOffset(); }), "Pop Offset: Stack empty");
    copy.popOffset();
    EXPECT_EQ(copy.getOffset(), 4u);

    ByteStream t(&file, 2, 4);
    EXPECT_EQ(errorOf<IOException>([&] { t.skipBytes(2); t.getInt(); }), "getInt:Out of buffer read");
    EXPECT_EQ(errorOf<IOException>([&] { t.skipBytes(1); t.getShort(); }), "getShort: Out of buffer read");
    EXPECT_EQ(errorOf<IOException>([&] { t.skipBytes(2); }), "Skipped out of buffer");
    EXPECT_EQ(errorOf<IOException>([&] { t.setAbsoluteOffset(4); }), "setAbsoluteOffset:Offset set out of buffer");
}

TEST(DecoderFoundation, BitReaders)
{
    // 32-bit little-endian words, most significant bit first.
    const uint8_t words[] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    BitPumpMSB32 pump(words, sizeof words);
    EXPECT_EQ(pump.getBits(4), 0x1u);
    EXPECT_EQ(pump.getBits(28), 0x2345678u);
    EXPECT_EQ(pump.getBits(8), 0x9Au);
    EXPECT_EQ(errorOf<IOException>([&] { pump.getBits(32); }), "Too many bits requested");
    EXPECT_EQ(pump.getBits(24), 0xBCDEF0u);
    pump.checkPos();
    EXPECT_EQ(pump.getBits(8), 0u); // zeros past the data
    EXPECT_EQ(errorOf<IOException>([&] { pump.checkPos(); }), "Out of buffer read");

    const uint8_t bytes[] = {0xA5, 0x0F};
    MsbBitReader reader(bytes, sizeof bytes);
    EXPECT_EQ(reader.peekBits(3), 0x5u);
    EXPECT_EQ(reader.getBits(12), 0xA50u);
    EXPECT_EQ(errorOf<IOException>([&] { reader.getBits(26); }), "Too many bits requested");
    EXPECT_EQ(reader.getBits(4), 0xFu);
    reader.checkPos();
    reader.skipBits(1);
    EXPECT_EQ(errorOf<IOException>([&] { reader.checkPos(); }), "Out of buffer read");
}

TEST(DecoderFoundation, TrimSpaces)
{
    const std::pair<const char *, const char *> cases[] = {
        {"  Canon\t", "Canon"}, {"\t \t", ""}, {"", ""}, {"NIKON CORPORATION", "NIKON CORPORATION"}, {" a b ", "a b"}};
    for (const auto &[in, out] : cases) {
        std::string s = in;
        trimSpaces(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(DecoderFoundation, ColorFilterArray)
{
    ColorFilterArray cfa;
    EXPECT_EQ(errorOf<RawDecoderException>([&] { cfa.getColorAt(0, 0); }),
              "ColorFilterArray:getColorAt: No CFA size set");
    cfa.setCFA(CFA_RED, CFA_GREEN, CFA_GREEN2, CFA_BLUE);
    EXPECT_EQ(cfa.getColorAt(1, 0), CFA_GREEN);
    EXPECT_EQ(cfa.getColorAt(0, 1), CFA_GREEN2);
    EXPECT_EQ(cfa.getColorAt(5, 7), CFA_BLUE);
    cfa.shiftLeft(1);
    EXPECT_EQ(cfa.asString(), "GREEN,RED,BLUE,GREEN2");
    cfa.shiftDown(1);
    EXPECT_EQ(cfa.asString(), "BLUE,GREEN2,GREEN,RED");
    EXPECT_EQ(errorOf<RawDecoderException>([&] { cfa.setColorAt({2, 0}, CFA_RED); }),
              "ColorFilterArray::SetColor: position out of CFA pattern");
}

TEST(DecoderFoundation, RawImageAllocationAndAccess)
{
    struct Case {
        iPoint2D dim;
        const char *error;
    };
    for (const Case &c : {Case{{0, 5}, "RawImageData: Dimension of one sides is less than 1 - cannot allocate image."},
                          Case{{65536, 2}, "RawImageData: Dimensions too large for allocation."}}) {
        RawImage img = RawImage::create();
        img->dim = c.dim;
        EXPECT_EQ(errorOf<RawDecoderException>([&] { img->createData(); }), c.error);
    }
    RawImage img = RawImage::create({5, 4});
    EXPECT_EQ(img->pitch, 16u);
    EXPECT_EQ(errorOf<RawDecoderException>([&] { img->createData(); }),
              "RawImageData: Duplicate data allocation in createData.");
    EXPECT_EQ(errorOf<RawDecoderException>([&] { img->setCpp(3); }),
              "RawImageData: Attempted to set Components per pixel after data allocation");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(*reinterpret_cast<uint16_t *>(img->getData(x, y)), 0);

    RawImage rgb = RawImage::create(TYPE_FLOAT32);
    rgb->setCpp(3);
    rgb->dim = {3, 1};
    rgb->createData();
    EXPECT_EQ(rgb->getBpp(), 12u);
    EXPECT_EQ(rgb->pitch, 48u);

    img->subFrame({1, 1}, {3, 2});
    EXPECT_EQ(img->getData(0, 0), img->getDataUncropped(1, 1));
    EXPECT_EQ(errorOf<RawDecoderException>([&] { img->getData(3, 0); }),
              "RawImageData::getData - X Position outside image requested.");
    EXPECT_EQ(errorOf<RawDecoderException>([&] { img->getData(0, 2); }),
              "RawImageData::getData - Y Position outside image requested.");
    EXPECT_EQ(errorOf<RawDecoderException>([&] { img->getDataUncropped(5, 0); }),
              "RawImageData::getDataUncropped - X Position outside image requested.");
    EXPECT_EQ(errorOf<RawDecoderException>([&] { img->getDataUncropped(0, 4); }),
              "RawImageData::getDataUncropped - Y Position outside image requested.");
    RawImage empty = RawImage::create();
    empty->dim = {2, 2};
    empty->subFrame({0, 0}, {1, 1});
    EXPECT_EQ(errorOf<RawDecoderException>([&] { empty->getData(); }),
              "RawImageData::getData - Data not yet allocated.");
    // A crop larger than the image is skipped.
    img->subFrame({1, 0}, {3, 2});
    EXPECT_EQ(img->dim, iPoint2D(3, 2));

    // Handles share one image; errors are kept in order.
    RawImage other = img;
    other->setError("first");
    img->setError("second");
    EXPECT_EQ(img->getErrors(), (std::vector<std::string>{"first", "second"}));
}

TEST(DecoderFoundation, RawImageTablesBadPixelsAndBlackAreas)
{
    RawImage img = RawImage::create({8, 8});
    img->cfa.setCFA(CFA_RED, CFA_GREEN, CFA_GREEN, CFA_BLUE);
    auto px = [&](int x, int y) -> uint16_t & { return *reinterpret_cast<uint16_t *>(img->getDataUncropped(x, y)); };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px(x, y) = uint16_t(100 * (1 + (x & 1) + 2 * (y & 1)) + x);

    // A bad red site takes the mean of the red sites two away; its green
    // neighbours do not count, nor does the bad red site to its right (past
    // which the image ends).
    px(4, 4) = 60000;
    px(6, 4) = 60000;
    img->mBadPixelPositions = {4u | (4u << 16), 6u | (4u << 16)};
    img->fixBadPixels();
    EXPECT_EQ(px(4, 4), (102 + 104 + 104) / 3);
    EXPECT_TRUE(img->mBadPixelPositions.empty());

    // Black areas: the median per filter position.
    img->blackAreas = {{0, 2, true}};
    img->calculateBlackAreas();
    EXPECT_EQ(img->blackLevelSeparate[0], 101);
    EXPECT_EQ(img->blackLevelSeparate[1], 202);
    EXPECT_EQ(img->blackLevelSeparate[3], 402);
    img->blackAreas = {{6, 4, true}};
    EXPECT_EQ(errorOf<RawDecoderException>([&] { img->calculateBlackAreas(); }),
              "RawImageData::calculateBlackAreas: Offset + size is larger than width of image");
    img->blackAreas = {{6, 4, false}};
    EXPECT_EQ(errorOf<RawDecoderException>([&] { img->calculateBlackAreas(); }),
              "RawImageData::calculateBlackAreas: Offset + size is larger than height of image");

    // Lookup: without dither exact; with dither between the neighbours.
    std::vector<uint16_t> table(1024);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint16_t(i * 10);
    img->setTable(table.data(), int(table.size()), false);
    img->sixteenBitLookup();
    EXPECT_EQ(px(1, 0), 2010);
    px(1, 0) = 2000; // beyond the table: its last value
    img->sixteenBitLookup();
    EXPECT_EQ(px(1, 0), 10230);
    img->setTable(table.data(), int(table.size()), true);
    uint32_t random = 12345;
    std::set<uint16_t> seen;
    for (int i = 0; i < 200; ++i) {
        uint16_t out;
        img->setWithLookUp(100, reinterpret_cast<uint8_t *>(&out), &random);
        EXPECT_GE(out, 995);
        EXPECT_LE(out, 1005);
        seen.insert(out);
    }
    EXPECT_GT(seen.size(), 3u);
}

namespace {

class TestDecoder : public RawDecoder {
public:
    using RawDecoder::checkCameraSupported;
    using RawDecoder::decodeUncompressed;
    using RawDecoder::Decode12BitRawWithControl;
    using RawDecoder::Decode16BitRawUnpacked;
    using RawDecoder::readUncompressedRaw;
    using RawDecoder::setMetaData;
    using RawDecoder::startTasks;
    using RawDecoder::startThreads;

    explicit TestDecoder(const FileMap *file) : RawDecoder(file) {}
    void checkSupport(const CameraMetaData *) override { throwTiffError("TIFF, from the check"); }
    RawImage decodeRaw() override { return mRaw; }
    void decodeMetaData(const CameraMetaData *) override { throwIOError("getInt:Out of buffer read"); }
    void decodeRows(RawDecoderThread *t) override
    {
        rows.fetch_add(t->end_y - t->start_y);
        tasks.fetch_or(1u << t->taskNo);
        if (failTask >= 0 && (failTask == int(t->taskNo) || failTask == 99))
            throwDecoderError("row %u failed", t->taskNo);
    }
    std::atomic<uint32_t> rows{0};
    std::atomic<uint32_t> tasks{0};
    int failTask = -1;
};

const char *kCamerasXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Cameras>
  <Camera make="Maker" model="Model A" decoder_version="2">
    <ID make="Maker Inc" model="A">Maker A</ID>
    <CFA width="2" height="2">
      <Color x="0" y="0">RED</Color><Color x="1" y="0">GREEN</Color>
      <Color x="0" y="1">GREEN</Color><Color x="1" y="1">BLUE</Color>
    </CFA>
    <Crop x="1" y="2" width="-1" height="0"/>
    <Sensor black="64" white="4000"/>
    <BlackAreas><Vertical x="0" width="1"/><Horizontal y="0" height="2"/></BlackAreas>
    <Aliases><Alias id="A2">Model A2</Alias></Aliases>
    <Hints><Hint name="pixel_aspect_ratio" value="0.5"/><Hint name="other" value="x"/></Hints>
  </Camera>
  <Camera make="Maker" model="Model A" mode="small"/>
  <Camera make="Maker" model="Old" supported="no"/>
  <Camera make="Maker" model="New" decoder_version="9"/>
</Cameras>
)";

std::string writeFile(const QTemporaryDir &dir, const char *name, const std::string &text)
{
    const std::string path = (dir.path() + "/" + name).toStdString();
    std::ofstream(path) << text;
    return path;
}

} // namespace

TEST(DecoderFoundation, CameraList)
{
    QTemporaryDir dir;
    const CameraMetaData meta(writeFile(dir, "cameras.xml", kCamerasXml).c_str());
    const Camera *a = meta.findCamera("Maker", "Model A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mode, "");
    EXPECT_EQ(a->canonical_make, "Maker Inc");
    EXPECT_EQ(a->canonical_model, "A");
    EXPECT_EQ(a->canonical_id, "Maker A");
    EXPECT_EQ(a->cfa.asString(), "RED,GREEN,GREEN,BLUE");
    EXPECT_EQ(a->blackAreas.size(), 2u);
    EXPECT_EQ(meta.findCamera("maker", "Model A"), nullptr);
    EXPECT_EQ(meta.findCamera("Maker", "Model A "), nullptr);
    ASSERT_NE(meta.getCamera("Maker", "Model A", "small"), nullptr);
    const Camera *alias = meta.findCamera("Maker", "Model A2");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->canonical_alias, "A2");
    EXPECT_EQ(alias->canonical_id, "Maker A");
    EXPECT_EQ(CameraMetaData(std::filesystem::path(dir.path().toStdString() + "/cameras.xml").c_str()).size(),
              meta.size());

    struct Case {
        const char *text;
        const char *errorStart;
    };
    for (const Case &c : {Case{"<Cameras><Camera make=", "CameraMetaData: XML Document could not be parsed"},
                          Case{"<Cameras><Camera make=\"M\" decoder_version=\"x\"/></Cameras>",
                               "CameraMetaData: decoder_version=\"x\""},
                          Case{"<Cameras><Camera make=\"M\"><CFA><Color x=\"5\" y=\"0\">RED</Color></CFA></Camera></Cameras>",
                               "CameraMetaData: CFA of M"}}) {
        const std::string path = writeFile(dir, "bad.xml", c.text);
        const std::string error = errorOf<CameraMetadataException>([&] { CameraMetaData bad(path.c_str()); });
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
    }
    EXPECT_FALSE(errorOf<CameraMetadataException>([] { CameraMetaData missing("/nonexistent/cameras.xml"); }).empty());
}

TEST(DecoderFoundation, DecoderCameraChecksAndMetadata)
{
    QTemporaryDir dir;
    const CameraMetaData meta(writeFile(dir, "cameras.xml", kCamerasXml).c_str());
    FileMap file(16);
    struct Case {
        const char *model;
        int version;
        bool refuse;
        bool found;
        const char *error;
    };
    const Case cases[] = {
        {" Model A\t", 2, false, true, ""},
        {"Model A", 1, false, true, "Camera not supported in this version of the decoder (needs version 2, have 1)."},
        {"Old", 9, false, true, "Camera not supported (explicit). Sorry."},
        {"Unknown", 0, false, false, ""},
        {"Unknown", 0, true, false, "Camera 'Maker' 'Unknown', mode '' not supported, and not allowed to guess. Sorry."},
    };
    for (const Case &c : cases) {
        TestDecoder dec(&file);
        dec.decoderVersion = c.version;
        dec.refuseUnlistedCameras = c.refuse;
        bool found = false;
        EXPECT_EQ(errorOf<RawDecoderException>([&] { found = dec.checkCameraSupported(&meta, " Maker", c.model, ""); }),
                  c.error)
            << c.model;
        if (!*c.error) {
            EXPECT_EQ(found, c.found) << c.model;
            EXPECT_EQ(dec.hints.count("other"), c.found ? 1u : 0u);
        }
    }

    // The listed camera's crop (odd x and even y shift the pattern left),
    // levels and names; the hint reaches decodeImage.
    TestDecoder dec(&file);
    dec.mRaw->dim = {10, 8};
    dec.mRaw->createData();
    dec.setMetaData(&meta, "Maker", "Model A", "", 400);
    EXPECT_EQ(dec.mRaw->metadata.isoSpeed, 400);
    EXPECT_EQ(dec.mRaw->getCropOffset(), iPoint2D(1, 2));
    EXPECT_EQ(dec.mRaw->dim, iPoint2D(8, 6));
    EXPECT_EQ(dec.mRaw->cfa.asString(), "GREEN,RED,BLUE,GREEN");
    EXPECT_EQ(dec.mRaw->blackLevel, 64);
    EXPECT_EQ(dec.mRaw->whitePoint, 4000);
    EXPECT_EQ(dec.mRaw->metadata.canonical_id, "Maker A");
    dec.mRaw->mBadPixelPositions.push_back(3 | (3 << 16));
    RawImage out = dec.decodeImage();
    EXPECT_DOUBLE_EQ(out->metadata.pixelAspectRatio, 0.5);
    EXPECT_TRUE(out->mBadPixelPositions.empty());

    // A listed camera without sensor levels leaves the file's own.
    TestDecoder plain(&file);
    plain.mRaw->dim = {10, 8};
    plain.mRaw->createData();
    plain.mRaw->blackLevel = 128;
    plain.mRaw->whitePoint = 16383;
    plain.setMetaData(&meta, "Maker", "New", "", 100);
    EXPECT_EQ(plain.mRaw->blackLevel, 128);
    EXPECT_EQ(plain.mRaw->whitePoint, 16383);

    // The engine's names hand TIFF and file errors on as decoder errors.
    EXPECT_EQ(errorOf<RawDecoderException>([&] { dec.verifySupport(&meta); }), "TIFF, from the check");
    EXPECT_EQ(errorOf<RawDecoderException>([&] { dec.decodeMetadata(&meta); }), "getInt:Out of buffer read");
}

TEST(DecoderFoundation, UncompressedReaders)
{
    // Two strips of 12-bit samples, most significant bit first, 4 x 2 each.
    TiffBuilder b;
    const std::vector<uint8_t> strip1 = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x00, 0x10, 0x02, 0x00, 0x30, 0x04};
    const std::vector<uint8_t> strip2(12, 0xFF);
    const uint32_t s1 = b.addBlob(strip1);
    const uint32_t s2 = b.addBlob(strip2);
    IfdPlace top = b.addIfd({b.longs(IMAGEWIDTH, {4}), b.longs(IMAGELENGTH, {4}), b.shorts(BITSPERSAMPLE, {12}),
                             b.longs(STRIPOFFSETS, {s1, s2}), b.longs(ROWSPERSTRIP, {2}),
                             b.longs(STRIPBYTECOUNTS, {12, 12})});
    auto file = b.map();
    {
        TiffIFD ifd(file.get(), top.offset, 0);
        TestDecoder dec(file.get());
        dec.decodeUncompressed(&ifd, true);
        auto row = [&](int y) { return reinterpret_cast<uint16_t *>(dec.mRaw->getData(0, y)); };
        EXPECT_EQ(row(0)[0], 0x123);
        EXPECT_EQ(row(0)[1], 0x456);
        EXPECT_EQ(row(0)[3], 0xABC);
        EXPECT_EQ(row(1)[1], 0x002);
        EXPECT_EQ(row(3)[3], 0xFFF);
        EXPECT_EQ(dec.mRaw->whitePoint, 4095);
    }
    {
        // A strip outside the file is left zero; none inside is an error.
        const TiffBuilder &c = b;
        auto copy = c.map();
        TiffIFD ifd(copy.get(), top.offset, 0);
        TestDecoder dec(copy.get());
        std::vector<uint8_t> far = c.u32({0x7FFFFF00, s2});
        ifd.entry(STRIPOFFSETS)->replaceData(far.data(), 8);
        dec.decodeUncompressed(&ifd, true);
        EXPECT_EQ(reinterpret_cast<uint16_t *>(dec.mRaw->getData(0, 0))[0], 0);
        EXPECT_EQ(reinterpret_cast<uint16_t *>(dec.mRaw->getData(0, 2))[0], 0xFFF);
        far = c.u32({0x7FFFFF00, 0x7FFFFF00});
        ifd.entry(STRIPOFFSETS)->replaceData(far.data(), 8);
        TestDecoder none(copy.get());
        EXPECT_EQ(errorOf<RawDecoderException>([&] { none.decodeUncompressed(&ifd, true); }),
                  "RAW Decoder: No valid slices found. File probably truncated.");
    }
    {
        // Less data than rows: what is there is read and the cut recorded.
        const uint8_t data[] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
        FileMap mem(data, sizeof data);
        TestDecoder dec(&mem);
        dec.mRaw->dim = {2, 4};
        dec.mRaw->createData();
        ByteStream in(&mem, 0);
        dec.readUncompressedRaw(in, {2, 4}, {0, 0}, 4, 16, BitOrder_Plain);
        EXPECT_EQ(reinterpret_cast<uint16_t *>(dec.mRaw->getData(0, 1))[1], 4);
        EXPECT_EQ(reinterpret_cast<uint16_t *>(dec.mRaw->getData(0, 2))[0], 0);
        EXPECT_EQ(dec.mRaw->getErrors(), std::vector<std::string>{"Image truncated (file is too short)"});
        ByteStream little(&mem, 8);
        EXPECT_EQ(errorOf<IOException>([&] { dec.readUncompressedRaw(little, {2, 4}, {0, 0}, 4, 16, BitOrder_Plain); }),
                  "readUncompressedRaw: Not enough data to decode a single line. Image file truncated.");

        ByteStream again(&mem, 0);
        dec.Decode16BitRawUnpacked(again, 2, 2);
        EXPECT_EQ(reinterpret_cast<uint16_t *>(dec.mRaw->getData(0, 1))[0], 3);
    }
    {
        // 12 bits per sample, three bytes per pair, a control byte after ten.
        std::vector<uint8_t> data;
        for (int pair = 0; pair < 6; ++pair) {
            data.insert(data.end(), {uint8_t(0x21 + pair), uint8_t(0x43), uint8_t(0x65)});
            if (pair == 4)
                data.push_back(0xEE);
        }
        FileMap mem(data.data(), uint32_t(data.size()));
        TestDecoder dec(&mem);
        dec.mRaw->dim = {12, 1};
        dec.mRaw->createData();
        ByteStream in(&mem, 0);
        dec.Decode12BitRawWithControl(in, 12, 1);
        const uint16_t *row = reinterpret_cast<uint16_t *>(dec.mRaw->getData(0, 0));
        EXPECT_EQ(row[0], 0x321);
        EXPECT_EQ(row[1], 0x654);
        EXPECT_EQ(row[10], 0x326);
    }
}

TEST(DecoderFoundation, RowThreadsAndTasks)
{
    FileMap file(16);
    const int saved = rawDecoderThreadCount.load();
    rawDecoderThreadCount = 3;
    {
        TestDecoder dec(&file);
        dec.mRaw->dim = {4, 10};
        dec.startThreads();
        EXPECT_EQ(dec.rows.load(), 10u);
        EXPECT_EQ(dec.tasks.load(), 0b111u);
        dec.failTask = 1;
        dec.startThreads();
        EXPECT_EQ(dec.mRaw->getErrors(), std::vector<std::string>{"row 1 failed"});
        dec.failTask = 99;
        EXPECT_EQ(errorOf<RawDecoderException>([&] { dec.startThreads(); }),
                  "RawDecoder::startThreads: All threads reported errors. Cannot load image.");
    }
    {
        TestDecoder dec(&file);
        dec.mRaw->dim = {4, 10};
        dec.startTasks(7);
        EXPECT_EQ(dec.tasks.load(), 0b1111111u);
    }
    rawDecoderThreadCount = saved;
}

TEST(DecoderFoundation, FuzzRegressionsReplay)
{
    const std::filesystem::path dir = std::filesystem::path(HD_RAW_FUZZ_DIR) / "regressions";
    int replayed = 0;
    for (const auto &item : std::filesystem::directory_iterator(dir)) {
        if (!item.is_regular_file() || item.path().filename().string().front() == '.')
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        rawfuzz::runRawParser(bytes.data(), bytes.size());
        ++replayed;
    }
    SUCCEED() << replayed << " inputs replayed";
}
