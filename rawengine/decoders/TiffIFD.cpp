#include "rawengine/decoders/TiffIFD.h"

#include "rawengine/decoders/DecoderCommon.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"

#include <algorithm>
#include <cstring>

namespace RawSpeed {

namespace {

bool startsWith(const uint8_t *b, const char *text, size_t n) { return std::memcmp(b, text, n) == 0; }

// The largest original offset plus length accepted for a DNG's maker note.
constexpr uint64_t kMaxMakerNoteEnd = 0x12C00000; // 300 MiB

} // namespace

TiffIFD::TiffIFD() = default;

TiffIFD::TiffIFD(bool littleEndian) : mLittleEndian(littleEndian) {}

TiffIFD::TiffIFD(const FileMap *file, uint32_t offset, uint32_t parentDepth)
{
    TiffParseContext ctx;
    parse(file, offset, parentDepth, &ctx);
}

TiffIFD::~TiffIFD()
{
    mEntry.clear();
    mSubIFD.clear();
    mOwnedMaps.clear();
}

TiffIFDBE::TiffIFDBE() : TiffIFD(false) {}

TiffIFDBE::TiffIFDBE(const FileMap *file, uint32_t offset, uint32_t parentDepth) : TiffIFD(false)
{
    TiffParseContext ctx;
    parse(file, offset, parentDepth, &ctx);
}

std::unique_ptr<TiffIFD> TiffIFD::read(const FileMap *file, uint32_t offset, uint32_t parentDepth,
                                       bool littleEndian, TiffParseContext *ctx)
{
    std::unique_ptr<TiffIFD> ifd(littleEndian ? new TiffIFD(true) : new TiffIFDBE());
    ifd->parse(file, offset, parentDepth, ctx);
    if (ifd->mDepth == 0)
        return nullptr; // read before in this parse
    return ifd;
}

void TiffIFD::parse(const FileMap *file, uint32_t offset, uint32_t parentDepth, TiffParseContext *ctx)
{
    const uint32_t depth = parentDepth + 1;
    if (depth > kMaxDepth)
        throwTiffError("TIFF: sub-micron matryoshka dolls are ignored");
    const uint8_t *start = file->getData(offset, 2);
    if (!ctx->seen.insert(start).second)
        return; // mDepth stays 0: a repeat
    if (++ctx->ifds > kMaxIfdsPerParse) {
        ctx->overLimit = true;
        throwTiffError("TIFF: more than %u directories, probably broken", kMaxIfdsPerParse);
    }
    mFile = file;
    mDepth = depth;
    mOffset = offset;

    const uint32_t entries = mLittleEndian ? get2LE(start) : get2BE(start);
    const uint64_t end = file->getSize();
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t at = uint64_t(offset) + 2 + 12ull * i;
        // A directory that runs past the file yields what fits.
        if (at >= end || at + 11 >= end) {
            mCutShort = true;
            break;
        }
        if (++ctx->entries > kMaxEntriesPerParse) {
            ctx->overLimit = true;
            throwTiffError("TIFF: more than %llu entries, probably broken",
                           static_cast<unsigned long long>(kMaxEntriesPerParse));
        }
        std::unique_ptr<TiffEntry> t;
        try {
            if (mLittleEndian)
                t = std::make_unique<TiffEntry>(file, uint32_t(at), offset);
            else
                t = std::make_unique<TiffEntryBE>(file, uint32_t(at), offset);
        } catch (const IOException &) {
            continue; // a broken entry is skipped
        }
        bool consumed = false;
        try {
            consumed = readSpecialTag(*t, ctx);
        } catch (const TiffParserException &) {
            if (ctx->overLimit)
                throw;
        } catch (const IOException &) {
        }
        if (!consumed)
            mEntry[t->tag] = std::move(t);
    }
    if (mCutShort) {
        mNextIFD = 0;
    } else {
        const uint64_t next = uint64_t(offset) + 2 + 12ull * entries;
        if (next > 0xFFFFFFFFull)
            throwIOError("FileMap: Attempting to read file out of bounds.");
        const uint8_t *p = file->getData(uint32_t(next), 4);
        mNextIFD = mLittleEndian ? get4LE(p) : get4BE(p);
    }
}

bool TiffIFD::readSpecialTag(TiffEntry &t, TiffParseContext *ctx)
{
    switch (t.tag) {
    case SUBIFDS:
    case EXIFIFDPOINTER:
    case FUJI_RAW_IFD: {
        if (t.tag == FUJI_RAW_IFD) {
            if (!mLittleEndian)
                return false;
            if (t.type == TIFF_OFFSET)
                t.type = TIFF_LONG;
        }
        for (uint32_t j = 0; j < t.count; ++j) {
            std::unique_ptr<TiffIFD> sub = read(mFile, t.getInt(j), mDepth, mLittleEndian, ctx);
            if (sub)
                mSubIFD.push_back(std::move(sub));
        }
        return true;
    }
    case TIFFTAG_PANASONIC_MAKERNOTE:
        if (!mLittleEndian)
            return false;
        [[fallthrough]];
    case MAKERNOTE: {
        std::unique_ptr<TiffIFD> note = readMakerNote(mFile, t.data_offset, mLittleEndian, mDepth, ctx);
        if (!note)
            return false;
        mSubIFD.push_back(std::move(note));
        return true;
    }
    case DNGPRIVATEDATA: {
        std::unique_ptr<TiffIFD> note = readDngPrivateData(&t, ctx);
        if (!note)
            return false;
        mSubIFD.push_back(std::move(note));
        return true;
    }
    default:
        return false;
    }
}

