#include "platform/dngsdk/dng_sdk.h"

#include "platform/dngsdk/dng_read_tiles.h"
#include "rawengine/decoders/DngOpcodes.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/TiffContainer.h"
#include "rawengine/decoders/TiffIFD.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace RawSpeed;

dng_memory_allocator gDefaultDNGMemoryAllocator;

void Throw_dng_error(dng_error_code err, const char *message, const char *sub_message, bool)
{
    std::string text = message ? message : "DNG error";
    if (sub_message) {
        text += ": ";
        text += sub_message;
    }
    throw dng_exception(err, text);
}

bool SafeInt32Sub(int32_t a, int32_t b, int32_t *result)
{
    const int64_t d = int64_t(a) - int64_t(b);
    if (d < INT32_MIN || d > INT32_MAX)
        return false;
    *result = int32_t(d);
    return true;
}

uint32_t TagTypeSize(uint32_t tagType)
{
    switch (tagType) {
    case 1: case 2: case 6: case 7: return 1;   // byte, ascii, sbyte, undefined
    case 3: case 8: return 2;                   // short, sshort
    case 4: case 9: case 11: case 13: return 4; // long, slong, float, ifd
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
    }
}

uint32_t dng_rect::W() const
{
    if (r <= l)
        return 0;
    int32_t w;
    if (!SafeInt32Sub(r, l, &w))
        Throw_dng_error(dng_error_unknown, "Overflow computing rectangle width");
    return uint32_t(w);
}

uint32_t dng_rect::H() const
{
    if (b <= t)
        return 0;
    int32_t h;
    if (!SafeInt32Sub(b, t, &h))
        Throw_dng_error(dng_error_unknown, "Overflow computing rectangle height");
    return uint32_t(h);
}

void dng_stream::SetReadPosition(uint64_t offset)
{
    if (offset > Length())
        Throw_dng_error(dng_error_end_of_file, "Read position past the end of the stream");
    fPosition = offset;
}

const FileMap &dng_stream::Map()
{
    if (Length() == 0 || Length() > 0xFFFFFFF0u)
        Throw_dng_error(dng_error_bad_format, "Stream is empty or too large");
    if (!fMap || fMap->getSize() != Length())
        fMap = std::make_unique<FileMap>(fBytes.data(), uint32_t(Length()), uint32_t(kSpare));
    return *fMap;
}

dng_memory_stream::dng_memory_stream(dng_memory_allocator &, dng_abort_sniffer *, uint32_t pageSize)
    : fPageSize(pageSize ? pageSize : 64 * 1024)
{
}

void dng_memory_stream::Put(const void *data, uint32_t count)
{
    if (count == 0)
        return;
    fMap.reset();
    const size_t oldLength = size_t(Length());
    const size_t needed = oldLength + count + kSpare;
    if (needed > fBytes.capacity())
        fBytes.reserve((needed + fPageSize - 1) / fPageSize * fPageSize);
    fBytes.resize(needed, 0);
    std::memcpy(fBytes.data() + oldLength, data, count);
    std::memset(fBytes.data() + oldLength + count, 0, kSpare);
}

dng_host::dng_host(dng_memory_allocator *, dng_abort_sniffer *) {}

dng_negative *dng_host::Make_dng_negative() { return new dng_negative(); }

// ---------------------------------------------------------------------------
// Parsing

