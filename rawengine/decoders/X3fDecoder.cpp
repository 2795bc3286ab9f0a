#include "rawengine/decoders/X3fDecoder.h"

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/TiffIFD.h"
#include "rawengine/decoders/TiffParser.h"

#include <algorithm>
#include <charconv>
#include <new>

namespace RawSpeed {

namespace {

// Format 6 codes are up to 26 bits long, one more than MsbBitReader hands
// out at once; the same reader with a larger cap reads them.
using Format6BitReader = detail::MsbPump<1, X3fDecoder::kMaxCodeLength>;

constexpr uint32_t kFormat6TableBytes = 1024 * 2 + 1024 * 4;

inline uint16_t clamp16(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, 65535)); }

} // namespace

X3fDecoder::X3fDecoder(const FileMap *file) : RawDecoder(file), mBytes(file, 0)
{
    decoderVersion = 1;
}

X3fDecoder::~X3fDecoder() = default;

std::string X3fDecoder::getProp(const std::string &key) const
{
    const auto it = mProperties.find(key);
    return it == mProperties.end() ? std::string() : it->second;
}

std::unique_ptr<FileMap> X3fDecoder::compressedData() const
{
    for (const X3fImage &image : mImages)
        if (image.type == 1 || image.type == 3)
            return std::make_unique<FileMap>(mFile, image.dataOffset, image.dataSize);
    return nullptr;
}

bool X3fDecoder::readName()
{
    if (!mMake.empty() && !mModel.empty())
        return true;
    if (hasProp("CAMMANUF") && hasProp("CAMMODEL")) {
        mMake = getProp("CAMMANUF");
        mModel = getProp("CAMMODEL");
        return true;
    }
    // The JPEG preview's Exif.
    for (const X3fImage &image : mImages) {
        if (image.type != 2 || image.format != 18 || image.dataSize <= 100)
            continue;
        if (!mFile->isValid(image.dataOffset, image.dataSize))
            return false;
        const uint8_t *jpeg = mFile->getData(image.dataOffset, image.dataSize);
        if (std::string(reinterpret_cast<const char *>(jpeg) + 6, 4) != "Exif")
            continue;
        try {
            FileMap exif(mFile, image.dataOffset + 12, image.dataSize - 12);
            TiffParser parser(&exif);
            parser.parse();
            const TiffIFD *root = parser.RootIFD();
            const TiffEntry *make = root ? root->findEntry(MAKE) : nullptr;
            const TiffEntry *model = root ? root->findEntry(MODEL) : nullptr;
            if (!make || !model)
                return false;
            mModel = model->getString();
            mMake = make->getString();
        } catch (const TiffParserException &) {
            return false;
        } catch (const IOException &) {
            return false;
        }
        mProperties["CAMMANUF"] = mMake;
        mProperties["CAMMODEL"] = mModel;
        return true;
    }
    return false;
}

void X3fDecoder::checkSupport(const CameraMetaData *meta)
{
    if (readName()) {
        if (!checkCameraSupported(meta, mMake, mModel, ""))
            throwDecoderError("X3FDecoder: Unknown camera. Will not guess.");
        return;
    }
    // Files of the newer sensor codings are taken without a name.
    for (const X3fImage &image : mImages)
        if ((image.type == 1 || image.type == 3) && (image.format == 30 || image.format == 35))
            return;
    throwDecoderError("X3F Decoder: Unable to determine camera name.");
}

void X3fDecoder::decodeMetaData(const CameraMetaData *meta)
{
    if (!readName())
        return;
    if (!checkCameraSupported(meta, mMake, mModel, ""))
        return;
    int iso = 0;
    if (hasProp("ISO")) {
        const std::string text = getProp("ISO");
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end != text.data())
            iso = value;
    }
    setMetaData(meta, mMake, mModel, "", iso);
}

RawImage X3fDecoder::decodeRaw()
{
    for (const X3fImage &image : mImages) {
        if (image.type == 1 || image.type == 3) {
            decompressSigma(image);
            return mRaw;
        }
    }
    // An image without pixels would pass for a decoded photo.
    throwDecoderError("X3fDecoder: No raw image section found");
}

