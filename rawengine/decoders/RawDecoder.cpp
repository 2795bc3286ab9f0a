#include "rawengine/decoders/RawDecoder.h"

#include "rawengine/decoders/BitReaders.h"
#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/TiffIFD.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace RawSpeed {

RawDecoder::RawDecoder(const FileMap *file) : mRaw(RawImage::create()), mFile(file) {}

RawDecoder::~RawDecoder() = default;

bool RawDecoder::isCancelled() const
{
    return cancelFlag && std::atomic_ref<bool>(*cancelFlag).load(std::memory_order_relaxed);
}

void RawDecoder::decodeRows(RawDecoderThread *)
{
    throwDecoderError("RawDecoder: This class does not support threaded decoding");
}

namespace {

template <typename F>
auto asDecoderError(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const RawDecoderException &) {
        throw;
    } catch (const TiffParserException &e) {
        throw RawDecoderException(e.what());
    } catch (const IOException &e) {
        throw RawDecoderException(e.what());
    } catch (const CameraMetadataException &e) {
        throw RawDecoderException(e.what());
    }
}

} // namespace

void RawDecoder::verifySupport(const CameraMetaData *meta)
{
    asDecoderError([&] { checkSupport(meta); });
}

RawImage RawDecoder::decodeImage()
{
    return asDecoderError([&] {
        RawImage raw = decodeRaw();
        if (!raw)
            throwDecoderError("RawDecoder: decoder returned no image");
        if (const auto it = hints.find("pixel_aspect_ratio"); it != hints.end()) {
            const char *text = it->second.c_str();
            char *end = nullptr;
            errno = 0;
            const double ratio = std::strtod(text, &end);
            if (end != text && errno == 0 && std::isfinite(ratio) && ratio > 0)
                raw->metadata.pixelAspectRatio = ratio;
        }
        if (interpolateBadPixels)
            raw->fixBadPixels();
        return raw;
    });
}

void RawDecoder::decodeMetadata(const CameraMetaData *meta)
{
    asDecoderError([&] { decodeMetaData(meta); });
}

bool RawDecoder::checkCameraSupported(const CameraMetaData *meta, std::string make, std::string model,
                                      const std::string &mode)
{
    trimSpaces(make);
    trimSpaces(model);
    mRaw->metadata.make = make;
    mRaw->metadata.model = model;
    const Camera *cam = meta ? meta->getCamera(make, model, mode) : nullptr;
    if (!cam) {
        if (mode.empty())
            writeDecoderLog("Unable to find camera in database: '%s' '%s' '%s'", make.c_str(), model.c_str(),
                            mode.c_str());
        if (refuseUnlistedCameras)
            throwDecoderError("Camera '%s' '%s', mode '%s' not supported, and not allowed to guess. Sorry.",
                              make.c_str(), model.c_str(), mode.c_str());
        return false;
    }
    if (!cam->supported)
        throwDecoderError("Camera not supported (explicit). Sorry.");
    if (cam->decoderVersion > decoderVersion)
        throwDecoderError("Camera not supported in this version of the decoder (needs version %d, have %d).",
                          cam->decoderVersion, decoderVersion);
    for (const auto &[name, value] : cam->hints)
        hints[name] = value;
    return true;
}

void RawDecoder::setMetaData(const CameraMetaData *meta, std::string make, std::string model,
                             const std::string &mode, int iso)
{
    mRaw->metadata.isoSpeed = iso;
    trimSpaces(make);
    trimSpaces(model);
    const Camera *cam = meta ? meta->getCamera(make, model, mode) : nullptr;
    if (!cam) {
        writeDecoderLog("Unable to find camera in database: '%s' '%s' '%s' (ISO %d); decoding with defaults",
                        make.c_str(), model.c_str(), mode.c_str(), iso);
        return;
    }
    mRaw->metadata.make = make;
    mRaw->metadata.model = model;
    mRaw->metadata.mode = mode;
    mRaw->metadata.canonical_make = cam->canonical_make;
    mRaw->metadata.canonical_model = cam->canonical_model;
    mRaw->metadata.canonical_alias = cam->canonical_alias;
    mRaw->metadata.canonical_id = cam->canonical_id;

    if (cam->cfa.getSize().area() > 0)
        mRaw->cfa = cam->cfa;
    if (applyCrop) {
        iPoint2D size = cam->cropSize;
        if (size.x <= 0)
            size.x = mRaw->dim.x - cam->cropPos.x + size.x;
        if (size.y <= 0)
            size.y = mRaw->dim.y - cam->cropPos.y + size.y;
        const iPoint2D before = mRaw->getCropOffset();
        mRaw->subFrame(cam->cropPos, size);
        if (!(mRaw->getCropOffset() == before)) {
            // The filter pattern follows the first visible site.
            if (cam->cropPos.x & 1)
                mRaw->cfa.shiftLeft(1);
            if (cam->cropPos.y & 1)
                mRaw->cfa.shiftDown(1);
        }
    }
    if (cam->black >= 0)
        mRaw->blackLevel = cam->black;
    if (cam->white >= 0)
        mRaw->whitePoint = cam->white;
    mRaw->blackAreas = cam->blackAreas;
    for (const auto &[name, value] : cam->hints)
        hints[name] = value;
}