namespace {

enum : uint16_t {
    kNewSubFileType = 254,
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfig = 284,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSampleFormat = 339,
    kCFARepeatPatternDim = 33421,
    kLinearizationTable = 50712,
    kBlackLevelRepeatDim = 50713,
    kBlackLevel = 50714,
    kBlackLevelDeltaH = 50715,
    kBlackLevelDeltaV = 50716,
    kWhiteLevel = 50717,
    kDefaultCropOrigin = 50719,
    kDefaultCropSize = 50720,
    kActiveArea = 50829,
    kOpcodeList1 = 51008,
    kOpcodeList2 = 51009,
};

constexpr uint32_t kPhotometricCFA = 32803;
constexpr uint32_t kPhotometricLinearRaw = 34892;
constexpr uint32_t kMaxBlackPattern = 8;

uint32_t uintAt(const TiffEntry &e, uint32_t i)
{
    switch (e.type) {
    case TIFF_BYTE:
    case TIFF_UNDEFINED:
        return e.getByte(i);
    case TIFF_SHORT:
        return e.getShort(i);
    case TIFF_LONG:
    case TIFF_OFFSET:
        return e.getInt(i);
    default:
        throw TiffParserException("DNG reader: integer tag of another type");
    }
}

dng_urational rationalAt(const TiffEntry &e, uint32_t i)
{
    if (e.type == TIFF_RATIONAL) {
        const uint8_t *p = e.getData();
        if (!p || (uint64_t(i) + 1) * 8 > e.getByteSize())
            throw TiffParserException("DNG reader: rational out of bounds");
        const bool be = e.isBigEndian();
        const uint32_t n = be ? get4BE(p + 8 * i) : get4LE(p + 8 * i);
        const uint32_t d = be ? get4BE(p + 8 * i + 4) : get4LE(p + 8 * i + 4);
        return {n, d};
    }
    return {uintAt(e, i), 1};
}

void collect(const TiffIFD &ifd, std::vector<const TiffIFD *> &out)
{
    if (ifd.hasEntry(kImageWidth) && ifd.hasEntry(kCompression))
        out.push_back(&ifd);
    for (const auto &sub : ifd.mSubIFD)
        collect(*sub, out);
}

void readIfd(const TiffIFD &src, dng_ifd &d)
{
    d.fSource = &src;
    auto has = [&](uint16_t tag) { return src.hasEntry(tag); };
    auto get = [&](uint16_t tag, uint32_t i = 0) { return uintAt(*src.entry(tag), i); };
    d.fNewSubFileType = has(kNewSubFileType) ? get(kNewSubFileType) : 0;
    d.fImageWidth = get(kImageWidth);
    d.fImageLength = has(kImageLength) ? get(kImageLength) : 0;
    d.fBitsPerSample = has(kBitsPerSample) ? get(kBitsPerSample) : 1;
    d.fCompression = get(kCompression);
    d.fPhotometricInterpretation = has(kPhotometric) ? get(kPhotometric) : 0;
    d.fSamplesPerPixel = has(kSamplesPerPixel) ? get(kSamplesPerPixel) : 1;
    d.fPlanarConfiguration = has(kPlanarConfig) ? get(kPlanarConfig) : 1;
    d.fSampleFormat = has(kSampleFormat) ? get(kSampleFormat) : 1;
    if (has(kBitsPerSample))
        for (uint32_t i = 1; i < std::min<uint32_t>(src.entry(kBitsPerSample)->count, 4); ++i)
            if (get(kBitsPerSample, i) != d.fBitsPerSample)
                d.fProblem = "samples of different sizes";

    const TiffEntry *offsets = nullptr;
    const TiffEntry *counts = nullptr;
    if (has(kTileOffsets)) {
        d.fUsesTiles = true;
        d.fTileWidth = has(kTileWidth) ? get(kTileWidth) : 0;
        d.fTileLength = has(kTileLength) ? get(kTileLength) : 0;
        offsets = src.entry(kTileOffsets);
        counts = has(kTileByteCounts) ? src.entry(kTileByteCounts) : nullptr;
    } else if (has(kStripOffsets)) {
        // Strips are tiles as wide as the image.
        d.fTileWidth = d.fImageWidth;
        d.fTileLength = has(kRowsPerStrip) ? get(kRowsPerStrip) : d.fImageLength;
        d.fTileLength = std::min(d.fTileLength, d.fImageLength);
        offsets = src.entry(kStripOffsets);
        counts = has(kStripByteCounts) ? src.entry(kStripByteCounts) : nullptr;
    }
    if (offsets && counts) {
        // Counts are capped by what the entry can hold before reading.
        const uint32_t n = std::min(offsets->count, 1u << 20);
        if (counts->count != offsets->count)
            d.fProblem = "tile offsets and byte counts differ in number";
        else
            for (uint32_t i = 0; i < n; ++i) {
                d.fTileOffsets.push_back(uintAt(*offsets, i));
                d.fTileByteCounts.push_back(uintAt(*counts, i));
            }
    }

    d.fActiveArea = dng_rect(0, 0, int32_t(std::min<uint32_t>(d.fImageLength, INT32_MAX)),
                             int32_t(std::min<uint32_t>(d.fImageWidth, INT32_MAX)));
    if (has(kActiveArea)) {
        const TiffEntry *e = src.entry(kActiveArea);
        if (e->count != 4)
            d.fProblem = "active area needs 4 values";
        else
            d.fActiveArea = dng_rect(int32_t(get(kActiveArea, 0)), int32_t(get(kActiveArea, 1)),
                                     int32_t(get(kActiveArea, 2)), int32_t(get(kActiveArea, 3)));
    }
    if (has(kDefaultCropOrigin) && src.entry(kDefaultCropOrigin)->count == 2) {
        d.fDefaultCropOriginH = rationalAt(*src.entry(kDefaultCropOrigin), 0);
        d.fDefaultCropOriginV = rationalAt(*src.entry(kDefaultCropOrigin), 1);
    } else {
        d.fDefaultCropOriginH = d.fDefaultCropOriginV = {0, 1};
    }
    if (has(kDefaultCropSize) && src.entry(kDefaultCropSize)->count == 2) {
        d.fDefaultCropSizeH = rationalAt(*src.entry(kDefaultCropSize), 0);
        d.fDefaultCropSizeV = rationalAt(*src.entry(kDefaultCropSize), 1);
    } else {
        d.fDefaultCropSizeH = {uint32_t(std::max(d.fActiveArea.r - d.fActiveArea.l, 0)), 1};
        d.fDefaultCropSizeV = {uint32_t(std::max(d.fActiveArea.b - d.fActiveArea.t, 0)), 1};
    }

    if (has(kLinearizationTable)) {
        const TiffEntry *e = src.entry(kLinearizationTable);
        if (e->count < 1 || e->count > 65536)
            d.fProblem = "linearization table of bad size";
        else
            for (uint32_t i = 0; i < e->count; ++i)
                d.fLinearizationTable.push_back(uint16_t(uintAt(*e, i)));
    }

    const uint32_t spp = std::clamp<uint32_t>(d.fSamplesPerPixel, 1, 4);
    if (has(kBlackLevelRepeatDim)) {
        const TiffEntry *e = src.entry(kBlackLevelRepeatDim);
        if (e->count != 2) {
            d.fProblem = "black level repeat needs 2 values";
        } else {
            d.fBlackLevelRepeatRows = uintAt(*e, 0);
            d.fBlackLevelRepeatCols = uintAt(*e, 1);
        }
        if (d.fBlackLevelRepeatRows < 1 || d.fBlackLevelRepeatRows > kMaxBlackPattern ||
            d.fBlackLevelRepeatCols < 1 || d.fBlackLevelRepeatCols > kMaxBlackPattern) {
            d.fProblem = "black level repeat out of range";
            d.fBlackLevelRepeatRows = d.fBlackLevelRepeatCols = 1;
        }
    }
    const uint32_t blackCount = d.fBlackLevelRepeatRows * d.fBlackLevelRepeatCols * spp;
    d.fBlackLevel.assign(blackCount, 0.0);
    if (has(kBlackLevel)) {
        const TiffEntry *e = src.entry(kBlackLevel);
        if (e->count == blackCount)
            for (uint32_t i = 0; i < blackCount; ++i)
                d.fBlackLevel[i] = e->getFloat(i);
        else if (e->count == 1)
            std::fill(d.fBlackLevel.begin(), d.fBlackLevel.end(), double(e->getFloat(0)));
        else
            d.fProblem = "black level count does not match its repeat pattern";
    }
    auto readDeltas = [&](uint16_t tag, std::vector<double> &out, uint32_t expected) {
        if (!has(tag))
            return;
        const TiffEntry *e = src.entry(tag);
        if (e->count != expected) {
            d.fProblem = "black level deltas do not match the active area";
            return;
        }
        out.resize(expected);
        for (uint32_t i = 0; i < expected; ++i)
            out[i] = e->getFloat(i);
    };
    if (d.fActiveArea.r > d.fActiveArea.l && d.fActiveArea.b > d.fActiveArea.t) {
        readDeltas(kBlackLevelDeltaH, d.fBlackLevelDeltaH, uint32_t(d.fActiveArea.r - d.fActiveArea.l));
        readDeltas(kBlackLevelDeltaV, d.fBlackLevelDeltaV, uint32_t(d.fActiveArea.b - d.fActiveArea.t));
    }

    const double defaultWhite =
        d.fBitsPerSample >= 1 && d.fBitsPerSample <= 16 ? double((1u << d.fBitsPerSample) - 1) : 65535.0;
    for (double &w : d.fWhiteLevel)
        w = defaultWhite;
    if (has(kWhiteLevel)) {
        const TiffEntry *e = src.entry(kWhiteLevel);
        for (uint32_t p = 0; p < spp; ++p)
            d.fWhiteLevel[p] = uintAt(*e, e->count >= spp ? p : 0);
    }
    if (has(kCFARepeatPatternDim) && src.entry(kCFARepeatPatternDim)->count == 2) {
        d.fCFARepeatRows = std::clamp<uint32_t>(get(kCFARepeatPatternDim, 0), 1, 16);
        d.fCFARepeatCols = std::clamp<uint32_t>(get(kCFARepeatPatternDim, 1), 1, 16);
    }
    if (has(kOpcodeList1)) {
        d.fOpcodeList1 = src.entry(kOpcodeList1)->getData();
        d.fOpcodeList1Size = src.entry(kOpcodeList1)->getByteSize();
    }
    if (has(kOpcodeList2)) {
        d.fOpcodeList2 = src.entry(kOpcodeList2)->getData();
        d.fOpcodeList2Size = src.entry(kOpcodeList2)->getByteSize();
    }
}

} // namespace

