#include "rawengine/decoders/DngDecoder.h"

#include "platform/dngsdk/dng_sdk.h"
#include "platform/gpr/gpr_decode.h"
#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/DngOpcodes.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace RawSpeed {

namespace {

enum : uint16_t {
    NEWSUBFILETYPE = 254,
    PHOTOMETRIC = 262,
    SAMPLEFORMAT = 339,
    XMP = 700,
    CFAREPEATPATTERNDIM = 33421,
    CFAPATTERN = 33422,
    RECOMMENDEDEXPOSUREINDEX = 34866,
    UNIQUECAMERAMODEL = 50708,
    CFALAYOUT = 50711,
    LINEARIZATIONTABLE = 50712,
    BLACKLEVELREPEATDIM = 50713,
    BLACKLEVEL = 50714,
    BLACKLEVELDELTAH = 50715,
    BLACKLEVELDELTAV = 50716,
    WHITELEVEL = 50717,
    DEFAULTCROPORIGIN = 50719,
    DEFAULTCROPSIZE = 50720,
    ASSHOTNEUTRAL = 50728,
    ASSHOTWHITEXY = 50729,
    ACTIVEAREA = 50829,
    MASKEDAREAS = 50830,
    OPCODELIST1 = 51008,
};

constexpr uint32_t kPhotometricCFA = 32803;
constexpr uint32_t kPhotometricLinearRaw = 34892;

// Truncates a value from the file to int, saturating instead of overflowing.
int truncToInt(float v)
{
    if (!(v == v))
        return 0;
    return v >= 2147483520.0f ? INT_MAX : v <= -2147483648.0f ? INT_MIN : int(v);
}

[[noreturn]] void refuseCamera() { throwDecoderError("Camera not supported (explicit). Sorry."); }

} // namespace