std::unique_ptr<TiffIFD> TiffIFD::readMakerNote(const FileMap *file, uint32_t offset, bool littleEndian,
                                                uint32_t parentDepth, TiffParseContext *ctx)
{
    const uint8_t *b = file->getData(offset, 100);
    std::unique_ptr<FileMap> view;
    bool le = littleEndian;

    if (startsWith(b, "AOC\0", 4)) {
        b += 4;
        offset += 4;
    }
    if (startsWith(b, "PENTAX", 6)) {
        view = std::make_unique<FileMap>(file, offset);
        if (b[8] == 'I' && b[9] == 'I')
            le = true;
        else if (b[8] == 'M' && b[9] == 'M')
            le = false;
        else
            throwTiffError("Cannot determine Pentax makernote endianness");
        b += 10;
        offset = 10;
    } else if (startsWith(b, "FUJIFILM\x0c\x00\x00\x00", 12)) {
        view = std::make_unique<FileMap>(file, offset);
        offset = 12;
    } else if (startsWith(b, "Nikon\0\x02", 7)) {
        view = std::make_unique<FileMap>(file, offset + 10);
        offset = 8;
        if (b[10] == 'I' && b[11] == 'I')
            le = true;
        else if (b[10] == 'M' && b[11] == 'M')
            le = false;
        b += 12;
    }

    if (startsWith(b + 6, "Exif", 4)) {
        if (b[12] == 'I' && b[13] == 'I')
            le = true;
        else if (b[12] == 'M' && b[13] == 'M')
            le = false;
        else
            throwTiffError("Cannot determine Panasonic makernote endianness");
        b += 20;
        offset += 20;
    }
    if ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M')) {
        le = b[0] == 'I';
        offset += 2;
    }
    if (startsWith(b, "OM SYSTEM", 9)) {
        offset += 16;
    } else if (startsWith(b, "OLYMP", 5)) {
        offset += 8;
        if (startsWith(b, "OLYMPUS", 7))
            offset += 4;
    }
    if (startsWith(b, "EPSON", 5))
        offset += 8;

    std::unique_ptr<TiffIFD> ifd = read(view ? view.get() : file, offset, parentDepth, le, ctx);
    if (ifd && view)
        ifd->mOwnedMaps.push_back(std::move(view));
    return ifd;
}

std::unique_ptr<TiffIFD> TiffIFD::readDngPrivateData(const TiffEntry *t, TiffParseContext *ctx) const
{
    const uint8_t *data = t->getData();
    const uint32_t size = t->getByteSize();
    if (size < 6 || !startsWith(data, "Adobe\0", 6))
        throwTiffError("Not Adobe Private data");
    if (size < 10 || !startsWith(data + 6, "MakN", 4))
        throwTiffError("Not Makernote");
    if (size < 20)
        throwTiffError("Error reading TIFF structure (invalid size). File Corrupt");
    const uint32_t count = get4BE(data + 10);
    if (count > t->count)
        throwTiffError("Error reading TIFF structure (invalid size). File Corrupt");
    // Writers count a few bytes more than the payload holds after its
    // 20-byte header; only what the payload holds is read.
    const uint32_t noteSize = std::min(count, size - 20);
    bool le;
    if (data[14] == 'I' && data[15] == 'I')
        le = true;
    else if (data[14] == 'M' && data[15] == 'M')
        le = false;
    else
        throwTiffError("Cannot determine endianess of DNG makernote");
    const uint32_t originalOffset = get4BE(data + 16);
    if (uint64_t(count) + originalOffset > kMaxMakerNoteEnd)
        throwTiffError("Adobe Private data: original offset of makernote is past 300MB offset");

    try {
        // Offsets inside the note count from where it stood in the camera's
        // file, so it is read through a view that puts it back at that
        // offset; nothing is allocated for the bytes before it.
        if (!t->getFileMap())
            throwTiffError("Not Makernote");
        const uint64_t at = uint64_t(t->data_offset) + 20;
        if (at > 0xFFFFFFFFull)
            throwIOError("FileMap: Attempting to read file out of bounds.");
        std::unique_ptr<FileMap> note = FileMap::rebasedView(t->getFileMap(), uint32_t(at), noteSize, originalOffset);
        std::unique_ptr<TiffIFD> ifd = readMakerNote(note.get(), originalOffset, le, mDepth, ctx);
        if (ifd)
            ifd->mOwnedMaps.insert(ifd->mOwnedMaps.begin(), std::move(note));
        return ifd;
    } catch (const TiffParserException &) {
        throw;
    } catch (const std::exception &e) {
        throwTiffError("%s", e.what());
    }
}

TiffEntry *TiffIFD::entry(uint16_t tag) const
{
    const auto it = mEntry.find(tag);
    if (it == mEntry.end())
        throwTiffError("TiffIFD: TIFF Parser entry 0x%x not found.", tag);
    return it->second.get();
}

bool TiffIFD::hasEntry(uint16_t tag) const { return mEntry.count(tag) != 0; }

std::vector<TiffIFD *> TiffIFD::ifdsWithTag(uint16_t tag)
{
    std::vector<TiffIFD *> found;
    if (hasEntry(tag))
        found.push_back(this);
    for (const auto &sub : mSubIFD) {
        const std::vector<TiffIFD *> more = sub->ifdsWithTag(tag);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

TiffEntry *TiffIFD::findEntry(uint16_t tag) const
{
    const auto it = mEntry.find(tag);
    if (it != mEntry.end())
        return it->second.get();
    for (const auto &sub : mSubIFD)
        if (TiffEntry *e = sub->findEntry(tag))
            return e;
    return nullptr;
}

bool TiffIFD::containsTag(uint16_t tag) const
{
    if (hasEntry(tag))
        return true;
    for (const auto &sub : mSubIFD)
        if (sub->containsTag(tag))
            return true;
    return false;
}

} // namespace RawSpeed
