#include "rawengine/tests/TiffBuilder.h"

#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/LibRawDecoder.h"
#include "rawengine/decoders/TiffBasedDecoder.h"
#include "rawengine/decoders/TiffParser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

using namespace RawSpeed;
using tifftest::Entry;
using tifftest::IfdPlace;
using tifftest::errorOf;
using tifftest::mapOf;
using tifftest::TiffBuilder;

namespace {

constexpr uint16_t kMarker = 0x1234;

std::string parseError(const TiffBuilder &b)
{
    auto file = b.map();
    TiffParser parser(file.get());
    return errorOf<std::exception>([&] { parser.parse(); });
}

std::string decoderName(const TiffBuilder &b, std::string *error = nullptr)
{
    auto file = b.map();
    try {
        RawParser parser(file.get());
        auto decoder = parser.makeDecoder();
        if (auto *tiff = dynamic_cast<TiffBasedDecoder *>(decoder.get()))
            return tiff->decoderName();
        auto *libraw = dynamic_cast<LibRawDecoder *>(decoder.get());
        return libraw ? libraw->decoderName() : "?";
    } catch (const RawDecoderException &e) {
        if (error)
            *error = e.what();
        return "";
    }
}

} // namespace

TEST(TiffParser, HeaderChecks)
{
    struct Case {
        std::vector<uint8_t> head;
        size_t size;
        const char *error;
    };
    // After the 4-byte header: first IFD at 8, an empty IFD, padding.
    const Case cases[] = {
        {{'I', 'I', 0x2A, 0}, 16, ""},
        {{'I', 'I', 'R', 'O'}, 16, ""},
        {{'I', 'I', 'U', 0}, 16, ""},
        {{'M', 'M', 0, 0x2A}, 16, ""},
        {{'M', 'M', 'O', 'R'}, 16, ""},
        {{'I', 'I', 0x2A, 0}, 15, "Not a TIFF file (size too small)"},
        {{'I', 'I', 0x2B, 0}, 16, "Not a TIFF file (magic 42)"},
        {{'M', 'M', 0, 0x2B}, 16, "Not a TIFF file (magic 42)"},
        {{'M', 'M', 'R', 'O'}, 16, "Not a TIFF file (magic 42)"},
        {{'I', 'M', 0x2A, 0}, 16, "Not a TIFF file (ID)"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = c.head;
        const bool le = c.head[0] == 'I';
        const uint8_t first[4] = {uint8_t(le ? 8 : 0), 0, 0, uint8_t(le ? 0 : 8)};
        bytes.insert(bytes.end(), first, first + 4);
        bytes.resize(c.size, 0);
        auto file = mapOf(bytes);
        TiffParser parser(file.get());
        EXPECT_EQ(errorOf<TiffParserException>([&] { parser.parse(); }), c.error)
            << std::string(c.head.begin(), c.head.begin() + 2) << " size " << c.size;
        if (!*c.error) {
            ASSERT_NE(parser.RootIFD(), nullptr);
            EXPECT_EQ(parser.RootIFD()->mSubIFD.size(), 1u);
            EXPECT_EQ(parser.RootIFD()->isLittleEndian(), le);
            EXPECT_EQ(parser.RootIFD()->mSubIFD[0]->getDepth(), 1u);
        }
    }
}

TEST(TiffParser, IfdStructure)
{
    // An IFD that promises more entries than the file holds keeps those
    // that fit and ends the chain quietly.
    {
        TiffBuilder b;
        IfdPlace at = b.addIfd({b.shorts(kMarker, {7}), b.shorts(kMarker + 1, {8}), b.shorts(kMarker + 2, {9})});
        b.setFirstIfd(at.offset);
        b.patch16(at.offset, 50);
        b.bytes.resize(at.offset + 2 + 12 * 2 + 5);
        auto file = b.map();
        TiffParser parser(file.get());
        parser.parse();
        const TiffIFD &ifd = *parser.RootIFD()->mSubIFD.at(0);
        EXPECT_EQ(ifd.mEntry.size(), 2u);
        EXPECT_TRUE(ifd.wasCutShort());
        EXPECT_EQ(ifd.getNextIFD(), 0u);
    }
    // A broken entry (payload outside the file) is skipped; a later entry
    // with the same tag replaces an earlier one.
    {
        TiffBuilder b;
        IfdPlace at = b.addIfd({b.longs(kMarker, {1, 2}), b.shorts(kMarker + 1, {3}), b.shorts(kMarker + 1, {4})});
        b.setFirstIfd(at.offset);
        b.patch32(at.valueFields[0], 0x7FFFFFF0);
        auto file = b.map();
        TiffParser parser(file.get());
        parser.parse();
        const TiffIFD &ifd = *parser.RootIFD()->mSubIFD.at(0);
        EXPECT_FALSE(ifd.hasEntry(kMarker));
        EXPECT_EQ(ifd.entry(kMarker + 1)->getShort(), 4);
        EXPECT_EQ(errorOf<TiffParserException>([&] { ifd.entry(0x999); }), "TiffIFD: TIFF Parser entry 0x999 not found.");
    }
    // Type 14 fails its IFD: in the top-level chain the parse, in a sub-IFD
    // only the pointer, which stays as a plain entry.
    for (bool nested : {false, true}) {
        TiffBuilder b;
        IfdPlace bad = b.addIfd({{kMarker, 14, 1, {1, 0, 0, 0}}});
        if (!nested) {
            b.setFirstIfd(bad.offset);
            EXPECT_EQ(parseError(b), "Error reading TIFF structure. Unknown Type 0xe encountered.");
            continue;
        }
        IfdPlace top = b.addIfd({b.longs(SUBIFDS, {bad.offset}), b.shorts(kMarker + 1, {1})});
        b.setFirstIfd(top.offset);
        auto file = b.map();
        TiffParser parser(file.get());
        parser.parse();
        const TiffIFD &ifd = *parser.RootIFD()->mSubIFD.at(0);
        EXPECT_TRUE(ifd.mSubIFD.empty());
        ASSERT_TRUE(ifd.hasEntry(SUBIFDS));
        EXPECT_EQ(ifd.entry(SUBIFDS)->getInt(), bad.offset);
    }
}

TEST(TiffParser, NestingAndChainLimits)
{
    // SubIFDs nested `levels` deep, the marker in the deepest.
    auto nested = [](int levels) {
        TiffBuilder b;
        IfdPlace inner = b.addIfd({b.shorts(kMarker, {1})});
        for (int i = 1; i < levels; ++i)
            inner = b.addIfd({b.longs(SUBIFDS, {inner.offset})});
        b.setFirstIfd(inner.offset);
        return b;
    };
    for (int levels : {10, 11}) {
        TiffBuilder b = nested(levels);
        auto file = b.map();
        TiffParser parser(file.get());
        parser.parse();
        EXPECT_EQ(parser.RootIFD()->containsTag(kMarker), levels == 10) << levels;
        EXPECT_EQ(parser.RootIFD()->containsTag(SUBIFDS), levels == 11) << levels;
    }
    {
        TiffBuilder b;
        IfdPlace at = b.addIfd({b.shorts(kMarker, {1})});
        auto file = b.map();
        EXPECT_EQ(errorOf<TiffParserException>([&] { TiffIFD(file.get(), at.offset, 10); }),
                  "TIFF: sub-micron matryoshka dolls are ignored");
    }
    for (uint32_t length : {100u, 101u}) {
        TiffBuilder b;
        uint32_t next = 0;
        for (uint32_t i = 0; i < length; ++i)
            next = b.addIfd({b.shorts(kMarker, {uint16_t(i)})}, next).offset;
        b.setFirstIfd(next);
        EXPECT_EQ(parseError(b), length == 100 ? "" : "TIFF file has too many SubIFDs, probably broken") << length;
    }
}

TEST(TiffParser, RepeatedPointersAreReadOnce)
{
    using clock = std::chrono::steady_clock;
    // An IFD listing its own offset many times, and a chain that loops:
    // both finish at once with the IFD read once.
    {
        TiffBuilder b;
        IfdPlace at = b.addIfd({{SUBIFDS, 4, 200, std::vector<uint8_t>(800, 0)}, b.shorts(kMarker, {1})});
        const uint32_t list = b.size() - 800;
        for (uint32_t i = 0; i < 200; ++i)
            b.patch32(list + 4 * i, at.offset);
        b.patch32(at.nextField, at.offset);
        b.setFirstIfd(at.offset);
        auto file = b.map();
        const auto start = clock::now();
        TiffParser parser(file.get());
        parser.parse();
        EXPECT_LT(clock::now() - start, std::chrono::seconds(1));
        ASSERT_EQ(parser.RootIFD()->mSubIFD.size(), 1u);
        EXPECT_TRUE(parser.RootIFD()->mSubIFD[0]->mSubIFD.empty());
        EXPECT_FALSE(parser.RootIFD()->mSubIFD[0]->hasEntry(SUBIFDS));
    }
    // Distinct IFDs without end: the parse gives up after a few thousand.
    {
        TiffBuilder b;
        const uint32_t count = TiffIFD::kMaxIfdsPerParse + 10;
        std::vector<uint32_t> offsets;
        for (uint32_t i = 0; i < count; ++i)
            offsets.push_back(b.addIfd({}).offset);
        std::vector<uint8_t> list;
        for (uint32_t o : offsets)
            for (int k = 0; k < 4; ++k)
                list.push_back(uint8_t(o >> (8 * k)));
        IfdPlace top = b.addIfd({{SUBIFDS, 4, count, list}});
        b.setFirstIfd(top.offset);
        EXPECT_EQ(parseError(b), "TIFF: more than 4096 directories, probably broken");
    }
}

namespace {

// A TIFF whose IFD0 holds a maker note entry with `note`, padded so that
// the 100-byte look at the note stays inside the file.
struct MakerNoteFile {
    TiffBuilder b;
    uint32_t noteOffset = 0;
};

MakerNoteFile withMakerNote(const std::vector<uint8_t> &note, bool le = true, uint16_t tag = MAKERNOTE)
{
    MakerNoteFile f{TiffBuilder(le)};
    IfdPlace top = f.b.addIfd({TiffBuilder::blob(tag, 7, note), f.b.shorts(kMarker + 1, {1})});
    f.b.setFirstIfd(top.offset);
    f.noteOffset = f.b.size() - uint32_t(note.size());
    f.b.pad(128);
    return f;
}

// The bytes of an IFD (first byte at `at` of its view) with a SHORT 42 and
// an 8-byte ASCII payload right after the IFD.
std::vector<uint8_t> noteIfd(bool le, uint32_t at)
{
    TiffBuilder b = TiffBuilder::raw(le);
    std::vector<uint8_t> text = {'P', 'A', 'Y', 'L', 'O', 'A', 'D', 0};
    b.addIfd({b.shorts(kMarker, {42}), {uint16_t(kMarker + 2), 2, 8, text}});
    // The payload follows the IFD; its offset counts from the view.
    const uint32_t payloadField = 2 + 12 + 8;
    b.patch32(payloadField, at + 2 + 24 + 4);
    return b.bytes;
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> text(const char *s, size_t n) { return std::vector<uint8_t>(s, s + n); }

} // namespace

TEST(TiffParser, MakerNotes)
{
    struct Case {
        const char *name;
        bool fileLE;
        std::vector<uint8_t> header;
        bool noteLE;
        // Where offsets inside the note count from: the file (-1), or this
        // many bytes into the note.
        int viewStart;
    };
    const Case cases[] = {
        {"Nikon MM", true, concat(text("Nikon\0\x02\x10\0\0", 10), text("MM\0\x2A\0\0\0\x08", 8)), false, 10},
        {"Nikon II", false, concat(text("Nikon\0\x02\x10\0\0", 10), text("II\x2A\0\x08\0\0\0", 8)), true, 10},
        {"Pentax", true, text("PENTAX \0MM", 10), false, 0},
        {"AOC then order", true, text("AOC\0MM", 6), false, -1},
        {"Panasonic Exif", false, text("Panas\0Exif\0\0II\0\0\0\0\0\0\0\0", 20), true, -1},
        {"OLYMPUS", true, text("OLYMPUS\0II\x03\0", 12), true, -1},
        {"OLYMP", true, text("OLYMP\0\x01\0", 8), true, -1},
        {"OM SYSTEM", true, text("OM SYSTEM\0\0\0II\x04\0", 16), true, -1},
        {"EPSON", true, text("EPSON\0\x01\0", 8), true, -1},
        {"plain MM", true, text("MM", 2), false, -1},
        {"FUJIFILM", true, text("FUJIFILM\x0c\0\0\0", 12), true, 0},
    };
    for (const Case &c : cases) {
        // Build once to learn where the note lands, then again with the
        // payload offset right for that place.
        MakerNoteFile probe = withMakerNote(concat(c.header, noteIfd(c.noteLE, 0)), c.fileLE);
        const uint32_t ifdAt = c.viewStart < 0 ? probe.noteOffset + uint32_t(c.header.size())
                                               : uint32_t(c.header.size() - c.viewStart);
        MakerNoteFile f = withMakerNote(concat(c.header, noteIfd(c.noteLE, ifdAt)), c.fileLE);
        auto file = f.b.map();
        TiffParser parser(file.get());
        parser.parse();
        const TiffIFD &ifd0 = *parser.RootIFD()->mSubIFD.at(0);
        ASSERT_EQ(ifd0.mSubIFD.size(), 1u) << c.name;
        const TiffIFD &note = *ifd0.mSubIFD[0];
        EXPECT_FALSE(ifd0.hasEntry(MAKERNOTE)) << c.name;
        EXPECT_EQ(note.isLittleEndian(), c.noteLE) << c.name;
        EXPECT_EQ(note.getDepth(), 2u) << c.name;
        EXPECT_EQ(note.entry(kMarker)->getShort(), 42) << c.name;
        EXPECT_EQ(note.entry(kMarker + 2)->getString(), "PAYLOAD") << c.name;
    }
}

TEST(TiffParser, FailingMakerNotesStayPlainEntries)
{
    const std::vector<uint8_t> badPentax = concat(text("PENTAX \0XX", 10), noteIfd(true, 0));
    {
        MakerNoteFile f = withMakerNote(badPentax);
        auto file = f.b.map();
        EXPECT_EQ(errorOf<TiffParserException>([&] {
                      TiffParseContext ctx;
                      TiffIFD::readMakerNote(file.get(), f.noteOffset, true, 1, &ctx);
                  }),
                  "Cannot determine Pentax makernote endianness");
        TiffParser parser(file.get());
        parser.parse();
        EXPECT_TRUE(parser.RootIFD()->mSubIFD.at(0)->hasEntry(MAKERNOTE));
    }
    // A note too close to the end for the 100-byte look.
    {
        TiffBuilder b;
        IfdPlace top = b.addIfd({TiffBuilder::blob(MAKERNOTE, 7, text("MM\0\0\0\0\0\0\0\0", 10))});
        b.setFirstIfd(top.offset);
        auto file = b.map();
        TiffParser parser(file.get());
        parser.parse();
        EXPECT_TRUE(parser.RootIFD()->mSubIFD.at(0)->hasEntry(MAKERNOTE));
    }
    // Tag 46 is a maker note only in little-endian files.
    for (bool le : {true, false}) {
        MakerNoteFile f = withMakerNote(concat(text(le ? "II" : "MM", 2), noteIfd(le, 0)), le, 46);
        auto file = f.b.map();
        TiffParser parser(file.get());
        parser.parse();
        EXPECT_EQ(parser.RootIFD()->mSubIFD.at(0)->hasEntry(46), !le);
    }
}

namespace {

std::vector<uint8_t> be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// DNG private data carrying a little-endian maker note that stood at
// `original` in the camera's file.
std::vector<uint8_t> dngPrivate(uint32_t original, const char *order = "II", int lengthSlack = 0)
{
    std::vector<uint8_t> note = noteIfd(true, original);
    note.resize(120, 0);
    std::vector<uint8_t> p = text("Adobe\0MakN", 10);
    p = concat(p, be32(uint32_t(int(note.size()) + lengthSlack)));
    p = concat(p, text(order, 2));
    p = concat(p, be32(original));
    return concat(p, note);
}

} // namespace

TEST(TiffParser, DngPrivateData)
{
    // Read at the offset the note had, however far into a file that was,
    // through a view of the file's own bytes; writers that count a few bytes
    // too many are read as far as the data goes.
    for (uint32_t original : {1000u, 200u * 1024 * 1024}) {
        for (int slack : {0, 6}) {
            TiffBuilder b(false);
            IfdPlace top = b.addIfd({TiffBuilder::blob(DNGPRIVATEDATA, 1, dngPrivate(original, "II", slack))});
            b.setFirstIfd(top.offset);
            b.pad(32);
            auto file = b.map();
            TiffParser parser(file.get());
            parser.parse();
            const TiffIFD &ifd0 = *parser.RootIFD()->mSubIFD.at(0);
            ASSERT_EQ(ifd0.mSubIFD.size(), 1u) << original;
            const TiffIFD &note = *ifd0.mSubIFD[0];
            EXPECT_EQ(note.getOffset(), original);
            EXPECT_EQ(note.entry(kMarker)->getShort(), 42);
            EXPECT_EQ(note.entry(kMarker + 2)->getString(), "PAYLOAD");
            EXPECT_FALSE(note.getFileMap()->isOwner());
            EXPECT_EQ(note.getFileMap()->getBase(), original);
        }
    }

    struct Case {
        std::vector<uint8_t> payload;
        const char *error;
    };
    std::vector<uint8_t> notAdobe = dngPrivate(1000);
    notAdobe[0] = 'a';
    std::vector<uint8_t> notMakN = dngPrivate(1000);
    notMakN[6] = 'X';
    const Case cases[] = {
        {notAdobe, "Not Adobe Private data"},
        {notMakN, "Not Makernote"},
        {dngPrivate(1000, "II", 1000), "Error reading TIFF structure (invalid size). File Corrupt"},
        {dngPrivate(1000, "XI"), "Cannot determine endianess of DNG makernote"},
        {dngPrivate(0x12C00000 - 100), "Adobe Private data: original offset of makernote is past 300MB offset"},
    };
    for (const Case &c : cases) {
        TiffBuilder b;
        IfdPlace top = b.addIfd({TiffBuilder::blob(DNGPRIVATEDATA, 1, c.payload)});
        b.setFirstIfd(top.offset);
        b.pad(32);
        auto file = b.map();
        TiffIFD ifd(file.get(), top.offset, 0);
        ASSERT_TRUE(ifd.hasEntry(DNGPRIVATEDATA)) << c.error;
        EXPECT_TRUE(ifd.mSubIFD.empty());
        TiffParseContext ctx;
        EXPECT_EQ(errorOf<TiffParserException>([&] { ifd.readDngPrivateData(ifd.entry(DNGPRIVATEDATA), &ctx); }),
                  c.error);
    }
}

TEST(TiffParser, DecoderChoice)
{
    struct Case {
        std::vector<Entry> entries;
        const char *decoder;
        const char *error;
    };
    TiffBuilder le;
    const Case cases[] = {
        {{TiffBuilder::ascii(MAKE, "  Canon\t")}, "Cr2Decoder", ""},
        {{TiffBuilder::ascii(MAKE, "Canon Inc.")}, "", "No decoder found. Sorry."},
        {{TiffBuilder::ascii(MAKE, "Canon Inc."), TiffBuilder::ascii(SOFTWARE, "Camera Library ")}, "MosDecoder", ""},
        {{TiffBuilder::ascii(MAKE, "NIKON"), TiffBuilder::ascii(MODEL, "D1")}, "NefDecoder", ""},
        {{TiffBuilder::ascii(MAKE, "Kodak"), TiffBuilder::ascii(MODEL, " DCS560C ")}, "Cr2Decoder", ""},
        {{TiffBuilder::ascii(MAKE, "Kodak"), TiffBuilder::ascii(MODEL, "DC50")}, "DcrDecoder", ""},
        {{TiffBuilder::ascii(MAKE, "Hasselblad")}, "ThreefrDecoder", ""},
        {{TiffBuilder::ascii(MAKE, "LEICA CAMERA AG")}, "Rw2Decoder", ""},
        {{TiffBuilder::blob(DNGVERSION, 1, {2, 0, 0, 0}), TiffBuilder::ascii(MAKE, "Canon")}, "", "DNG version too new."},
        {{TiffBuilder::blob(DNGVERSION, 1, {1, 4, 0, 0}), TiffBuilder::ascii(MAKE, "Canon")}, "DngDecoder", ""},
        {{TiffBuilder::blob(DNGVERSION, 1, {0, 9, 0, 0})}, "", "Not a supported DNG image format: v0.9.0.0"},
    };
    for (const Case &c : cases) {
        TiffBuilder b;
        IfdPlace top = b.addIfd(c.entries);
        b.setFirstIfd(top.offset);
        std::string error;
        EXPECT_EQ(decoderName(b, &error), c.decoder) << c.error;
        EXPECT_EQ(error, c.error);
    }
    // The make of a later IFD counts when the first matches nothing.
    {
        TiffBuilder b;
        const uint32_t second = b.addIfd({TiffBuilder::ascii(MAKE, "SONY")}).offset;
        b.setFirstIfd(b.addIfd({TiffBuilder::ascii(MAKE, "Unknown")}, second).offset);
        EXPECT_EQ(decoderName(b), "ArwDecoder");
    }
    // The decoder owns the tree; a file without image data fails in decoding.
    {
        TiffBuilder b;
        b.setFirstIfd(b.addIfd({TiffBuilder::ascii(MAKE, "SAMSUNG"), TiffBuilder::ascii(MODEL, "NX1")}).offset);
        auto file = b.map();
        TiffParser parser(file.get());
        auto decoder = parser.makeDecoder();
        EXPECT_EQ(parser.RootIFD(), nullptr);
        EXPECT_EQ(decoder->decoderVersion, 3);
        EXPECT_EQ(decoder->rootDirectory(), nullptr);
        EXPECT_EQ(errorOf<RawDecoderException>([&] { decoder->decodeImage(); }),
                  "Srw Decoder: No image data found");
    }
    // Containers that are not TIFF.
    for (const char *head : {"FOVb\x02\0\x02\0", "\0MRM\0\0\0\0", "II\x1a\0\0\0HEAPCCDR"}) {
        std::vector<uint8_t> bytes(head, head + 8);
        bytes.resize(64, 0);
        auto file = mapOf(bytes);
        RawParser parser(file.get());
        const std::string error = errorOf<RawDecoderException>([&] { parser.makeDecoder(); });
        EXPECT_EQ(error, head[0] == 'F' ? "X3F file too small"
                                        : "No decoder found. Sorry.");
    }
}

TEST(TiffParser, RealFilesPickTheirMakesDecoder)
{
    struct Case {
        const char *file;
        const char *decoder;
    };
    const Case cases[] = {
        {"raw/partial/canon_eos-1ds_mk3_head.cr2", "Cr2Decoder"},
        {"raw/partial/exiftool_CanonRaw.cr2", "Cr2Decoder"},
        {"raw/partial/nikon_d7100_head.nef", "NefDecoder"},
        {"raw/partial/exiftool_Nikon.nef", "NefDecoder"},
        {"raw/partial/sony_slt-a55v_head.arw", "ArwDecoder"},
        {"raw/partial/filetype_sony_zv-e10_head.arw", "ArwDecoder"},
        {"raw/partial/exiftool_Panasonic.rw2", "Rw2Decoder"},
        {"raw/partial/exiftool_PhaseOne.iiq", "MosDecoder"},
        {"raw/partial/exiftool_DNG.dng", "DngDecoder"},
        {"raw/blackmagic_pocket_cinema_camera_cfa.dng", "DngDecoder"},
        {"raw/partial/exiftool_CanonRaw.crw", "Cr2Decoder"}, // CIFF, through LibRaw
        {"raw/partial/exiftool_Minolta.mrw", "LibRawDecoder"},
        {"raw/partial/exiftool_FujiFilm.raf", "RafDecoder"},
    };
    for (const Case &c : cases) {
        std::ifstream in(std::string(HD_TESTDATA_DIR) + "/" + c.file, std::ios::binary);
        ASSERT_TRUE(in) << c.file;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TiffBuilder b = TiffBuilder::raw(true);
        b.bytes = bytes;
        EXPECT_EQ(decoderName(b), c.decoder) << c.file;
    }
    // The Nikon maker note is read through its own view and byte order, and
    // the DNG's private maker note (a Canon one) at its original offset.
    auto treeOf = [](const char *name) {
        std::ifstream in(std::string(HD_TESTDATA_DIR) + "/" + name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return mapOf(bytes);
    };
    {
        auto file = treeOf("raw/partial/exiftool_Nikon.nef");
        TiffParser parser(file.get());
        parser.parse();
        const TiffEntry *nikonIso = parser.RootIFD()->findEntry(0x0002);
        ASSERT_NE(nikonIso, nullptr);
        EXPECT_EQ(nikonIso->getShort(1), 200);
    }
    {
        auto file = treeOf("raw/partial/exiftool_DNG.dng");
        TiffParser parser(file.get());
        parser.parse();
        EXPECT_FALSE(parser.RootIFD()->containsTag(DNGPRIVATEDATA));
        const TiffEntry *model = parser.RootIFD()->findEntry(0x0006); // Canon image type
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->getString().rfind("Canon EOS 350D", 0), 0u) << model->getString();
    }
}