DngDecoder::DngDecoder(std::unique_ptr<TiffIFD> root, const FileMap *file)
    : TiffBasedDecoder(std::move(root), file, "DngDecoder", 0)
{
    const std::vector<TiffIFD *> ifds = mRootIFD->ifdsWithTag(DNGVERSION);
    if (ifds.empty())
        throwTiffError("TiffIFD: TIFF Parser entry 0x%x not found.", unsigned(DNGVERSION));
    const TiffEntry *v = ifds.front()->entry(DNGVERSION);
    uint8_t b[4] = {0, 0, 0, 0};
    std::memcpy(b, v->getData(), std::min<uint32_t>(v->getByteSize(), 4));
    if (b[0] != 1)
        throwDecoderError("Not a supported DNG image format: v%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

DngDecoder::~DngDecoder() = default;

TiffIFD *DngDecoder::findRawIFD() const
{
    const std::vector<TiffIFD *> ifds = mRootIFD->ifdsWithTag(COMPRESSION);
    if (ifds.empty())
        throwDecoderError("DNG Decoder: No image data found");
    TiffIFD *remembered = nullptr;
    for (TiffIFD *ifd : ifds) {
        const uint16_t c = ifd->entry(COMPRESSION)->getShort();
        if (c != 1 && c != 7 && c != 9 && c != 34892 && c != 52546)
            continue;
        bool hasType = false;
        uint32_t type = 0;
        if (ifd->hasEntry(NEWSUBFILETYPE)) {
            try {
                type = ifd->entry(NEWSUBFILETYPE)->getInt();
                hasType = true;
            } catch (const TiffParserException &) {
            }
        }
        if (hasType && type == 0)
            return ifd;
        if (!remembered && (!hasType || !(type & 1)))
            remembered = ifd;
    }
    if (!remembered)
        refuseCamera();
    return remembered;
}

void DngDecoder::clipDefaultCrop(const dng_urational &origin, dng_urational &size, uint32_t limit)
{
    if (origin.d == 0 || size.d == 0)
        return;
    const double o = origin.As_real64(), s = size.As_real64(), l = double(limit);
    if (!(o < l && l < o + s) || o == l)
        return;
    const uint64_t scaled = uint64_t(limit) * origin.d;
    if (scaled < origin.n || scaled - origin.n > 0xFFFFFFFFull)
        return;
    size = dng_urational(uint32_t(scaled - origin.n), origin.d);
}

void DngDecoder::checkPlausibleSize(uint32_t width, uint32_t height, uint32_t cpp, uint64_t samplesPerByte) const
{
    const uint64_t samples = uint64_t(width) * height * std::max(cpp, 1u);
    if (samples > uint64_t(mFile->getSize()) * samplesPerByte + 65536)
        throwDecoderError("DNG Decoder: Image of %ux%u is larger than the file can hold", width, height);
}

RawImage DngDecoder::decodeRaw()
{
    isMergedHDR = isMergedPanorama = decodedBySdk = false;
    mergedHDR = false;
    TiffIFD *raw = findRawIFD();

    const std::vector<TiffIFD *> xmpIfds = mRootIFD->ifdsWithTag(XMP);
    if (!xmpIfds.empty()) {
        const TiffEntry *xmp = xmpIfds.front()->entry(XMP);
        if (xmp->count && xmp->getData()) {
            const std::string text(reinterpret_cast<const char *>(xmp->getData()), xmp->getByteSize());
            isMergedHDR = text.find("IsMergedHDR=\"True\"") != std::string::npos;
            isMergedPanorama = text.find("IsMergedPanorama=\"True\"") != std::string::npos ||
                               text.find("<aux:IsMergedPanorama>True</aux:IsMergedPanorama>") != std::string::npos;
        }
    }
    mergedHDR = isMergedHDR;
    if (isMergedPanorama)
        refuseCamera();

    const uint32_t bits = raw->entry(BITSPERSAMPLE)->getInt();
    bool isFloat = false;
    if (raw->hasEntry(SAMPLEFORMAT)) {
        const uint32_t format = raw->entry(SAMPLEFORMAT)->getInt();
        if (format == 3)
            isFloat = true;
        else if (format != 1)
            throwDecoderError("DNG Decoder: Only 16 bit unsigned or float point data supported.");
    }
    mRaw = RawImage::create(isFloat ? TYPE_FLOAT32 : TYPE_USHORT16);
    mRaw->isCFA = raw->entry(PHOTOMETRIC)->getShort() == kPhotometricCFA;
    if (!isFloat && bits > 16)
        throwDecoderError("DNG Decoder: Integer precision larger than 16 bits currently not supported.");
    if (isFloat && bits != 32)
        throwDecoderError("DNG Decoder: Float point must be 32 bits per sample.");
    if (!raw->hasEntry(IMAGEWIDTH) || !raw->hasEntry(IMAGELENGTH))
        throwDecoderError("DNG Decoder: Could not read basic image information.");
    const uint32_t width = raw->entry(IMAGEWIDTH)->getInt();
    const uint32_t height = raw->entry(IMAGELENGTH)->getInt();

    try {
        decodeData(raw, width, height, bits, isFloat);
    } catch (const RawDecoderException &) {
        throw;
    } catch (const TiffParserException &e) {
        throwDecoderError("DNG Decoder: Image could not be read:\n%s", e.what());
    } catch (const dng_exception &e) {
        throwDecoderError("DNG Decoder: DNG SDK failed to decode image, error %d", int(e.ErrorCode()));
    }

    finishImage(raw);
    return mRaw;
}

void DngDecoder::decodeData(TiffIFD *raw, uint32_t width, uint32_t height, uint32_t bits, bool isFloat)
{
    if (mRaw->isCFA) {
        if (raw->hasEntry(CFALAYOUT) && raw->entry(CFALAYOUT)->getShort() != 1)
            throwDecoderError("DNG Decoder: Unsupported CFA Layout.");
        const TiffEntry *dim = raw->entry(CFAREPEATPATTERNDIM);
        if (dim->count != 2)
            throwDecoderError("DNG Decoder: Couldn't read CFA pattern dimension");
        const uint32_t rows = dim->getInt(0), cols = dim->getInt(1);
        const TiffEntry *pattern = raw->entry(CFAPATTERN);
        if (uint64_t(rows) * cols != pattern->count)
            throwDecoderError("DNG Decoder: CFA pattern dimension and pattern count does not match: %d.",
                              int(pattern->count));
        if (rows == 0 || cols == 0 || rows > 64 || cols > 64)
            throwDecoderError("DNG Decoder: Couldn't read CFA pattern dimension");
        mRaw->cfa.setSize(iPoint2D(int(cols), int(rows)));
        static const CFAColor kColors[7] = {CFA_RED, CFA_GREEN, CFA_BLUE, CFA_CYAN, CFA_MAGENTA, CFA_YELLOW, CFA_WHITE};
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < cols; ++x) {
                const uint8_t c = pattern->getByte(y * cols + x);
                if (c > 6)
                    throwDecoderError("DNG Decoder: Unsupported CFA Color.");
                mRaw->cfa.setColorAt(iPoint2D(int(x), int(y)), kColors[c]);
            }
    }

    const uint32_t compression = raw->entry(COMPRESSION)->getShort();
    switch (compression) {
    case 1:
        decodeStrips(raw, width, height, bits, isFloat);
        break;
    case 7:
    case 34892:
    case 52546:
        decodeWithSdk(raw, width, height);
        break;
    case 9:
        decodeGpr(raw, width, height);
        break;
    default:
        throwDecoderError("DNG Decoder: Unknown compression: %u", compression);
    }
}

void DngDecoder::decodeStrips(TiffIFD *raw, uint32_t width, uint32_t height, uint32_t bits, bool isFloat)
{
    const uint32_t cpp = raw->hasEntry(SAMPLESPERPIXEL) ? raw->entry(SAMPLESPERPIXEL)->getInt() : 1;
    if (cpp > 4)
        throwDecoderError("DNG Decoder: More than 4 samples per pixel is not supported.");
    mRaw->setCpp(cpp);
    if (!raw->hasEntry(STRIPOFFSETS) || !raw->hasEntry(STRIPBYTECOUNTS))
        throwDecoderError("DNG Decoder: Unsupported format, uncompressed with no strips.");
    const TiffEntry *offsets = raw->entry(STRIPOFFSETS);
    const TiffEntry *counts = raw->entry(STRIPBYTECOUNTS);
    if (offsets->count != counts->count)
        throwDecoderError("DNG Decoder: Byte count number does not match strip size: count:%u, strips:%u ",
                          counts->count, offsets->count);
    uint32_t rowsPerStrip = raw->hasEntry(ROWSPERSTRIP) ? raw->entry(ROWSPERSTRIP)->getInt() : height;
    if (rowsPerStrip == 0)
        rowsPerStrip = height; // a strip of no rows would never advance
    if (bits == 0)
        throwDecoderError("DNG Decoder: Unsupported bits per sample: 0");

    struct Strip {
        uint32_t offset, count, y, rows;
    };
    std::vector<Strip> strips;
    const uint32_t fileSize = mFile->getSize();
    for (uint32_t i = 0; i < offsets->count; ++i) {
        const uint64_t y = uint64_t(i) * rowsPerStrip;
        if (y >= height)
            break;
        const Strip s{offsets->getInt(i), counts->getInt(i), uint32_t(y),
                      uint32_t(std::min<uint64_t>(rowsPerStrip, height - y))};
        if (s.count > 0 && s.offset < fileSize && s.count <= fileSize - s.offset)
            strips.push_back(s);
    }
    if (strips.empty())
        throwDecoderError("DNG Decoder: No valid slices found. File probably truncated.");
    // Uncompressed data is at least as large as the image.
    checkPlausibleSize(width, height, cpp, 8 / std::min<uint32_t>(bits, 8) + 1);

    mRaw->dim = iPoint2D(int(width), int(height));
    mRaw->createData();
    const bool bigEndian = !mRootIFD->isLittleEndian();
    BitOrder order = BitOrder_Plain;
    if (bits == 8 || (bits != 16 && !isFloat) || bigEndian)
        order = BitOrder_Jpeg;
    if (isFloat && !bigEndian)
        order = BitOrder_Plain;
    // Rows start on byte boundaries.
    const uint64_t pitch = (uint64_t(width) * cpp * bits + 7) / 8;
    if (pitch > INT32_MAX)
        throwDecoderError("DNG Decoder: Strip rows too wide");
    for (size_t i = 0; i < strips.size(); ++i) {
        const Strip &s = strips[i];
        ByteStream in(mFile, s.offset, s.count);
        try {
            readUncompressedRaw(in, iPoint2D(int(width), int(s.rows)), iPoint2D(0, int(s.y)), int(pitch), int(bits),
                                order);
        } catch (const IOException &e) {
            if (i == 0)
                throwDecoderError("DNG decoder: IO error occurred in first slice, unable to decode more. Error is: %s",
                                  e.what());
            mRaw->setError(e.what());
        }
    }
}

void DngDecoder::decodeWithSdk(TiffIFD *raw, uint32_t width, uint32_t height)
{
    const uint32_t cpp = raw->hasEntry(SAMPLESPERPIXEL) ? raw->entry(SAMPLESPERPIXEL)->getInt() : 1;
    if (cpp < 1 || cpp > 4)
        throwDecoderError("DNG Decoder: More than 4 samples per pixel is not supported.");

    // Every SDK object lives in this scope and is released on any exit.
    dng_memory_stream stream(gDefaultDNGMemoryAllocator, nullptr, 0x10000);
    stream.Put(mFile->getData(0, mFile->getSize()), mFile->getSize());
    stream.SetReadPosition(0);
    dng_host host(nullptr, nullptr);
    // Full resolution, whole active area.
    host.SetMinimumSize(0);
    host.SetPreferredSize(0);
    host.SetMaximumSize(0);
    host.SetNeedsImage(true);
    mRaw->setCpp(cpp);

    dng_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    if (info.fMainIndex >= 0 && size_t(info.fMainIndex) < info.fIFD.size()) {
        dng_ifd &main = *info.fIFD[size_t(info.fMainIndex)];
        clipDefaultCrop(main.fDefaultCropOriginH, main.fDefaultCropSizeH, main.fActiveArea.W());
        clipDefaultCrop(main.fDefaultCropOriginV, main.fDefaultCropSizeV, main.fActiveArea.H());
    }
    if (!info.IsValidDNG())
        throwDecoderError("DNG Decoder: DNG SDK rejected the file as an invalid DNG");
    // The image is made only once the SDK has checked the sizes against the
    // file's data.
    mRaw->dim = iPoint2D(int(std::min<uint32_t>(width, INT_MAX)), int(std::min<uint32_t>(height, INT_MAX)));
    mRaw->createData();

    std::unique_ptr<dng_negative> negative(host.Make_dng_negative());
    negative->Parse(host, stream, info);
    negative->PostParse(host, stream, info);
    negative->ReadStage1Image(host, stream, info);
    negative->BuildStage2Image(host);

    const dng_image *stage2 = negative->Stage2Image();
    const dng_rect bounds = stage2->Bounds();
    const int32_t w = int32_t(bounds.W()), h = int32_t(bounds.H());
    const dng_rect active = info.fIFD[size_t(info.fMainIndex)]->fActiveArea;
    const int32_t left = active.IsEmpty() ? 0 : active.l;
    const int32_t top = active.IsEmpty() ? 0 : active.t;
    if (mRaw->getDataType() == TYPE_FLOAT32 || mRaw->getCpp() != stage2->Planes())
        throwDecoderError("DNG Decoder: Stage2 image format does not match raw buffer");
    if (left < 0 || top < 0 || int64_t(left) + w > mRaw->dim.x || int64_t(top) + h > mRaw->dim.y)
        throwDecoderError("DNG Decoder: Stage2 image does not fit within raw dimensions");
    if (left != 0 || top != 0 || w != mRaw->dim.x || h != mRaw->dim.y)
        mRaw->clearArea(iPoint2D(0, 0), mRaw->getUncroppedDim(), 0);

    dng_pixel_buffer buffer;
    buffer.fArea = bounds;
    buffer.fPlane = 0;
    buffer.fPlanes = stage2->Planes();
    buffer.fRowStep = int32_t(mRaw->pitch / 2);
    buffer.fColStep = int32_t(buffer.fPlanes);
    buffer.fPlaneStep = 1;
    buffer.fPixelType = ttShort;
    buffer.fPixelSize = TagTypeSize(ttShort);
    buffer.fData = mRaw->getData(uint32_t(left), uint32_t(top));
    stage2->Get(buffer, dng_image::edge_none, 1, 1);

    mRaw->subFrame(iPoint2D(left, top), iPoint2D(w, h));
    decodedBySdk = true;
}

void DngDecoder::decodeGpr(TiffIFD *raw, uint32_t width, uint32_t height)
{
    const uint32_t cpp = raw->hasEntry(SAMPLESPERPIXEL) ? raw->entry(SAMPLESPERPIXEL)->getInt() : 1;
    if (cpp > 4)
        throwDecoderError("DNG Decoder: More than 4 samples per pixel is not supported.");
    mRaw->setCpp(cpp);
    checkPlausibleSize(width, height, cpp, 1024);
    mRaw->dim = iPoint2D(int(std::min<uint32_t>(width, INT_MAX)), int(std::min<uint32_t>(height, INT_MAX)));
    mRaw->createData();
    const size_t outSize = size_t((uint64_t(mRaw->getBpp()) * width + 15) / 16) * 16 * height;
    if (!decodeGPRCompressedV5(mFile->getData(0, mFile->getSize()), mFile->getSize(), mRaw->getData(), outSize))
        throwDecoderError("DNG Decoder: Unable to decompress: %u", 9u);
}

void DngDecoder::finishImage(TiffIFD *raw)
{
    // White balance.
    if (const TiffEntry *neutral = mRootIFD->findEntry(ASSHOTNEUTRAL)) {
        if (neutral->count == 3)
            for (uint32_t i = 0; i < 3; ++i) {
                float v = neutral->getFloat(i);
                if (!(v > 0.001f))
                    v = 1.0f;
                mRaw->wbCoeffs[i] = 1.0f / v;
            }
    } else if (const TiffEntry *xy = mRootIFD->findEntry(ASSHOTWHITEXY)) {
        if (xy->count == 2) {
            const float x = xy->getFloat(0), y = xy->getFloat(1);
            const float z = 1.0f - x - y;
            const float xp = x * 1.0521265f, yp = y * 1.6666666f, zp = z * 0.91848105f;
            mRaw->wbCoeffs[0] = yp / xp;
            mRaw->wbCoeffs[1] = 1.0f;
            mRaw->wbCoeffs[2] = yp / zp;
        }
    }

    // Active area.
    if (!decodedBySdk && raw->hasEntry(ACTIVEAREA)) {
        const TiffEntry *area = raw->entry(ACTIVEAREA);
        if (area->count != 4)
            throwDecoderError("DNG: active area has %d values instead of 4", int(area->count));
        const uint32_t top = area->getInt(0), left = area->getInt(1), bottom = area->getInt(2),
                       right = area->getInt(3);
        const uint32_t w = uint32_t(mRaw->dim.x), h = uint32_t(mRaw->dim.y);
        if (w >= left && w >= right && h >= top && h >= bottom && right >= left && bottom >= top)
            mRaw->subFrame(iPoint2D(int(left), int(top)), iPoint2D(int(right - left), int(bottom - top)));
    }
    const iPoint2D activeOffset = mRaw->getCropOffset();

    // Default crop.
    if (raw->hasEntry(DEFAULTCROPORIGIN) && raw->hasEntry(DEFAULTCROPSIZE)) {
        const TiffEntry *o = raw->entry(DEFAULTCROPORIGIN);
        const TiffEntry *s = raw->entry(DEFAULTCROPSIZE);
        auto toInt = [](float f) { return f >= float(INT_MAX) || f <= float(INT_MIN) || f != f ? -1 : int(f); };
        iPoint2D origin(toInt(o->getFloat(0)), toInt(o->getFloat(1)));
        if (origin.x < 0 || origin.y < 0 || origin.x >= mRaw->dim.x || origin.y >= mRaw->dim.y)
            origin = iPoint2D(0, 0);
        iPoint2D size = mRaw->dim - origin;
        const iPoint2D given(toInt(s->getFloat(0)), toInt(s->getFloat(1)));
        if (int64_t(origin.x) + given.x <= mRaw->dim.x && int64_t(origin.y) + given.y <= mRaw->dim.y)
            size = given;
        if (size.x < 1 || size.y < 1)
            throwDecoderError("DNG Decoder: No positive crop area");
        mRaw->subFrame(origin, size);
        if (mRaw->isCFA && !(mRaw->cfa.getSize() == iPoint2D(6, 6))) {
            if (origin.x & 1)
                mRaw->cfa.shiftLeft(1);
            if (origin.y & 1)
                mRaw->cfa.shiftDown(1);
        }
    }
    if (mRaw->dim.area() == 0)
        throwDecoderError("DNG Decoder: No image left after crop");

    // Opcode list 1: a failure leaves the image as it is.
    if (!decodedBySdk && applyStage1DngOpcodes && raw->hasEntry(OPCODELIST1)) {
        try {
            DngOpcodes codes(raw->entry(OPCODELIST1));
            mRaw = codes.applyOpCodes(mRaw);
        } catch (const RawDecoderException &e) {
            mRaw->setError(e.what());
        }
    }

    // Linearisation.
    if (!decodedBySdk && raw->hasEntry(LINEARIZATIONTABLE)) {
        const TiffEntry *lin = raw->entry(LINEARIZATIONTABLE);
        // Entries past 65535 can never be looked up.
        const uint32_t n = std::min<uint32_t>(lin->count, 65536);
        if (n > 0) {
            std::vector<uint16_t> table(n);
            for (uint32_t i = 0; i < n; ++i)
                table[i] = lin->getShort(i);
            mRaw->setTable(table.data(), int(n), false);
            if (!uncorrectedRawValues) {
                mRaw->sixteenBitLookup();
                mRaw->clearTable();
            }
        }
    }

    // White point.
    const uint32_t bits = raw->entry(BITSPERSAMPLE)->getInt();
    mRaw->whitePoint = bits == 0 ? 0xFFFF : int(std::min<uint64_t>((1ull << std::min(bits, 32u)) - 1, INT_MAX));
    if (raw->hasEntry(WHITELEVEL)) {
        const TiffEntry *white = raw->entry(WHITELEVEL);
        if (white->type == TIFF_BYTE)
            mRaw->whitePoint = white->getByte(0);
        else if (white->type == TIFF_SHORT || white->type == TIFF_LONG)
            mRaw->whitePoint = int(std::min<uint32_t>(white->getInt(0), INT_MAX));
    }

    // Black.
    if (!(raw->hasEntry(MASKEDAREAS) && decodeMaskedAreas(raw))) {
        for (int &b : mRaw->blackLevelSeparate)
            b = 0;
        if (raw->hasEntry(BLACKLEVEL))
            decodeBlackLevels(raw);
    }

    if (decodedBySdk) {
        mRaw->blackAreas.clear();
        mRaw->whitePoint = 0xFFFF;
        mRaw->blackLevel = 0;
        for (int &b : mRaw->blackLevelSeparate)
            b = 0;
    }

    if (!mRaw->isCFA) {
        if (mRaw->getCpp() == 3 && mRaw->getDataType() == TYPE_USHORT16) {
            convertLinearToMosaic();
            const iPoint2D off = mRaw->getCropOffset();
            if (off.x & 1)
                mRaw->cfa.shiftLeft(1);
            if (off.y & 1)
                mRaw->cfa.shiftDown(1);
        } else if (mRaw->getCpp() == 1) {
            mRaw->cfa.setCFA(CFA_RED, CFA_GREEN, CFA_GREEN, CFA_BLUE);
        }
    }

    if (mRaw->isCFA && mRaw->cfa.getSize() == iPoint2D(6, 6)) {
        mRaw->cfa.shiftLeft((6 - activeOffset.x % 6) % 6);
        mRaw->cfa.shiftDown((6 - activeOffset.y % 6) % 6);
    }
}

void DngDecoder::convertLinearToMosaic()
{
    mRaw->cfa.setCFA(CFA_RED, CFA_GREEN, CFA_GREEN, CFA_BLUE);
    const iPoint2D full = mRaw->getUncroppedDim();
    const uint32_t w = uint32_t(full.x) & ~1u, h = uint32_t(full.y) & ~1u;
    if (w == 0 || h == 0)
        throwDecoderError("DNG Decoder: No image left after crop");
    const uint32_t oldPitch = mRaw->pitch;
    uint8_t *base = mRaw->getDataUncropped(0, 0);
    // New rows are narrower than old ones and never overtake the pair being
    // read, so one pair is built aside and written back.
    std::vector<uint16_t> pair(size_t(w) * 2);
    for (uint32_t y = 0; y < h; y += 2) {
        const auto *r0 = reinterpret_cast<const uint16_t *>(base + size_t(y) * oldPitch);
        const auto *r1 = reinterpret_cast<const uint16_t *>(base + size_t(y + 1) * oldPitch);
        for (uint32_t x = 0; x < w; x += 2) {
            pair[x] = r0[size_t(x) * 3 + 0];
            pair[x + 1] = r0[size_t(x + 1) * 3 + 1];
            pair[w + x] = r1[size_t(x) * 3 + 1];
            pair[w + x + 1] = r1[size_t(x + 1) * 3 + 2];
        }
        std::memcpy(base + size_t(y) * w * 2, pair.data(), size_t(w) * 4);
    }
    mRaw->repackAsOneComponent(iPoint2D(int(w), int(h)));
}

bool DngDecoder::decodeMaskedAreas(TiffIFD *raw)
{
    const TiffEntry *masked = raw->entry(MASKEDAREAS);
    if ((masked->type != TIFF_SHORT && masked->type != TIFF_LONG) || masked->count < 4)
        return false;
    const iPoint2D off = mRaw->getCropOffset();
    const iPoint2D full = mRaw->getUncroppedDim();
    const int64_t w = mRaw->dim.x, h = mRaw->dim.y;
    for (uint32_t i = 0; i + 3 < masked->count; i += 4) {
        const int64_t top = masked->getInt(i), left = masked->getInt(i + 1), bottom = masked->getInt(i + 2),
                      right = masked->getInt(i + 3);
        // Rectangles that are empty or leave the image would be measured
        // outside the pixels.
        if (bottom <= top || right <= left || bottom > full.y || right > full.x)
            continue;
        if (left <= off.x && right >= off.x + w)
            mRaw->blackAreas.push_back(BlackArea{int(top), int(bottom - top), false});
        else if (top <= off.y && bottom >= off.y + h)
            mRaw->blackAreas.push_back(BlackArea{int(left), int(right - left), true});
    }
    return !mRaw->blackAreas.empty();
}

void DngDecoder::decodeBlackLevels(TiffIFD *raw)
{
    uint32_t a = 1, b = 1;
    if (raw->hasEntry(BLACKLEVELREPEATDIM)) {
        const TiffEntry *dim = raw->entry(BLACKLEVELREPEATDIM);
        if (dim->count != 2)
            return;
        a = dim->getInt(0);
        b = dim->getInt(1);
    }
    if (a == 0 || b == 0)
        return;
    if (!raw->hasEntry(BLACKLEVEL))
        return;
    const TiffEntry *black = raw->entry(BLACKLEVEL);
    if (black->count < uint64_t(a) * b)
        throwDecoderError("DNG: BLACKLEVEL entry is too small");
    if (a < 2 || b < 2) {
        const int v = truncToInt(black->getFloat(0));
        for (int &l : mRaw->blackLevelSeparate)
            l = v;
    } else {
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x)
                mRaw->blackLevelSeparate[y * 2 + x] = truncToInt(black->getFloat(y * a + x));
    }
    auto sums = [](const TiffEntry *e, uint32_t n, float &s0, float &s1) {
        s0 = s1 = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
            (i & 1 ? s1 : s0) += e->getFloat(i);
    };
    if (raw->hasEntry(BLACKLEVELDELTAV)) {
        const TiffEntry *dv = raw->entry(BLACKLEVELDELTAV);
        const uint32_t h = uint32_t(mRaw->dim.y);
        if (dv->count < h)
            throwDecoderError("DNG: BLACKLEVELDELTAV array is too small");
        float s0, s1;
        sums(dv, h, s0, s1);
        mRaw->blackLevelSeparate[0] = truncToInt(float(mRaw->blackLevelSeparate[0]) + float(truncToInt(s0 / float(h) * 2.0f)));
        mRaw->blackLevelSeparate[1] = truncToInt(float(mRaw->blackLevelSeparate[1]) + float(truncToInt(s0 / float(h) * 2.0f)));
        mRaw->blackLevelSeparate[2] = truncToInt(float(mRaw->blackLevelSeparate[2]) + float(truncToInt(s1 / float(h) * 2.0f)));
        mRaw->blackLevelSeparate[3] = truncToInt(float(mRaw->blackLevelSeparate[3]) + float(truncToInt(s1 / float(h) * 2.0f)));
    }
    if (raw->hasEntry(BLACKLEVELDELTAH)) {
        const TiffEntry *dh = raw->entry(BLACKLEVELDELTAH);
        const uint32_t w = uint32_t(mRaw->dim.x);
        if (dh->count < w)
            throwDecoderError("DNG: BLACKLEVELDELTAH array is too small");
        float s0, s1;
        sums(dh, w, s0, s1);
        mRaw->blackLevelSeparate[0] = truncToInt(float(mRaw->blackLevelSeparate[0]) + float(truncToInt(s0 / float(w) * 2.0f)));
        mRaw->blackLevelSeparate[1] = truncToInt(float(mRaw->blackLevelSeparate[1]) + float(truncToInt(s1 / float(w) * 2.0f)));
        mRaw->blackLevelSeparate[2] = truncToInt(float(mRaw->blackLevelSeparate[2]) + float(truncToInt(s0 / float(w) * 2.0f)));
        mRaw->blackLevelSeparate[3] = truncToInt(float(mRaw->blackLevelSeparate[3]) + float(truncToInt(s1 / float(w) * 2.0f)));
    }
}