void RawDecoder::decodeUncompressed(TiffIFD *rawIFD, BitOrder order)
{
    const TiffEntry *offsets = rawIFD->entry(STRIPOFFSETS);
    const TiffEntry *counts = rawIFD->entry(STRIPBYTECOUNTS);
    const uint32_t width = rawIFD->entry(IMAGEWIDTH)->getInt();
    const uint32_t height = rawIFD->entry(IMAGELENGTH)->getInt();
    const uint32_t bits = rawIFD->entry(BITSPERSAMPLE)->getInt();
    if (offsets->count != counts->count)
        throwDecoderError("RAW Decoder: Byte count number does not match strip size: count:%u, strips:%u",
                          counts->count, offsets->count);
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        throwDecoderError("RAW Decoder: Unexpected image dimensions found: (%u; %u)", width, height);
    if (bits == 0 || bits > 16)
        throwDecoderError("RAW Decoder: Unsupported bits per sample: %u", bits);
    uint32_t rowsPerStrip = rawIFD->hasEntry(ROWSPERSTRIP) ? rawIFD->entry(ROWSPERSTRIP)->getInt() : height;
    if (rowsPerStrip == 0)
        throwDecoderError("RAW Decoder: Invalid rows per strip: 0");
    rowsPerStrip = std::min(rowsPerStrip, height);

    struct Slice {
        uint32_t offset, count, y, h;
    };
    std::vector<Slice> slices;
    uint32_t y = 0;
    for (uint32_t s = 0; s < offsets->count && y < height; ++s) {
        const Slice slice{offsets->getInt(s), counts->getInt(s), y, std::min(rowsPerStrip, height - y)};
        y += slice.h;
        if (slice.count > 0 && mFile->isValid(slice.offset, slice.count))
            slices.push_back(slice);
    }
    if (slices.empty())
        throwDecoderError("RAW Decoder: No valid slices found. File probably truncated.");

    mRaw->dim = iPoint2D(int(width), int(y));
    mRaw->createData();
    mRaw->whitePoint = int((1u << bits) - 1);
    for (size_t i = 0; i < slices.size(); ++i) {
        const Slice &slice = slices[i];
        ByteStream in(mFile, slice.offset, slice.count);
        // The strip's size tells how the samples are stored (12-bit data is
        // often kept in 16 bits); fall back to the tag when it tells nothing.
        uint32_t stored = uint32_t(uint64_t(slice.count) * 8 / (uint64_t(slice.h) * width * mRaw->getCpp()));
        if (stored == 0 || stored > 16)
            stored = bits;
        const uint32_t pitch = uint32_t((uint64_t(width) * mRaw->getCpp() * stored + 7) / 8);
        try {
            readUncompressedRaw(in, iPoint2D(int(width), int(slice.h)), iPoint2D(0, int(slice.y)), int(pitch),
                                int(stored), order);
        } catch (const RawDecoderException &e) {
            if (i == 0)
                throw;
            mRaw->setError(e.what());
        } catch (const IOException &e) {
            if (i == 0)
                throwDecoderError("RAW decoder: IO error occurred in first slice, unable to decode more. Error is: %s",
                                  e.what());
            mRaw->setError(e.what());
        }
    }
}

namespace {

template <typename Pump>
void readRows(Pump &bits, RawImageData &img, iPoint2D offset, uint32_t rows, uint32_t samples, uint32_t bps,
              uint32_t skip, const RawDecoder &dec)
{
    for (uint32_t r = 0; r < rows; ++r) {
        if (dec.isCancelled())
            return;
        auto *dest = reinterpret_cast<uint16_t *>(img.getData(uint32_t(offset.x), uint32_t(offset.y) + r));
        for (uint32_t x = 0; x < samples; ++x)
            dest[x] = uint16_t(bits.getBits(bps));
        bits.skipBits(skip);
    }
}

} // namespace