uint32_t dng_ifd::TilesAcross() const
{
    return fTileWidth ? uint32_t((uint64_t(fImageWidth) + fTileWidth - 1) / fTileWidth) : 0;
}

uint32_t dng_ifd::TilesDown() const
{
    return fTileLength ? uint32_t((uint64_t(fImageLength) + fTileLength - 1) / fTileLength) : 0;
}

bool dng_ifd::IsValid(uint64_t streamLength)
{
    auto fail = [&](const char *why) {
        if (fProblem.empty())
            fProblem = why;
        return false;
    };
    if (!fProblem.empty())
        return false;
    if (fImageWidth < 1 || fImageLength < 1 || fImageWidth > 65535 || fImageLength > 65535)
        return fail("image size out of range");
    if (fSamplesPerPixel < 1 || fSamplesPerPixel > 4)
        return fail("samples per pixel out of range");
    if (fPhotometricInterpretation == kPhotometricCFA && fSamplesPerPixel != 1)
        return fail("a colour filter array has one sample per pixel");
    if (fPlanarConfiguration != 1)
        return fail("only interleaved planes are read");
    if (fSampleFormat != 1)
        return fail("only integer samples are read");
    switch (fCompression) {
    case 7:
        if (fBitsPerSample < 2 || fBitsPerSample > 16)
            return fail("lossless JPEG takes 2 to 16 bits");
        break;
    case 34892:
        if (fBitsPerSample != 8 || (fSamplesPerPixel != 1 && fSamplesPerPixel != 3))
            return fail("lossy JPEG takes 8-bit data with 1 or 3 samples");
        break;
    case 52546:
        if (fBitsPerSample < 8 || fBitsPerSample > 16 || (fSamplesPerPixel != 1 && fSamplesPerPixel != 3))
            return fail("JPEG XL takes 8 to 16 bits with 1 or 3 samples");
        break;
    default:
        return fail("compression not read here");
    }
    if (fTileWidth < 1 || fTileLength < 1 || fTileWidth > 65535 || fTileLength > 65535)
        return fail("tile size out of range");
    const uint64_t tiles = uint64_t(TilesAcross()) * TilesDown();
    if (fTileOffsets.size() != tiles || fTileByteCounts.size() != tiles)
        return fail("tile count does not match the image");
    uint64_t dataBytes = 0;
    for (size_t i = 0; i < tiles; ++i) {
        if (fTileByteCounts[i] == 0 || fTileOffsets[i] >= streamLength ||
            fTileByteCounts[i] > streamLength - fTileOffsets[i])
            return fail("tile data outside the file");
        dataBytes += fTileByteCounts[i];
    }
    // Lossless data needs at least a bit per sample; the lossy codings are
    // allowed a far higher ratio, but not an image from nothing.
    const uint64_t samples = uint64_t(fImageWidth) * fImageLength * fSamplesPerPixel;
    const uint64_t perByte = fCompression == 7 ? 8 : 1024;
    if (samples > dataBytes * perByte + uint64_t(fTileWidth) * fSamplesPerPixel * tiles)
        return fail("image larger than its data can hold");
    if (fActiveArea.t < 0 || fActiveArea.l < 0 || fActiveArea.IsEmpty() ||
        uint32_t(fActiveArea.b) > fImageLength || uint32_t(fActiveArea.r) > fImageWidth)
        return fail("active area outside the image");
    for (uint32_t p = 0; p < fSamplesPerPixel; ++p)
        if (!(fWhiteLevel[p] > 0))
            return fail("white level of 0");
    if (fDefaultCropSizeH.NotValid() || fDefaultCropSizeV.NotValid() || fDefaultCropOriginH.NotValid() ||
        fDefaultCropOriginV.NotValid())
        return fail("default crop with a zero denominator");
    const double w = fActiveArea.r - fActiveArea.l, h = fActiveArea.b - fActiveArea.t;
    if (fDefaultCropOriginH.As_real64() + fDefaultCropSizeH.As_real64() > w + 1e-6 ||
        fDefaultCropOriginV.As_real64() + fDefaultCropSizeV.As_real64() > h + 1e-6 ||
        fDefaultCropSizeH.As_real64() <= 0 || fDefaultCropSizeV.As_real64() <= 0)
        return fail("default crop outside the active area");
    return true;
}