void X3fDecoder::decompressSigma(const X3fImage &image)
{
    mCurr = image;
    if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535)
        throwDecoderError("RawImageData: Dimensions too large for allocation.");
    // Every coding spends at least one bit per sample of a full plane: a
    // size the data cannot hold is refused before gigabytes are allocated.
    if (uint64_t(image.width) * image.height > uint64_t(image.dataSize) * 8 + 65536)
        throwDecoderError("X3fDecoder: Image of %ux%u is larger than its data can hold", image.width, image.height);
    mRaw->dim = iPoint2D(int(image.width), int(image.height));
    mRaw->setCpp(3);
    mRaw->isCFA = false;
    mRaw->createData();

    ByteStream input(mFile, image.dataOffset, image.dataSize);
    int codes = 13;
    if (image.format == 35) {
        for (iPoint2D &d : mPlaneDim) {
            d.x = input.getShort();
            d.y = input.getShort();
        }
        codes = 15;
    }

    if (image.format == 6) {
        readFormat6Tables(input, image);
        startThreads();
        return;
    }
    if (image.format != 30 && image.format != 35)
        throwDecoderError("X3fDecoder: Unable to find decoder for format: %d", int(image.format));

    for (uint32_t &p : mPredictor)
        p = input.getShort();
    input.skipBytes(2);
    buildSigmaTables(input, codes);
    input.skipBytes(image.format == 35 ? 6 : 2);
    for (uint32_t &s : mPlaneSize)
        s = input.getInt();

    uint64_t start = uint64_t(image.dataOffset) + (image.format == 35 ? 68 : 48);
    for (uint32_t p = 0; p < 3; ++p) {
        // Every plane must start inside the file before a task reads it.
        if (start >= mFile->getSize())
            throwDecoderError("SigmaDecompressor:Plane offset outside image");
        mPlaneOffset[p] = uint32_t(start);
        start += (uint64_t(mPlaneSize[p]) + 15) / 16 * 16;
    }
    // The image is zero-filled when it is created, which is where the planes
    // start from.
    startTasks(3);
    if (image.format == 35)
        expandHalfPlanes();
}

void X3fDecoder::readFormat6Tables(ByteStream &input, const X3fImage &image)
{
    for (int16_t &c : mCurve)
        c = int16_t(input.getShort());
    uint32_t lengths[1024];
    uint32_t codeWords[1024];
    uint32_t longest = 0;
    for (uint32_t i = 0; i < 1024; ++i) {
        const uint32_t word = input.getInt();
        lengths[i] = word >> 27;
        codeWords[i] = word & 0x7FFFFFF;
        longest = std::max(longest, lengths[i]);
    }
    if (longest > kMaxCodeLength)
        throwDecoderError("SigmaDecompressor: Codelength cannot be longer than 26, invalid data");
    // Each code of length f fills 2^(L - f) entries; a code set that
    // over-fills the table (Kraft sum above 1) is not a prefix code, and
    // filling it would take up to 2^36 writes.
    uint64_t kraft = 0;
    for (uint32_t i = 0; i < 1024; ++i)
        if (lengths[i] > 0)
            kraft += uint64_t(1) << (longest - lengths[i]);
    if (kraft > (uint64_t(1) << longest))
        throwDecoderError("SigmaDecompressor: invalid code lengths");

    mCodeLength = longest;
    try {
        mLookup.assign(size_t(1) << longest, 0xFFFF);
    } catch (const std::bad_alloc &) {
        throwDecoderError("SigmaDecompressor: Memory Allocation failed.");
    }
    for (uint32_t m = 0; m < 1024; ++m) {
        const uint32_t f = lengths[m];
        if (f == 0)
            continue;
        const uint32_t code = codeWords[m] & ((1u << f) - 1);
        const size_t first = size_t(code) << (longest - f);
        std::fill_n(mLookup.begin() + ptrdiff_t(first), size_t(1) << (longest - f), uint16_t(m * 32 + f));
    }

    // The row offsets: the last 4 bytes per row of the image data.
    const uint64_t offsetBytes = uint64_t(image.height) * 4;
    if (offsetBytes > image.dataSize)
        throwDecoderError("SigmaDecompressor:Plane offset outside image");
    ByteStream rows(mFile, image.dataOffset + uint32_t(image.dataSize - offsetBytes), uint32_t(offsetBytes));
    try {
        mRowOffsets.resize(image.height);
    } catch (const std::bad_alloc &) {
        throwDecoderError("SigmaDecompressor: Memory Allocation failed.");
    }
    for (uint32_t &row : mRowOffsets) {
        const uint64_t at = uint64_t(rows.getInt()) + image.dataOffset + kFormat6TableBytes;
        if (at >= mFile->getSize())
            throwDecoderError("SigmaDecompressor:Plane offset outside image");
        row = uint32_t(at);
    }
}