void RawDecoder::readUncompressedRaw(ByteStream &input, iPoint2D size, iPoint2D offset, int inputPitch,
                                     int bitPerPixel, BitOrder order)
{
    if (size.x < 1 || size.y < 1 || offset.x < 0 || offset.y < 0 || inputPitch < 1 || bitPerPixel < 1 ||
        bitPerPixel > 32)
        throwDecoderError("readUncompressedRaw: Invalid arguments");
    const bool isFloat = mRaw->getDataType() == TYPE_FLOAT32;
    if (!isFloat && bitPerPixel > 16)
        throwDecoderError("readUncompressedRaw: Unsupported bit depth");
    if (isFloat && (bitPerPixel != 32 || order != BitOrder_Plain))
        throwDecoderError("readUncompressedRaw: Unsupported floating point input (%d bits)", bitPerPixel);
    if (int64_t(offset.x) + size.x > mRaw->dim.x)
        throwDecoderError("readUncompressedRaw: Invalid x offset");
    if (offset.y >= mRaw->dim.y)
        throwDecoderError("readUncompressedRaw: Invalid y offset");
    const uint32_t samples = uint32_t(size.x) * mRaw->getCpp();
    const uint64_t rowBits = uint64_t(samples) * uint32_t(bitPerPixel);
    if (rowBits > uint64_t(inputPitch) * 8)
        throwDecoderError("readUncompressedRaw: input pitch %d too small for %u samples", inputPitch, samples);

    uint32_t rows = uint32_t(size.y);
    if (input.getRemainSize() < uint64_t(inputPitch) * rows) {
        if (input.getRemainSize() < uint32_t(inputPitch))
            throwIOError("readUncompressedRaw: Not enough data to decode a single line. Image file truncated.");
        rows = input.getRemainSize() / uint32_t(inputPitch);
        mRaw->setError("Image truncated (file is too short)");
    }
    rows = std::min<uint32_t>(rows, uint32_t(mRaw->dim.y - offset.y));
    const uint8_t *in = input.getData();
    const uint32_t avail = input.getRemainSize();
    const uint32_t skip = uint32_t(uint64_t(inputPitch) * 8 - rowBits);

    if (isFloat) {
        for (uint32_t r = 0; r < rows && !isCancelled(); ++r)
            std::memcpy(mRaw->getData(uint32_t(offset.x), uint32_t(offset.y) + r), in + size_t(r) * inputPitch,
                        size_t(samples) * 4);
        return;
    }
    switch (order) {
    case BitOrder_Plain:
        if (bitPerPixel == 16) {
            for (uint32_t r = 0; r < rows && !isCancelled(); ++r) {
                const uint8_t *src = in + size_t(r) * inputPitch;
                auto *dest = reinterpret_cast<uint16_t *>(mRaw->getData(uint32_t(offset.x), uint32_t(offset.y) + r));
                for (uint32_t x = 0; x < samples; ++x)
                    dest[x] = get2LE(src + 2 * x);
            }
        } else {
            BitPumpPlain bits(in, avail);
            readRows(bits, *mRaw, offset, rows, samples, uint32_t(bitPerPixel), skip, *this);
        }
        break;
    case BitOrder_Jpeg: {
        MsbBitReader bits(in, avail);
        readRows(bits, *mRaw, offset, rows, samples, uint32_t(bitPerPixel), skip, *this);
        break;
    }
    case BitOrder_Jpeg16: {
        BitPumpMSB16 bits(in, avail);
        readRows(bits, *mRaw, offset, rows, samples, uint32_t(bitPerPixel), skip, *this);
        break;
    }
    case BitOrder_Jpeg32: {
        BitPumpMSB32 bits(in, avail);
        readRows(bits, *mRaw, offset, rows, samples, uint32_t(bitPerPixel), skip, *this);
        break;
    }
    default:
        throwDecoderError("readUncompressedRaw: Unknown bit order %d", int(order));
    }
}

void RawDecoder::Decode16BitRawUnpacked(ByteStream &input, uint32_t w, uint32_t h)
{
    if (w == 0 || h == 0 || w > uint32_t(mRaw->dim.x) || h > uint32_t(mRaw->dim.y))
        throwDecoderError("Decode16BitRawUnpacked: %ux%u does not fit the image", w, h);
    const uint64_t perLine = uint64_t(w) * 2;
    if (input.getRemainSize() < perLine * h) {
        if (input.getRemainSize() < perLine)
            throwIOError("Decode16BitRawUnpacked: Not enough data to decode a single line. Image file truncated.");
        h = uint32_t(input.getRemainSize() / perLine);
        mRaw->setError("Image truncated (file is too short)");
    }
    const uint8_t *in = input.getData();
    for (uint32_t y = 0; y < h && !isCancelled(); ++y) {
        auto *dest = reinterpret_cast<uint16_t *>(mRaw->getData(0, y));
        for (uint32_t x = 0; x < w; ++x, in += 2)
            dest[x] = get2LE(in);
    }
}