dng_info::dng_info() = default;
dng_info::~dng_info() = default;

void dng_info::Parse(dng_host &, dng_stream &stream)
{
    fIFD.clear();
    fMainIndex = -1;
    fStreamLength = stream.Length();
    try {
        bool littleEndian = true;
        fRoot = readTiffContainer(&stream.Map(), &littleEndian);
        fBigEndian = !littleEndian;
        std::vector<const TiffIFD *> dirs;
        collect(*fRoot, dirs);
        for (const TiffIFD *dir : dirs) {
            auto ifd = std::make_unique<dng_ifd>();
            try {
                readIfd(*dir, *ifd);
            } catch (const std::runtime_error &e) {
                ifd->fProblem = e.what();
            }
            fIFD.push_back(std::move(ifd));
        }
    } catch (const TiffParserException &e) {
        Throw_dng_error(dng_error_bad_format, "Not a readable TIFF structure", e.what());
    } catch (const IOException &e) {
        Throw_dng_error(dng_error_bad_format, "Not a readable TIFF structure", e.what());
    }
    if (!fRoot->containsTag(50706))
        Throw_dng_error(dng_error_bad_format, "No DNGVersion tag");
}

void dng_info::PostParse(dng_host &)
{
    // The main image: the first full-resolution raw directory.
    for (size_t i = 0; i < fIFD.size(); ++i) {
        const dng_ifd &d = *fIFD[i];
        if (d.fNewSubFileType == 0 && (d.fPhotometricInterpretation == kPhotometricCFA ||
                                       d.fPhotometricInterpretation == kPhotometricLinearRaw)) {
            fMainIndex = int32_t(i);
            return;
        }
    }
}

