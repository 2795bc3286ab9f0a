#include "rawengine/decoders/LibRawDecoder.h"

#include "rawengine/decoders/ArwDecoder.h"
#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/Cr2Decoder.h"
#include "rawengine/decoders/DcrDecoder.h"
#include "rawengine/decoders/ErfDecoder.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/MefDecoder.h"
#include "rawengine/decoders/MosDecoder.h"
#include "rawengine/decoders/NefDecoder.h"
#include "rawengine/decoders/OrfDecoder.h"
#include "rawengine/decoders/PefDecoder.h"
#include "rawengine/decoders/RafDecoder.h"
#include "rawengine/decoders/RawExceptions.h"

// What Debian's LibRaw 0.20 cannot read, so these decoders refuse it with
// LibRaw's own text: GoPro GPR (DNG with VC-5 compressed data), DNG with
// JPEG XL tiles, Sony's lossless-compressed ARW, Nikon's high-efficiency
// NEF, and generally any camera newer than the library (mid-2020), among
// them many CR3 bodies. Layered (Foveon) data it does not deliver as a
// mosaic at all.
#include <libraw/libraw.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace RawSpeed {

// LibRaw's read problems, kept instead of printed.
struct LibRawDataErrors {
    int count = 0;
    int lastOffset = 0;
};

namespace {

const char kNotSupported[] = "Camera not supported (explicit). Sorry.";

void recordDataError(void *data, const char *, const int offset)
{
    auto *errors = static_cast<LibRawDataErrors *>(data);
    ++errors->count;
    errors->lastOffset = offset;
}

int progress(void *data, enum LibRaw_progress, int, int)
{
    // A non-zero answer makes LibRaw stop with LIBRAW_CANCELLED_BY_CALLBACK.
    return static_cast<const RawDecoder *>(data)->isCancelled() ? 1 : 0;
}

CFAColor colorOf(char letter)
{
    switch (letter) {
    case 'R': return CFA_RED;
    case 'G': return CFA_GREEN;
    case 'B': return CFA_BLUE;
    case 'C': return CFA_CYAN;
    case 'M': return CFA_MAGENTA;
    case 'Y': return CFA_YELLOW;
    case 'W': return CFA_WHITE;
    default: return CFA_UNKNOWN;
    }
}

// LibRaw's colour index of a site of a Bayer-type filter code.
int filterColor(unsigned filters, int row, int col)
{
    return int(filters >> ((((row << 1) & 14) + (col & 1)) << 1) & 3);
}

// A filter code that repeats every two rows (the code itself spans eight).
bool isTwoByTwo(unsigned filters) { return filters >= 1000 && filters == (filters & 0xff) * 0x01010101u; }

bool isXTrans(unsigned filters) { return filters == 9; }

} // namespace

struct LibRawDecoder::Levels {
    std::string make, model;
    int iso = 0;
    int black[4] = {0, 0, 0, 0}; // per position of the 2 x 2 corner of the crop
    int white = 65535;
    float wb[3] = {0, 0, 0};
    ColorFilterArray cfa;
    bool isCFA = true;
};

LibRawDecoder::LibRawDecoder(const FileMap *file, const char *name, int version, std::unique_ptr<TiffIFD> root)
    : RawDecoder(file), mRootIFD(std::move(root)), mName(name)
{
    decoderVersion = version;
}

LibRawDecoder::~LibRawDecoder() = default;