bool DngDecoder::cameraNames(std::string &make, std::string &model) const
{
    const TiffEntry *makeEntry = mRootIFD->findEntry(MAKE);
    const TiffEntry *modelEntry = mRootIFD->findEntry(MODEL);
    if (makeEntry && modelEntry) {
        make = makeEntry->getString();
        model = modelEntry->getString();
        return true;
    }
    // Cinema cameras name themselves by UniqueCameraModel alone.
    if (const TiffEntry *unique = mRootIFD->findEntry(UNIQUECAMERAMODEL)) {
        make = model = unique->getString();
        return true;
    }
    return false;
}

void DngDecoder::decodeMetaData(const CameraMetaData *meta)
{
    int iso = 0;
    if (const TiffEntry *e = mRootIFD->findEntry(ISOSPEEDRATINGS))
        iso = int(e->getInt());
    if (iso == 0 || iso == 0xFFFF)
        if (const TiffEntry *e = mRootIFD->findEntry(RECOMMENDEDEXPOSUREINDEX)) {
            const float f = e->getFloat();
            iso = f > 0 && f < float(INT_MAX) ? int(f) : 0;
        }
    mRaw->metadata.isoSpeed = iso;

    std::string make, model;
    if (!cameraNames(make, model))
        return;
    trimSpaces(make);
    trimSpaces(model);
    mRaw->metadata.make = make;
    mRaw->metadata.model = model;
    const Camera *cam = nullptr;
    if (meta) {
        cam = meta->getCamera(make, model, "dng");
        if (cam)
            mRaw->metadata.mode = "dng";
        else
            cam = meta->getCamera(make, model, "");
    }
    if (cam) {
        mRaw->metadata.canonical_make = cam->canonical_make;
        mRaw->metadata.canonical_model = cam->canonical_model;
        mRaw->metadata.canonical_alias = cam->canonical_alias;
        mRaw->metadata.canonical_id = cam->canonical_id;
        return;
    }
    mRaw->metadata.canonical_make = make;
    mRaw->metadata.canonical_model = mRaw->metadata.canonical_alias = model;
    const TiffEntry *unique = mRootIFD->findEntry(UNIQUECAMERAMODEL);
    mRaw->metadata.canonical_id = unique ? unique->getString() : make + " " + model;
}

void DngDecoder::checkSupport(const CameraMetaData *meta)
{
    refuseUnlistedCameras = false;
    const std::vector<TiffIFD *> withModel = mRootIFD->ifdsWithTag(MODEL);
    if (mRootIFD->containsTag(MAKE) && !withModel.empty()) {
        const TiffIFD *raw = findRawIFD();
        if (raw->entry(BITSPERSAMPLE)->getInt() == 8 && raw->entry(PHOTOMETRIC)->getShort() == kPhotometricLinearRaw)
            refuseCamera();
        const TiffIFD *named = withModel.front();
        const std::string model = named->entry(MODEL)->getString();
        const TiffEntry *makeEntry = named->hasEntry(MAKE) ? named->entry(MAKE) : mRootIFD->findEntry(MAKE);
        checkCameraSupported(meta, makeEntry->getString(), model, "dng");
    } else if (const TiffEntry *unique = mRootIFD->findEntry(UNIQUECAMERAMODEL)) {
        const std::string name = unique->getString();
        checkCameraSupported(meta, name, name, "dng");
    }
}

} // namespace RawSpeed