bool dng_info::IsValidDNG()
{
    if (fMainIndex < 0 || size_t(fMainIndex) >= fIFD.size())
        return false;
    return fIFD[size_t(fMainIndex)]->IsValid(fStreamLength);
}

// ---------------------------------------------------------------------------
// Images

dng_rect dng_image::Bounds() const
{
    return dng_rect(0, 0, fPixels->dim.y, fPixels->dim.x);
}

void dng_image::Get(dng_pixel_buffer &buffer, edge_option, uint32_t, uint32_t) const
{
    if (buffer.fPixelType != ttShort || buffer.fPixelSize != 2 || !buffer.fData)
        Throw_dng_error(dng_error_unknown, "Only 16-bit pixel buffers are filled");
    if (buffer.fPlane + buffer.fPlanes > Planes())
        Throw_dng_error(dng_error_unknown, "Pixel buffer asks for planes the image does not have");
    const dng_rect b = Bounds();
    const int32_t t = std::max(buffer.fArea.t, b.t), l = std::max(buffer.fArea.l, b.l);
    const int32_t bo = std::min(buffer.fArea.b, b.b), r = std::min(buffer.fArea.r, b.r);
    auto *base = static_cast<uint16_t *>(buffer.fData);
    const uint32_t cpp = Planes();
    for (int32_t y = t; y < bo; ++y) {
        const auto *src = reinterpret_cast<const uint16_t *>(fPixels->getData(0, uint32_t(y)));
        uint16_t *dstRow = base + int64_t(y - buffer.fArea.t) * buffer.fRowStep;
        if (buffer.fColStep == int32_t(cpp) && buffer.fPlaneStep == 1 && buffer.fPlane == 0 &&
            buffer.fPlanes == cpp) {
            std::memcpy(dstRow + int64_t(l - buffer.fArea.l) * buffer.fColStep, src + size_t(l) * cpp,
                        size_t(r - l) * cpp * 2);
            continue;
        }
        for (int32_t x = l; x < r; ++x)
            for (uint32_t p = 0; p < buffer.fPlanes; ++p)
                dstRow[int64_t(x - buffer.fArea.l) * buffer.fColStep + int64_t(p) * buffer.fPlaneStep] =
                    src[size_t(x) * cpp + buffer.fPlane + p];
    }
}