void X3fDecoder::buildSigmaTables(ByteStream &input, int codes)
{
    mCodeTable.fill(0xFF);
    for (int i = 0; i < codes; ++i) {
        const uint32_t length = input.getByte();
        const uint32_t code = input.getByte();
        if (length > 8)
            throwDecoderError("X3fDecoder: bit length longer than 8");
        for (uint32_t j = 0; j < (1u << (8 - length)); ++j)
            mCodeTable[code | j] = uint8_t(length + 16 * i);
    }
    mFastTable.assign(1u << 14, 15);
    for (uint32_t v = 0; v < (1u << 14); ++v) {
        const uint32_t e = mCodeTable[v >> 6];
        if (e == 0xFF)
            continue;
        const uint32_t length = e & 0xF;
        const uint32_t diffBits = e >> 4;
        const uint32_t total = length + diffBits;
        if (total > 13)
            continue;
        int32_t d = int32_t((v >> (14 - total)) & ((1u << diffBits) - 1));
        if (diffBits && (d >> (diffBits - 1)) == 0)
            d = d - int32_t(1u << diffBits) + 1;
        mFastTable[v] = int32_t(total) + d * 256;
    }
}

int32_t X3fDecoder::sigmaDecode(MsbBitReader &bits) const
{
    const uint32_t v = bits.peekBits(14);
    const int32_t fast = mFastTable[v];
    if (fast != 15) {
        bits.skipBits(uint32_t(fast) & 0xFF);
        return fast >> 8;
    }
    const uint32_t e = mCodeTable[v >> 6];
    if (e == 0xFF)
        throwDecoderError("X3fDecoder: Invalid Huffman code");
    bits.skipBits(e & 0xF);
    const uint32_t diffBits = e >> 4;
    if (diffBits == 0)
        return 0;
    int32_t d = int32_t(bits.getBits(diffBits));
    if ((d & (1 << (diffBits - 1))) == 0)
        d -= (1 << diffBits) - 1;
    return d;
}

void X3fDecoder::sigmaSkipOne(MsbBitReader &bits) const
{
    const uint32_t v = bits.peekBits(14);
    const int32_t fast = mFastTable[v];
    if (fast != 15) {
        bits.skipBits(uint32_t(fast) & 0xFF);
        return;
    }
    const uint32_t e = mCodeTable[v >> 6];
    if (e == 0xFF)
        throwDecoderError("X3fDecoder: Invalid Huffman code");
    bits.skipBits((e & 0xF) + (e >> 4));
}

void X3fDecoder::decodeRows(RawDecoderThread *t)
{
    if (mCurr.format == 6)
        decodeRowsFormat6(t);
    else
        decodePlane(t->taskNo);
}

void X3fDecoder::decodeRowsFormat6(RawDecoderThread *t)
{
    const uint32_t width = uint32_t(mRaw->dim.x);
    const uint32_t fileSize = mFile->getSize();
    const uint16_t *lookup = mLookup.data();
    const uint32_t L = mCodeLength;
    for (uint32_t y = t->start_y; y < t->end_y && !isCancelled(); ++y) {
        const uint32_t start = mRowOffsets[y];
        Format6BitReader bits(mFile->getData(start, fileSize - start), fileSize - start);
        auto *dst = reinterpret_cast<uint16_t *>(mRaw->getData(0, y));
        int32_t pred[3] = {0, 0, 0};
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t c = 0; c < 3; ++c) {
                const uint16_t e = lookup[bits.peekBits(L)];
                if (e == 0xFFFF)
                    throwDecoderError("SigmaDecompressor: Invalid Huffman value. Image Corrupt");
                bits.skipBits(e & 31);
                // At most 65535 x 32768 in a row: stays inside 32 bits.
                pred[c] += mCurve[e >> 5];
                dst[c] = clamp16(pred[c]);
            }
            dst += 3;
        }
        bits.checkPos();
    }
}