namespace {

// The bytes LibRaw reads: the whole map, in place.
std::pair<const uint8_t *, uint32_t> bytesOf(const FileMap *file)
{
    const uint32_t size = file->getSize() - file->getBase();
    if (size == 0)
        return {nullptr, 0};
    return {file->getData(file->getBase(), size), size};
}

// LibRaw 0.20 walks the directory of a Phase One (IIQ) file, and then the
// one of its calibration block (tag 0x110, or the file's start without it),
// for as many entries as the file claims, reading on past the end (where it
// reads 0xffffffff counts): a count of a few billion keeps it busy for a
// minute. Both are checked here first, read the way LibRaw reads them.
bool phaseOneDirectoriesFit(const uint8_t *data, uint32_t size)
{
    const uint32_t headLen = std::min<uint32_t>(size, 32);
    uint32_t base = headLen;
    for (uint32_t i = 0; i + 4 <= headLen; ++i)
        if (std::memcmp(data + i, "MMMM", 4) == 0 || std::memcmp(data + i, "IIII", 4) == 0) {
            base = i;
            break;
        }
    if (base == headLen)
        return true; // not a Phase One file
    bool little = data[base] == 'I';
    auto get4 = [&](uint64_t at, uint32_t &out) {
        if (at + 4 > size)
            return false;
        out = little ? get4LE(data + at) : get4BE(data + at);
        return true;
    };
    // A directory's count and its entries must lie in the file.
    auto dirFits = [&](uint64_t at, uint32_t entrySize, uint32_t &count) {
        return get4(at, count) && at + 8 + uint64_t(count) * entrySize <= size;
    };
    uint32_t magic = 0, dirAt = 0, entries = 0;
    if (!get4(uint64_t(base) + 4, magic) || magic >> 8 != 0x526177) // "Raw"
        return true;                                               // LibRaw stops here too
    if (!get4(uint64_t(base) + 8, dirAt) || !dirFits(uint64_t(dirAt) + base, 16, entries))
        return false;
    uint64_t meta = 0;
    const uint64_t first = uint64_t(dirAt) + base + 8;
    for (uint32_t e = 0; e < entries; ++e) {
        uint32_t tag = 0, value = 0;
        get4(first + uint64_t(e) * 16, tag);
        get4(first + uint64_t(e) * 16 + 12, value);
        if (tag == 0x110)
            meta = uint64_t(value) + base;
    }
    if (meta + 2 > size)
        return false;
    little = data[meta] == 'I' && data[meta + 1] == 'I';
    uint32_t metaDir = 0, metaEntries = 0;
    return get4(meta + 8, metaDir) && dirFits(meta + metaDir, 12, metaEntries);
}

struct Session {
    std::unique_ptr<LibRaw> lr;
    std::unique_ptr<LibRawDataErrors> errors;
};

// Opens bytes with a new LibRaw object; the LibRaw code on failure.
int openBytes(const FileMap *file, Session &s)
{
    const auto [data, size] = bytesOf(file);
    if (!data)
        return LIBRAW_IO_ERROR;
    if (!phaseOneDirectoriesFit(data, size))
        return LIBRAW_FILE_UNSUPPORTED;
    s.lr = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    s.errors = std::make_unique<LibRawDataErrors>();
    s.lr->set_dataerror_handler(recordDataError, s.errors.get());
    // LibRaw's own allocation limit (max_raw_memory_mb) stays at its
    // default; the file is untrusted. open_buffer only reads the bytes.
    return s.lr->open_buffer(const_cast<uint8_t *>(data), size);
}

} // namespace

void LibRawDecoder::open()
{
    if (mLibRaw)
        return;
    Session s;
    const int rc = openBytes(mFile, s);
    if (rc != LIBRAW_SUCCESS)
        throwDecoderError("%s: %s", mName, libraw_strerror(rc));
    mLibRaw = std::move(s.lr);
    mDataErrors = std::move(s.errors);
    mLibRaw->set_progress_handler(progress, static_cast<RawDecoder *>(this));
}

void LibRawDecoder::closeLibRaw()
{
    if (mLibRaw)
        mLibRaw->recycle();
    mLibRaw.reset();
    mDataErrors.reset();
}

void LibRawDecoder::requireMosaic() const
{
    LibRaw &lr = *mLibRaw;
    const unsigned filters = lr.imgdata.idata.filters;
    const bool mono = filters == 0 && lr.imgdata.idata.colors == 1;
    if (lr.imgdata.idata.is_foveon || lr.is_fuji_rotated() || lr.is_sraw() || lr.is_floating_point())
        throwDecoderError(kNotSupported);
    if (!mono && !isTwoByTwo(filters) && !isXTrans(filters))
        throwDecoderError(kNotSupported);
}

void LibRawDecoder::checkSupport(const CameraMetaData *meta)
{
    open();
    checkCameraSupported(meta, mLibRaw->imgdata.idata.make, mLibRaw->imgdata.idata.model, "");
    requireMosaic();
}