dng_negative::~dng_negative() = default;

void dng_negative::Parse(dng_host &, dng_stream &, dng_info &info)
{
    if (!info.IsValidDNG())
        Throw_dng_error(dng_error_bad_format, "Not a valid DNG");
    fIFD = info.fIFD[size_t(info.fMainIndex)].get();
}

void dng_negative::PostParse(dng_host &, dng_stream &, dng_info &) {}

void dng_negative::ReadStage1Image(dng_host &, dng_stream &stream, dng_info &)
{
    if (!fIFD)
        Throw_dng_error(dng_error_unknown, "Negative read before it was parsed");
    const dng_ifd &d = *fIFD;
    RawImage stage1 = RawImage::create(TYPE_USHORT16);
    try {
        stage1->dim = iPoint2D(int(d.fImageWidth), int(d.fImageLength));
        stage1->setCpp(d.fSamplesPerPixel);
        stage1->createData();
        readTiles(stream.Map(), d, *stage1);
        if (d.fOpcodeList1) {
            stage1 = DngOpcodes(d.fOpcodeList1, d.fOpcodeList1Size).applyOpCodes(stage1);
            stage1->isCFA = d.fPhotometricInterpretation == kPhotometricCFA;
            // Bad pixels are replaced from neighbours of the same colour.
            stage1->cfa.setSize(iPoint2D(int(d.fCFARepeatCols), int(d.fCFARepeatRows)));
            stage1->fixBadPixels();
        }
    } catch (const RawDecoderException &e) {
        Throw_dng_error(dng_error_bad_format, "Image data could not be read", e.what());
    } catch (const IOException &e) {
        Throw_dng_error(dng_error_end_of_file, "Image data could not be read", e.what());
    }
    fStage1 = std::make_unique<dng_image>(stage1);
}