void RawDecoder::Decode12BitRawWithControl(ByteStream &input, uint32_t w, uint32_t h)
{
    if (w == 0 || h == 0 || w > uint32_t(mRaw->dim.x) || h > uint32_t(mRaw->dim.y))
        throwDecoderError("Decode12BitRawWithControl: %ux%u does not fit the image", w, h);
    // Three bytes per pair of samples and a control byte per ten samples.
    const uint64_t perLine = uint64_t(w) * 12 / 8 + (w + 2) / 10;
    if (input.getRemainSize() < perLine * h) {
        if (input.getRemainSize() < perLine)
            throwIOError("Decode12BitRawWithControl: Not enough data to decode a single line. Image file truncated.");
        h = uint32_t(input.getRemainSize() / perLine);
        mRaw->setError("Image truncated (file is too short)");
    }
    const uint8_t *in = input.getData();
    const uint8_t *end = in + input.getRemainSize();
    for (uint32_t y = 0; y < h && !isCancelled(); ++y) {
        auto *dest = reinterpret_cast<uint16_t *>(mRaw->getData(0, y));
        for (uint32_t x = 0; x < w; x += 2) {
            if (end - in < 3)
                return;
            const uint32_t g1 = in[0];
            const uint32_t g2 = in[1];
            const uint32_t g3 = in[2];
            in += 3;
            dest[x] = uint16_t(g1 | ((g2 & 0xf) << 8));
            if (x + 1 < w)
                dest[x + 1] = uint16_t((g2 >> 4) | (g3 << 4));
            if (x % 10 == 8 && in < end)
                ++in;
        }
    }
}

void RawDecoder::runThreaded(std::vector<RawDecoderThread> &work, uint32_t threads)
{
    auto runOne = [this](RawDecoderThread &t) {
        try {
            decodeRows(&t);
        } catch (const std::exception &e) {
            t.error = e.what();
            if (t.error.empty())
                t.error = "RawDecoder: unknown error";
        }
    };
    auto runShare = [&work, threads, &runOne](uint32_t first) {
        for (size_t i = first; i < work.size(); i += threads)
            runOne(work[i]);
    };
    std::vector<std::thread> pool;
    uint32_t started = 1;
    for (; started < threads; ++started) {
        try {
            pool.emplace_back(runShare, started);
        } catch (const std::system_error &) {
            break;
        }
    }
    runShare(0);
    for (std::thread &t : pool)
        t.join();
    // Shares whose thread could not start run here.
    for (uint32_t k = started; k < threads; ++k)
        runShare(k);

    uint32_t failed = 0;
    for (const RawDecoderThread &t : work) {
        if (!t.error.empty()) {
            mRaw->setError(t.error);
            ++failed;
        }
    }
    if (failed == work.size())
        throwDecoderError("RawDecoder::startThreads: All threads reported errors. Cannot load image.");
}

void RawDecoder::startThreads()
{
    const uint32_t height = uint32_t(std::max(mRaw->dim.y, 0));
    if (height == 0)
        throwDecoderError("RawDecoder::startThreads: image has no rows");
    const uint32_t threads = std::clamp<uint32_t>(uint32_t(std::max(rawDecoderThreadCount.load(), 1)), 1, height);
    const uint32_t perThread = (height + threads - 1) / threads;
    std::vector<RawDecoderThread> work(threads);
    for (uint32_t i = 0; i < threads; ++i) {
        work[i].parent = this;
        work[i].taskNo = i;
        work[i].start_y = std::min(i * perThread, height);
        work[i].end_y = std::min(work[i].start_y + perThread, height);
    }
    runThreaded(work, threads);
}

void RawDecoder::startTasks(uint32_t tasks)
{
    if (tasks == 0)
        return;
    const uint32_t threads = std::clamp<uint32_t>(uint32_t(std::max(rawDecoderThreadCount.load(), 1)), 1, tasks);
    std::vector<RawDecoderThread> work(tasks);
    for (uint32_t i = 0; i < tasks; ++i) {
        work[i].parent = this;
        work[i].taskNo = i;
        work[i].end_y = uint32_t(std::max(mRaw->dim.y, 0));
    }
    runThreaded(work, threads);
}

} // namespace RawSpeed