void X3fDecoder::decodePlane(uint32_t plane)
{
    if (plane > 3)
        throwDecoderError("X3fDecoder:Invalid plane:%u (internal error)", plane);
    if (plane == 3)
        return;
    // Planes 0 and 1 of format 35 hold every second row and column.
    const uint32_t subs = (mCurr.format == 35 && plane < 2) ? 1 : 0;
    const iPoint2D imageDim = mRaw->dim;
    iPoint2D dim = subs ? mPlaneDim[plane] : imageDim;
    uint32_t skipX = 0;
    if (dim.x > imageDim.x) {
        skipX = uint32_t(dim.x - imageDim.x);
        dim.x = imageDim.x;
    }
    const uint32_t width = uint32_t(std::max(dim.x, 0));
    const uint32_t fileSize = mFile->getSize();
    const uint32_t start = mPlaneOffset[plane];
    const uint32_t size = std::min(mPlaneSize[plane], fileSize - start);
    // An empty plane reads as zero bits and fails its first row's check.
    MsbBitReader bits(size ? mFile->getData(start, size) : nullptr, size);

    // Values wrap in 16 bits, so the sums run unsigned.
    uint32_t predUp[2][2];
    for (auto &p : predUp)
        p[0] = p[1] = mPredictor[plane];
    // Stores column c when it lies inside the image (the plane's width is
    // read from the file and may exceed half the image's).
    const uint32_t step = 3u << subs;
    const uint32_t storable = subs ? (uint32_t(imageDim.x) + 1) / 2 : uint32_t(imageDim.x);
    const uint32_t stored = std::min(width, storable);

    for (uint32_t y = 0; y < uint32_t(std::max(dim.y, 0)) && !isCancelled(); ++y) {
        uint16_t *dst = reinterpret_cast<uint16_t *>(mRaw->getData(0, y << subs)) + plane;
        uint32_t *up = predUp[y & 1];
        up[0] += uint32_t(sigmaDecode(bits));
        up[1] += uint32_t(sigmaDecode(bits));
        uint32_t left[2] = {up[0], up[1]};
        for (uint32_t k = 0; k < 2 && k < stored; ++k)
            dst[k * step] = uint16_t(left[k]);
        for (uint32_t x = 2; x < width; x += 2) {
            left[0] += uint32_t(sigmaDecode(bits));
            left[1] += uint32_t(sigmaDecode(bits));
            if (x < stored)
                dst[x * step] = uint16_t(left[0]);
            if (x + 1 < stored)
                dst[(x + 1) * step] = uint16_t(left[1]);
        }
        for (uint32_t j = 0; j < skipX; ++j)
            sigmaSkipOne(bits);
        bits.checkPos();
    }
}

void X3fDecoder::expandHalfPlanes()
{
    const iPoint2D dim = mRaw->dim;
    const uint32_t blocksY = uint32_t(std::clamp(mPlaneDim[0].y, 0, dim.y / 2));
    const uint32_t blocksX = uint32_t(std::clamp(mPlaneDim[0].x, 0, dim.x / 2));
    for (uint32_t k = 0; k < 2; ++k) {
        for (uint32_t by = 0; by < blocksY; ++by) {
            auto *r0 = reinterpret_cast<uint16_t *>(mRaw->getData(0, 2 * by));
            auto *r1 = reinterpret_cast<uint16_t *>(mRaw->getData(0, 2 * by + 1));
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                uint16_t *p[4] = {r0 + 6 * bx, r0 + 6 * bx + 3, r1 + 6 * bx, r1 + 6 * bx + 3};
                const int32_t avg = (int32_t(p[0][2]) + p[1][2] + p[2][2] + p[3][2] + 2) >> 2;
                const int32_t u = int32_t(p[0][k]) - avg;
                for (uint16_t *px : p)
                    px[k] = clamp16(int32_t(px[2]) + u);
            }
        }
    }
}

} // namespace RawSpeed