void LibRawDecoder::readLevels()
{
    const LibRaw &lr = *mLibRaw;
    auto levels = std::make_unique<Levels>();
    levels->make = lr.imgdata.idata.make;
    levels->model = lr.imgdata.idata.model;
    trimSpaces(levels->make);
    trimSpaces(levels->model);
    const float iso = lr.imgdata.other.iso_speed;
    levels->iso = std::isfinite(iso) && iso > 0 && iso < float(INT_MAX) ? int(std::lround(iso)) : 0;

    const unsigned filters = lr.imgdata.idata.filters;
    const char *cdesc = lr.imgdata.idata.cdesc;
    auto colorIndex = [&](int row, int col) {
        if (isXTrans(filters))
            return int(lr.imgdata.idata.xtrans[row % 6][col % 6]) & 3;
        if (filters == 0)
            return 0;
        return filterColor(filters, row, col);
    };
    if (isXTrans(filters)) {
        levels->cfa.setSize(iPoint2D(6, 6));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                levels->cfa.setColorAt(iPoint2D(x, y), colorOf(cdesc[colorIndex(y, x)]));
    } else if (filters != 0) {
        levels->cfa.setSize(iPoint2D(2, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                levels->cfa.setColorAt(iPoint2D(x, y), colorOf(cdesc[colorIndex(y, x)]));
    } else {
        levels->isCFA = false;
    }

    // LibRaw keeps one common level, one per colour and an optional pattern
    // of cblack[4] rows x cblack[5] columns after the first six values.
    const auto &c = lr.imgdata.color;
    const unsigned rows = c.cblack[4], cols = c.cblack[5];
    const bool pattern = rows > 0 && cols > 0 && uint64_t(rows) * cols <= LIBRAW_CBLACK_SIZE - 6;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            uint64_t level = uint64_t(c.black) + c.cblack[colorIndex(y, x)];
            if (pattern)
                level += c.cblack[6 + (unsigned(y) % rows) * cols + unsigned(x) % cols];
            levels->black[y * 2 + x] = int(std::min<uint64_t>(level, 65535));
        }
    levels->white = int(std::min<unsigned>(c.maximum, 65535));
    // LibRaw marks unknown as-shot multipliers with a negative first value.
    if (c.cam_mul[0] > 0 && c.cam_mul[1] > 0 && c.cam_mul[2] > 0 && std::isfinite(c.cam_mul[0]) &&
        std::isfinite(c.cam_mul[1]) && std::isfinite(c.cam_mul[2]))
        for (int i = 0; i < 3; ++i)
            levels->wb[i] = c.cam_mul[i];
    mLevels = std::move(levels);
}

RawImage LibRawDecoder::decodeRaw()
{
    open();
    requireMosaic();
    LibRaw &lr = *mLibRaw;
    const auto &s = lr.imgdata.sizes;
    const uint32_t rawW = s.raw_width, rawH = s.raw_height;
    // Sizes are 16-bit in LibRaw, so they never pass RawImageData's 65535;
    // what remains to check is that they are sane and fit the file.
    if (rawW == 0 || rawH == 0 || s.width == 0 || s.height == 0 || uint32_t(s.left_margin) + s.width > rawW ||
        uint32_t(s.top_margin) + s.height > rawH)
        throwDecoderError("%s: unexpected image dimensions %ux%u (visible %ux%u at %u,%u)", mName, rawW, rawH,
                          unsigned(s.width), unsigned(s.height), unsigned(s.left_margin), unsigned(s.top_margin));
    const libraw_internal_data_t *internal = lr.get_internal_data_pointer();
    const int64_t fileSize = int64_t(bytesOf(mFile).second);
    const int64_t dataOffset = internal->unpacker_data.data_offset;
    const int64_t dataSize = internal->unpacker_data.data_size;
    if (dataOffset < 0 || dataOffset >= fileSize || (dataSize > 0 && dataOffset + dataSize > fileSize))
        throwDecoderError("%s: the raw data lies outside the file (file truncated)", mName);
    // No coding of these formats stores a site in less than an eighth of a
    // bit; fewer bytes mean a cut file (and keep LibRaw from allocating a
    // huge mosaic for a few bytes).
    if (uint64_t(fileSize - dataOffset) * 64 < uint64_t(rawW) * rawH)
        throwDecoderError("%s: the file is too short for a %ux%u image (file truncated)", mName, rawW, rawH);

    const int rc = lr.unpack();
    if (rc == LIBRAW_CANCELLED_BY_CALLBACK || isCancelled()) {
        closeLibRaw();
        return mRaw;
    }
    if (rc != LIBRAW_SUCCESS) {
        const std::string text = libraw_strerror(rc);
        closeLibRaw();
        throwDecoderError("%s: %s", mName, text.c_str());
    }
    if (mDataErrors->count > 0 || lr.error_count() > 0) {
        const int offset = mDataErrors->lastOffset;
        closeLibRaw();
        if (offset < 0)
            throwDecoderError("%s: unexpected end of file", mName);
        throwDecoderError("%s: corrupt data near 0x%x", mName, unsigned(offset));
    }
    const uint16_t *samples = lr.imgdata.rawdata.raw_image;
    const uint32_t pitch = s.raw_pitch;
    if (!samples || s.raw_width != rawW || s.raw_height != rawH) {
        closeLibRaw();
        throwDecoderError(kNotSupported);
    }
    if (pitch < rawW * 2 || pitch % 2) {
        closeLibRaw();
        throwDecoderError("%s: unexpected row pitch %u for width %u", mName, pitch, rawW);
    }
    readLevels();

    mRaw->dim = iPoint2D(int(rawW), int(rawH));
    try {
        mRaw->createData();
    } catch (...) {
        closeLibRaw();
        throw;
    }
    for (uint32_t y = 0; y < rawH && !isCancelled(); ++y)
        std::memcpy(mRaw->getDataUncropped(0, y), samples + size_t(y) * (pitch / 2), size_t(rawW) * 2);
    const iPoint2D cropPos(s.left_margin, s.top_margin), cropSize(s.width, s.height);
    // LibRaw's buffers go now; the metadata it read is kept in mLevels.
    closeLibRaw();
    mRaw->subFrame(cropPos, cropSize);
    mRaw->cfa = mLevels->cfa;
    mRaw->isCFA = mLevels->isCFA;
    return mRaw;
}

void LibRawDecoder::decodeMetaData(const CameraMetaData *meta)
{
    // Normally after decodeRaw, which read the levels of the unpacked data;
    // before it, what LibRaw knows from the file's header.
    if (!mLevels) {
        open();
        readLevels();
    }
    const Levels &l = *mLevels;
    if (mRaw->cfa.getSize().area() == 0) {
        mRaw->cfa = l.cfa;
        mRaw->isCFA = l.isCFA;
    }
    std::copy(std::begin(l.black), std::end(l.black), std::begin(mRaw->blackLevelSeparate));
    mRaw->blackLevel = *std::min_element(std::begin(l.black), std::end(l.black));
    mRaw->whitePoint = l.white;
    std::copy(std::begin(l.wb), std::end(l.wb), std::begin(mRaw->wbCoeffs));
    // The file's names stand until the camera list gives canonical ones.
    ImageMetaData &m = mRaw->metadata;
    m.make = m.canonical_make = l.make;
    m.model = m.canonical_model = m.canonical_alias = l.model;
    m.canonical_id = l.make + " " + l.model;
    setMetaData(meta, l.make, l.model, "", l.iso);
}

namespace {

template <typename D>
std::unique_ptr<LibRawDecoder> makeNamed(const FileMap *file)
{
    return std::make_unique<D>(file);
}

} // namespace

std::unique_ptr<RawDecoder> LibRawDecoder::forContainer(const FileMap *file)
{
    Session s;
    if (openBytes(file, s) != LIBRAW_SUCCESS)
        return nullptr;
    std::string make = s.lr->imgdata.idata.make;
    trimSpaces(make);
    // LibRaw reports normalised makes; the class (and its version) is the
    // one of the make table for the same maker.
    using Factory = std::unique_ptr<LibRawDecoder> (*)(const FileMap *);
    const std::pair<const char *, Factory> table[] = {
        {"Canon", makeNamed<Cr2Decoder>},    {"Fujifilm", makeNamed<RafDecoder>},
        {"Nikon", makeNamed<NefDecoder>},    {"Olympus", makeNamed<OrfDecoder>},
        {"OM Digital Solutions", makeNamed<OrfDecoder>},
        {"Sony", makeNamed<ArwDecoder>},     {"Pentax", makeNamed<PefDecoder>},
        {"Ricoh", makeNamed<PefDecoder>},    {"Mamiya", makeNamed<MefDecoder>},
        {"Kodak", makeNamed<DcrDecoder>},    {"Epson", makeNamed<ErfDecoder>},
        {"Leaf", makeNamed<MosDecoder>},     {"Phase One", makeNamed<MosDecoder>},
    };
    std::unique_ptr<LibRawDecoder> dec;
    for (const auto &[name, factory] : table)
        if (make == name) {
            dec = factory(file);
            break;
        }
    if (!dec)
        dec = std::make_unique<LibRawDecoder>(file, "LibRawDecoder", 0);
    dec->mLibRaw = std::move(s.lr);
    dec->mDataErrors = std::move(s.errors);
    dec->mLibRaw->set_progress_handler(progress, static_cast<RawDecoder *>(dec.get()));
    return dec;
}

} // namespace RawSpeed