void dng_negative::BuildStage2Image(dng_host &)
{
    if (!fStage1)
        Throw_dng_error(dng_error_unknown, "Stage 2 built before stage 1 was read");
    const dng_ifd &d = *fIFD;
    const dng_rect aa = d.fActiveArea;
    const uint32_t w = aa.W(), h = aa.H();
    const uint32_t cpp = d.fSamplesPerPixel;
    RawImage stage2 = RawImage::create(TYPE_USHORT16);
    try {
        stage2->dim = iPoint2D(int(w), int(h));
        stage2->setCpp(cpp);
        stage2->createData();
    } catch (const RawDecoderException &e) {
        Throw_dng_error(dng_error_memory, "Stage 2 image could not be made", e.what());
    }
    RawImageData &src = *fStage1->Pixels();
    const std::vector<uint16_t> &lin = d.fLinearizationTable;
    const uint32_t linLast = lin.empty() ? 0 : uint32_t(lin.size() - 1);
    const uint32_t rows = d.fBlackLevelRepeatRows, cols = d.fBlackLevelRepeatCols;
    const bool deltas = !d.fBlackLevelDeltaH.empty() || !d.fBlackLevelDeltaV.empty();

    auto linear = [&](uint16_t v) -> double { return lin.empty() ? v : lin[std::min<uint32_t>(v, linLast)]; };
    auto scaled = [](double v, double black, double white) -> uint16_t {
        const double range = white - black;
        if (!(range > 0))
            return 0;
        return uint16_t(std::clamp(std::lround((v - black) * 65535.0 / range), 0L, 65535L));
    };

    if (!deltas) {
        // One table per position of the black pattern and plane: the whole
        // mapping from stored code to output code.
        std::vector<std::vector<uint16_t>> tables(size_t(rows) * cols * cpp);
        for (uint32_t i = 0; i < tables.size(); ++i) {
            const uint32_t p = i % cpp;
            tables[i].resize(65536);
            for (uint32_t v = 0; v < 65536; ++v)
                tables[i][v] = scaled(linear(uint16_t(v)), d.fBlackLevel[i], d.fWhiteLevel[p]);
        }
        for (uint32_t y = 0; y < h; ++y) {
            const auto *in = reinterpret_cast<const uint16_t *>(src.getData(uint32_t(aa.l), y + uint32_t(aa.t)));
            auto *out = reinterpret_cast<uint16_t *>(stage2->getData(0, y));
            const size_t rowBase = size_t(y % rows) * cols * cpp;
            if (rows * cols * cpp == 1) {
                const uint16_t *t = tables[0].data();
                for (size_t i = 0; i < size_t(w) * cpp; ++i)
                    out[i] = t[in[i]];
                continue;
            }
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t p = 0; p < cpp; ++p)
                    out[size_t(x) * cpp + p] = tables[rowBase + size_t(x % cols) * cpp + p][in[size_t(x) * cpp + p]];
        }
    } else {
        for (uint32_t y = 0; y < h; ++y) {
            const auto *in = reinterpret_cast<const uint16_t *>(src.getData(uint32_t(aa.l), y + uint32_t(aa.t)));
            auto *out = reinterpret_cast<uint16_t *>(stage2->getData(0, y));
            const double dv = d.fBlackLevelDeltaV.empty() ? 0.0 : d.fBlackLevelDeltaV[y];
            for (uint32_t x = 0; x < w; ++x) {
                const double dh = d.fBlackLevelDeltaH.empty() ? 0.0 : d.fBlackLevelDeltaH[x];
                for (uint32_t p = 0; p < cpp; ++p) {
                    const double black = d.fBlackLevel[(size_t(y % rows) * cols + x % cols) * cpp + p] + dh + dv;
                    out[size_t(x) * cpp + p] = scaled(linear(in[size_t(x) * cpp + p]), black, d.fWhiteLevel[p]);
                }
            }
        }
    }
    if (d.fOpcodeList2) {
        try {
            stage2 = DngOpcodes(d.fOpcodeList2, d.fOpcodeList2Size).applyOpCodes(stage2);
            stage2->isCFA = d.fPhotometricInterpretation == kPhotometricCFA;
            stage2->cfa.setSize(iPoint2D(int(d.fCFARepeatCols), int(d.fCFARepeatRows)));
            stage2->fixBadPixels();
        } catch (const RawDecoderException &e) {
            Throw_dng_error(dng_error_bad_format, "Opcode list 2 could not be applied", e.what());
        }
    }
    fStage2 = std::make_unique<dng_image>(stage2);
}
