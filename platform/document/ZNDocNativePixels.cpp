// Pixel entries of the native document: the header, deflated bands (plain,
// predicted or predicted and regrouped by byte) and JPEG 2000 codestreams,
// both ways, with the checks that keep a crafted entry from making the
// reader allocate more than its bytes can fill.

#include "platform/document/ZNDocNativePrivate.h"

#include "platform/core/ZNParallel.h"
#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNImageFormatWrite.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

#include <libdeflate.h>
#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

// Samples are kept little-endian, as this machine holds them: the codecs
// below copy them without swapping.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixel entries assume a little-endian machine");

namespace ZNDocNative {

namespace {

constexpr char kMagic[4] = {'Z', 'N', 'P', 'X'};
constexpr int kHeaderVersion = 1;
constexpr int kHeaderBytes = 36;
// Bands of about this many bytes: enough of them to keep every thread busy,
// large enough that deflate loses nothing by starting afresh in each.
constexpr int64_t kBandBytes = int64_t(4) << 20;
constexpr int kDeflateLevel = 6;

bool deflateCodec(int codec)
{
    return codec == kZNDocNativeCodecDeflate || codec == kZNDocNativeCodecDeflatePredicted
           || codec == kZNDocNativeCodecDeflateShuffled;
}

struct Header {
    int version = kHeaderVersion;
    int codec = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int planes = 0;
    int depth = 0;
    uint64_t size = 0;
    uint32_t bandRows = 0;
    uint32_t bandCount = 0;
};

void putHeader(uint8_t *out, const Header &h)
{
    std::memcpy(out, kMagic, 4);
    qToLittleEndian<uint16_t>(uint16_t(h.version), out + 4);
    qToLittleEndian<uint16_t>(uint16_t(h.codec), out + 6);
    qToLittleEndian<uint32_t>(h.width, out + 8);
    qToLittleEndian<uint32_t>(h.height, out + 12);
    qToLittleEndian<uint16_t>(uint16_t(h.planes), out + 16);
    qToLittleEndian<uint16_t>(uint16_t(h.depth), out + 18);
    qToLittleEndian<uint64_t>(h.size, out + 20);
    qToLittleEndian<uint32_t>(h.bandRows, out + 28);
    qToLittleEndian<uint32_t>(h.bandCount, out + 32);
}

bool getHeader(const uint8_t *in, size_t size, Header *h)
{
    if (size < size_t(kHeaderBytes) || std::memcmp(in, kMagic, 4) != 0)
        return false;
    h->version = qFromLittleEndian<uint16_t>(in + 4);
    h->codec = qFromLittleEndian<uint16_t>(in + 6);
    h->width = qFromLittleEndian<uint32_t>(in + 8);
    h->height = qFromLittleEndian<uint32_t>(in + 12);
    h->planes = qFromLittleEndian<uint16_t>(in + 16);
    h->depth = qFromLittleEndian<uint16_t>(in + 18);
    h->size = qFromLittleEndian<uint64_t>(in + 20);
    h->bandRows = qFromLittleEndian<uint32_t>(in + 28);
    h->bandCount = qFromLittleEndian<uint32_t>(in + 32);
    return h->version == kHeaderVersion;
}

// --- Prediction ------------------------------------------------------------------

// Each sample minus its left neighbour in the same plane, row by row, in
// place (from the right, so that every difference uses an original value).
template <typename T>
void differenceRows(uint8_t *data, int64_t rows, int64_t width, int planes)
{
    auto *samples = reinterpret_cast<T *>(data);
    const int64_t rowSamples = width * planes;
    for (int64_t r = 0; r < rows; ++r) {
        T *row = samples + r * rowSamples;
        for (int64_t i = rowSamples - 1; i >= planes; --i)
            row[i] = T(row[i] - row[i - planes]);
    }
}

template <typename T>
void accumulateRows(uint8_t *data, int64_t rows, int64_t width, int planes)
{
    auto *samples = reinterpret_cast<T *>(data);
    const int64_t rowSamples = width * planes;
    for (int64_t r = 0; r < rows; ++r) {
        T *row = samples + r * rowSamples;
        for (int64_t i = planes; i < rowSamples; ++i)
            row[i] = T(row[i] + row[i - planes]);
    }
}

void difference(uint8_t *data, int64_t rows, int64_t width, int planes, int sampleBytes)
{
    if (sampleBytes == 1)
        differenceRows<uint8_t>(data, rows, width, planes);
    else if (sampleBytes == 2)
        differenceRows<uint16_t>(data, rows, width, planes);
    else
        differenceRows<uint32_t>(data, rows, width, planes);
}

void accumulate(uint8_t *data, int64_t rows, int64_t width, int planes, int sampleBytes)
{
    if (sampleBytes == 1)
        accumulateRows<uint8_t>(data, rows, width, planes);
    else if (sampleBytes == 2)
        accumulateRows<uint16_t>(data, rows, width, planes);
    else
        accumulateRows<uint32_t>(data, rows, width, planes);
}

// Byte k of every sample, for k = 0 .. sampleBytes - 1 in turn.
void shuffle(const uint8_t *in, uint8_t *out, int64_t bytes, int sampleBytes)
{
    const int64_t samples = bytes / sampleBytes;
    for (int k = 0; k < sampleBytes; ++k) {
        uint8_t *group = out + k * samples;
        for (int64_t i = 0; i < samples; ++i)
            group[i] = in[i * sampleBytes + k];
    }
}

void unshuffle(const uint8_t *in, uint8_t *out, int64_t bytes, int sampleBytes)
{
    const int64_t samples = bytes / sampleBytes;
    for (int k = 0; k < sampleBytes; ++k) {
        const uint8_t *group = in + k * samples;
        for (int64_t i = 0; i < samples; ++i)
            out[i * sampleBytes + k] = group[i];
    }
}

// --- Deflate -------------------------------------------------------------------------

struct CompressorFree {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};
struct DecompressorFree {
    void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};

// One band of one deflate job.
struct Band {
    size_t job = 0;
    int64_t firstRow = 0;
    int64_t rows = 0;
    std::vector<uint8_t> out;
};

// The image's packed samples, locked while a job reads them.
struct Locked {
    ZNImageRef image = nullptr;
    const uint8_t *data = nullptr;
    explicit Locked(ZNImageRef i) : image(i), data(static_cast<const uint8_t *>(ZNImageLockBuffer(i))) {}
    ~Locked()
    {
        if (data)
            ZNImageUnlockBuffer(image);
    }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

int compressBand(const PixelJob &job, const uint8_t *pixels, Band &band)
{
    ZNImageRef image = job.image;
    const int64_t width = ZNImageGetWidth(image);
    const int planes = ZNImageGetNumPlanes(image);
    const int sampleBytes = ZNImageGetPlaneBytes(image);
    const int64_t rowBytes = width * planes * sampleBytes;
    const int64_t bytes = rowBytes * band.rows;
    const uint8_t *source = pixels + band.firstRow * rowBytes;
    std::vector<uint8_t> work;
    if (job.codec != kZNDocNativeCodecDeflate) {
        work.assign(source, source + bytes);
        difference(work.data(), band.rows, width, planes, sampleBytes);
        if (job.codec == kZNDocNativeCodecDeflateShuffled && sampleBytes > 1) {
            std::vector<uint8_t> grouped(static_cast<size_t>(bytes));
            shuffle(work.data(), grouped.data(), bytes, sampleBytes);
            work.swap(grouped);
        }
        source = work.data();
    }
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor)
        return kCodecFailed;
    band.out.resize(libdeflate_deflate_compress_bound(compressor.get(), size_t(bytes)));
    const size_t written = libdeflate_deflate_compress(compressor.get(), source, size_t(bytes), band.out.data(),
                                                       band.out.size());
    if (written == 0)
        return kCodecFailed;
    band.out.resize(written);
    return kOK;
}

// --- JPEG 2000 -------------------------------------------------------------------------

void opjQuiet(const char *, void *) {}

// An openjpeg stream over memory: a growing buffer to write, a fixed one to
// read.
struct OpjBuffer {
    std::vector<uint8_t> *out = nullptr;
    const uint8_t *in = nullptr;
    size_t size = 0;
    size_t position = 0;
};

OPJ_SIZE_T opjRead(void *buffer, OPJ_SIZE_T bytes, void *user)
{
    auto *b = static_cast<OpjBuffer *>(user);
    if (b->position >= b->size)
        return OPJ_SIZE_T(-1);
    const size_t n = std::min<size_t>(bytes, b->size - b->position);
    std::memcpy(buffer, b->in + b->position, n);
    b->position += n;
    return n;
}

OPJ_SIZE_T opjWrite(void *buffer, OPJ_SIZE_T bytes, void *user)
{
    auto *b = static_cast<OpjBuffer *>(user);
    if (b->out->size() < b->position + bytes)
        b->out->resize(b->position + bytes);
    std::memcpy(b->out->data() + b->position, buffer, bytes);
    b->position += bytes;
    return bytes;
}

OPJ_OFF_T opjSkip(OPJ_OFF_T bytes, void *user)
{
    auto *b = static_cast<OpjBuffer *>(user);
    const size_t limit = b->out ? SIZE_MAX / 2 : b->size;
    if (bytes < 0 && size_t(-bytes) > b->position)
        return -1;
    const size_t target = b->position + size_t(bytes);
    if (bytes > 0 && target > limit)
        return -1;
    b->position = target;
    return bytes;
}

OPJ_BOOL opjSeek(OPJ_OFF_T offset, void *user)
{
    auto *b = static_cast<OpjBuffer *>(user);
    if (offset < 0 || (!b->out && size_t(offset) > b->size))
        return OPJ_FALSE;
    b->position = size_t(offset);
    return OPJ_TRUE;
}

opj_stream_t *opjStream(OpjBuffer *buffer, bool input)
{
    opj_stream_t *stream = opj_stream_create(1 << 20, input ? OPJ_TRUE : OPJ_FALSE);
    if (!stream)
        return nullptr;
    opj_stream_set_user_data(stream, buffer, nullptr);
    if (input) {
        opj_stream_set_read_function(stream, opjRead);
        opj_stream_set_user_data_length(stream, buffer->size);
    } else {
        opj_stream_set_write_function(stream, opjWrite);
    }
    opj_stream_set_skip_function(stream, opjSkip);
    opj_stream_set_seek_function(stream, opjSeek);
    return stream;
}

struct OpjCodecFree {
    void operator()(opj_codec_t *c) const { opj_destroy_codec(c); }
};
struct OpjImageFree {
    void operator()(opj_image_t *i) const { opj_image_destroy(i); }
};
struct OpjStreamFree {
    void operator()(opj_stream_t *s) const { opj_stream_destroy(s); }
};

// The compression ratio a quality asks for: 90 keeps about a fifth of the
// bytes, lower qualities fewer.
float ratioOfQuality(int quality)
{
    return 1.0f + float(100 - std::clamp(quality, 1, 100)) * 0.4f;
}

int encodeJ2K(const PixelJob &job, int threads, std::vector<uint8_t> &out)
{
    ZNImageRef image = job.image;
    const uint32_t width = uint32_t(ZNImageGetWidth(image));
    const uint32_t height = uint32_t(ZNImageGetHeight(image));
    const int planes = ZNImageGetNumPlanes(image);
    const int depth = ZNImageGetDepth(image);
    std::vector<opj_image_cmptparm_t> params(static_cast<size_t>(planes));
    for (opj_image_cmptparm_t &p : params) {
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = width;
        p.h = height;
        p.prec = OPJ_UINT32(depth);
        p.sgnd = 0;
    }
    const OPJ_COLOR_SPACE space = planes >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
    std::unique_ptr<opj_image_t, OpjImageFree> opjImage(opj_image_create(OPJ_UINT32(planes), params.data(), space));
    if (!opjImage)
        return kCodecFailed;
    opjImage->x0 = opjImage->y0 = 0;
    opjImage->x1 = width;
    opjImage->y1 = height;
    {
        Locked locked(image);
        if (!locked.data)
            return kCodecFailed;
        const size_t count = size_t(width) * height;
        for (int c = 0; c < planes; ++c) {
            OPJ_INT32 *target = opjImage->comps[c].data;
            if (depth == 8) {
                const uint8_t *s = locked.data + c;
                for (size_t i = 0; i < count; ++i, s += planes)
                    target[i] = *s;
            } else {
                const uint16_t *s = reinterpret_cast<const uint16_t *>(locked.data) + c;
                for (size_t i = 0; i < count; ++i, s += planes)
                    target[i] = *s;
            }
        }
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    if (job.quality >= 100) {
        parameters.irreversible = 0;
        parameters.tcp_rates[0] = 0;  // lossless
    } else {
        parameters.irreversible = 1;
        parameters.tcp_rates[0] = ratioOfQuality(job.quality);
    }
    parameters.tcp_mct = planes >= 3 ? 1 : 0;
    // Every resolution level needs at least a pixel.
    const uint32_t shortSide = std::min(width, height);
    while (parameters.numresolution > 1 && (shortSide >> (parameters.numresolution - 1)) == 0)
        --parameters.numresolution;
    std::unique_ptr<opj_codec_t, OpjCodecFree> codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!codec)
        return kCodecFailed;
    opj_set_info_handler(codec.get(), opjQuiet, nullptr);
    opj_set_warning_handler(codec.get(), opjQuiet, nullptr);
    opj_set_error_handler(codec.get(), opjQuiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &parameters, opjImage.get()))
        return kCodecFailed;
    if (threads > 1)
        opj_codec_set_threads(codec.get(), threads);
    OpjBuffer buffer;
    buffer.out = &out;
    std::unique_ptr<opj_stream_t, OpjStreamFree> stream(opjStream(&buffer, false));
    if (!stream)
        return kCodecFailed;
    if (!opj_start_compress(codec.get(), opjImage.get(), stream.get()) || !opj_encode(codec.get(), stream.get())
        || !opj_end_compress(codec.get(), stream.get()))
        return kCodecFailed;
    out.resize(buffer.position);
    return kOK;
}

int decodeJ2K(const uint8_t *data, size_t size, const PixelRecord &record, int threads, uint8_t *target)
{
    OpjBuffer buffer;
    buffer.in = data;
    buffer.size = size;
    std::unique_ptr<opj_stream_t, OpjStreamFree> stream(opjStream(&buffer, true));
    std::unique_ptr<opj_codec_t, OpjCodecFree> codec(opj_create_decompress(OPJ_CODEC_J2K));
    if (!stream || !codec)
        return kCodecFailed;
    opj_set_info_handler(codec.get(), opjQuiet, nullptr);
    opj_set_warning_handler(codec.get(), opjQuiet, nullptr);
    opj_set_error_handler(codec.get(), opjQuiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return kCodecFailed;
    if (threads > 1)
        opj_codec_set_threads(codec.get(), threads);
    opj_image_t *raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        return kCorrupt;
    std::unique_ptr<opj_image_t, OpjImageFree> image(raw);
    // The codestream must describe exactly the image of the record before
    // anything is decoded.
    const uint32_t width = uint32_t(record.bounds.width), height = uint32_t(record.bounds.height);
    if (image->x0 != 0 || image->y0 != 0 || image->x1 != width || image->y1 != height
        || int(image->numcomps) != record.planes)
        return kCorrupt;
    for (int c = 0; c < record.planes; ++c) {
        const opj_image_comp_t &comp = image->comps[c];
        if (comp.dx != 1 || comp.dy != 1 || int(comp.prec) != record.depth || comp.sgnd)
            return kCorrupt;
    }
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return kCorrupt;
    const size_t count = size_t(width) * height;
    const int32_t maxValue = record.depth == 8 ? 255 : 65535;
    for (int c = 0; c < record.planes; ++c) {
        const opj_image_comp_t &comp = image->comps[c];
        if (!comp.data || comp.w != width || comp.h != height)
            return kCorrupt;
        const OPJ_INT32 *s = comp.data;
        if (record.depth == 8) {
            uint8_t *t = target + c;
            for (size_t i = 0; i < count; ++i, t += record.planes)
                *t = uint8_t(std::clamp<int32_t>(s[i], 0, maxValue));
        } else {
            uint16_t *t = reinterpret_cast<uint16_t *>(target) + c;
            for (size_t i = 0; i < count; ++i, t += record.planes)
                *t = uint16_t(std::clamp<int32_t>(s[i], 0, maxValue));
        }
    }
    return kOK;
}

void freePixels(void *, void *refCon)
{
    delete static_cast<ZNDocPixelBuffer *>(refCon);
}

bool knownModel(int model)
{
    return model >= kZNImageModelGray && model <= kZNImageModelLab;
}

int threadCount(int threads)
{
    if (threads > 0)
        return threads;
    return std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace

ZNImageRef fittedCopy(ZNImageRef image, int32_t width, int32_t height)
{
    if (!image)
        return nullptr;
    if (width <= 0 || height <= 0 || (ZNImageGetWidth(image) <= width && ZNImageGetHeight(image) <= height))
        return ZNImageRetain(image);
    return ZNImageFormatCreateThumbnailFromImage(image, width, height);
}

PixelRecord recordOf(ZNImageRef image, const QString &entry)
{
    PixelRecord record;
    record.entry = entry;
    record.bounds = ZNImageGetBounds(image);
    record.planes = ZNImageGetNumPlanes(image);
    record.depth = ZNImageGetDepth(image);
    record.colorModel = ZNImageGetColorSpaceType(image);
    record.transparency = ZNImageGetTransparency(image);
    return record;
}

QJsonObject pixelRecordToJson(const PixelRecord &record)
{
    QJsonObject json;
    json.insert(QStringLiteral("entry"), record.entry);
    json.insert(QStringLiteral("bounds"), rectToJson(record.bounds));
    json.insert(QStringLiteral("planes"), record.planes);
    json.insert(QStringLiteral("depth"), record.depth);
    json.insert(QStringLiteral("colorModel"), record.colorModel);
    json.insert(QStringLiteral("transparency"), record.transparency);
    return json;
}

bool pixelRecordFromJson(const QJsonValue &value, PixelRecord *out)
{
    if (!value.isObject())
        return false;
    const QJsonObject json = value.toObject();
    PixelRecord record;
    record.entry = json.value(QStringLiteral("entry")).toString();
    record.planes = json.value(QStringLiteral("planes")).toInt(0);
    record.depth = json.value(QStringLiteral("depth")).toInt(0);
    record.colorModel = json.value(QStringLiteral("colorModel")).toInt(0);
    record.transparency = json.value(QStringLiteral("transparency")).toBool(false);
    if (!validEntryName(record.entry) || !rectFromJson(json.value(QStringLiteral("bounds")), &record.bounds))
        return false;
    if (record.bounds.width <= 0 || record.bounds.height <= 0
        || int64_t(record.bounds.width) * record.bounds.height > kMaxPixels)
        return false;
    if (record.planes < 1 || record.planes > 5 || !(record.depth == 8 || record.depth == 16 || record.depth == 32)
        || !knownModel(record.colorModel) || (record.transparency && record.planes < 2))
        return false;
    *out = record;
    return true;
}

int encodePixelJobs(std::vector<PixelJob> &jobs, int threads, const std::function<bool()> &cancelled)
{
    // J2K cannot hold 32-bit floats; those stay exact.
    for (PixelJob &job : jobs) {
        if (job.codec == kZNDocNativeCodecJPEG2000 && ZNImageGetDepth(job.image) == 32)
            job.codec = kZNDocNativeCodecDeflate;
        if (job.codec != kZNDocNativeCodecJPEG2000 && !deflateCodec(job.codec))
            job.codec = kZNDocNativeCodecDeflate;
    }
    std::vector<std::unique_ptr<Locked>> locks(jobs.size());
    std::vector<Band> bands;
    std::vector<size_t> j2kJobs;
    for (size_t j = 0; j < jobs.size(); ++j) {
        ZNImageRef image = jobs[j].image;
        if (jobs[j].codec == kZNDocNativeCodecJPEG2000) {
            j2kJobs.push_back(j);
            continue;
        }
        locks[j] = std::make_unique<Locked>(image);
        if (!locks[j]->data)
            return kCodecFailed;
        const int64_t rowBytes = ZNImageGetRowBytes(image);
        const int64_t height = ZNImageGetHeight(image);
        const int64_t bandRows = std::clamp<int64_t>(kBandBytes / std::max<int64_t>(1, rowBytes), 1, height);
        for (int64_t row = 0; row < height; row += bandRows) {
            Band band;
            band.job = j;
            band.firstRow = row;
            band.rows = std::min(bandRows, height - row);
            bands.push_back(std::move(band));
        }
    }
    // The J2K codestreams go first: each is a long piece of work, which
    // the bands then even out.
    const int total = int(j2kJobs.size() + bands.size());
    std::vector<std::vector<uint8_t>> codestreams(j2kJobs.size());
    std::vector<int> results(size_t(total), kOK);
    std::atomic<bool> stop{false};
    const int workers = threadCount(threads);
    ZNParallelFor(total, workers, [&](int i) {
        if (stop || (cancelled && cancelled())) {
            stop = true;
            results[size_t(i)] = kCancelled;
            return;
        }
        int code;
        if (size_t(i) < j2kJobs.size()) {
            const int inner = j2kJobs.size() >= size_t(workers) ? 1 : workers;
            code = encodeJ2K(jobs[j2kJobs[size_t(i)]], inner, codestreams[size_t(i)]);
        } else {
            Band &band = bands[size_t(i) - j2kJobs.size()];
            code = compressBand(jobs[band.job], locks[band.job]->data, band);
        }
        results[size_t(i)] = code;
        if (code != kOK)
            stop = true;
    });
    locks.clear();
    for (int code : results) {
        if (code == kCancelled)
            return kCancelled;
    }
    for (int code : results) {
        if (code != kOK)
            return code;
    }

    // A codestream too small for the samples it stands for would be
    // refused by readers (see kMaxJ2KRatio): such an image is written
    // exactly instead.
    std::vector<size_t> redo;
    for (size_t k = 0; k < j2kJobs.size(); ++k) {
        PixelJob &job = jobs[j2kJobs[k]];
        const PixelRecord record = recordOf(job.image, QString());
        const std::vector<uint8_t> &cs = codestreams[k];
        if (record.bytes() > std::max<int64_t>(kJ2KMinBudget, int64_t(cs.size()) * kMaxJ2KRatio)) {
            job.codec = kZNDocNativeCodecDeflate;
            redo.push_back(j2kJobs[k]);
            continue;
        }
        Header h;
        h.codec = kZNDocNativeCodecJPEG2000;
        h.width = uint32_t(record.bounds.width);
        h.height = uint32_t(record.bounds.height);
        h.planes = record.planes;
        h.depth = record.depth;
        h.size = uint64_t(record.bytes());
        job.entry.resize(qsizetype(kHeaderBytes + cs.size()));
        putHeader(reinterpret_cast<uint8_t *>(job.entry.data()), h);
        std::memcpy(job.entry.data() + kHeaderBytes, cs.data(), cs.size());
    }

    // Each deflate job: header, band table, bands.
    size_t b = 0;
    for (size_t j = 0; j < jobs.size(); ++j) {
        if (jobs[j].codec == kZNDocNativeCodecJPEG2000 || std::find(redo.begin(), redo.end(), j) != redo.end())
            continue;
        const size_t first = b;
        while (b < bands.size() && bands[b].job == j)
            ++b;
        ZNImageRef image = jobs[j].image;
        Header h;
        h.codec = jobs[j].codec;
        h.width = uint32_t(ZNImageGetWidth(image));
        h.height = uint32_t(ZNImageGetHeight(image));
        h.planes = ZNImageGetNumPlanes(image);
        h.depth = ZNImageGetDepth(image);
        h.size = uint64_t(ZNImageGetRowBytes(image)) * h.height;
        h.bandRows = uint32_t(bands[first].rows);
        h.bandCount = uint32_t(b - first);
        size_t bytes = size_t(kHeaderBytes) + 4 * h.bandCount;
        for (size_t k = first; k < b; ++k)
            bytes += bands[k].out.size();
        if (bytes > size_t(kMaxEntryBytes))
            return kCodecFailed;
        QByteArray &entry = jobs[j].entry;
        entry.resize(qsizetype(bytes));
        auto *out = reinterpret_cast<uint8_t *>(entry.data());
        putHeader(out, h);
        uint8_t *table = out + kHeaderBytes;
        uint8_t *data = table + 4 * h.bandCount;
        for (size_t k = first; k < b; ++k) {
            qToLittleEndian<uint32_t>(uint32_t(bands[k].out.size()), table + 4 * (k - first));
            std::memcpy(data, bands[k].out.data(), bands[k].out.size());
            data += bands[k].out.size();
            std::vector<uint8_t>().swap(bands[k].out);
        }
    }
    if (!redo.empty()) {
        std::vector<PixelJob> again;
        for (size_t j : redo)
            again.push_back(jobs[j]);
        const int code = encodePixelJobs(again, threads, cancelled);
        if (code != kOK)
            return code;
        for (size_t k = 0; k < redo.size(); ++k)
            jobs[redo[k]].entry = again[k].entry;
    }
    return kOK;
}

int decodePixelEntry(const QByteArray &entry, const PixelRecord &record, int threads, ZNImageRef *outImage)
{
    *outImage = nullptr;
    const auto *in = reinterpret_cast<const uint8_t *>(entry.constData());
    const size_t size = size_t(entry.size());
    Header h;
    if (!getHeader(in, size, &h))
        return kCorrupt;
    // The header must say what the manifest says, and the size must be
    // that of the samples, before a byte is allocated.
    const int64_t bytes = record.bytes();
    if (int64_t(h.width) != record.bounds.width || int64_t(h.height) != record.bounds.height
        || h.planes != record.planes || h.depth != record.depth || h.size != uint64_t(bytes))
        return kCorrupt;
    const int sampleBytes = record.depth / 8;
    const int64_t rowBytes = int64_t(record.bounds.width) * record.planes * sampleBytes;
    const uint8_t *payload = in + kHeaderBytes;
    const size_t payloadSize = size - size_t(kHeaderBytes);
    std::vector<uint32_t> bandSizes;
    if (deflateCodec(h.codec)) {
        if (h.bandRows == 0 || h.bandCount != (h.height + h.bandRows - 1) / h.bandRows
            || payloadSize < size_t(h.bandCount) * 4)
            return kCorrupt;
        bandSizes.resize(h.bandCount);
        uint64_t total = 0;
        for (uint32_t k = 0; k < h.bandCount; ++k) {
            bandSizes[k] = qFromLittleEndian<uint32_t>(payload + 4 * k);
            total += bandSizes[k];
            // No band can inflate beyond what deflate allows of its bytes.
            const uint64_t rows = std::min<uint64_t>(h.bandRows, h.height - uint64_t(k) * h.bandRows);
            if (uint64_t(rowBytes) * rows > uint64_t(bandSizes[k]) * kMaxDeflateRatio + 64)
                return kCorrupt;
        }
        if (total != payloadSize - size_t(h.bandCount) * 4)
            return kCorrupt;
    } else if (h.codec == kZNDocNativeCodecJPEG2000) {
        if (record.depth == 32 || h.bandCount != 0
            || bytes > std::max<int64_t>(kJ2KMinBudget, int64_t(payloadSize) * kMaxJ2KRatio))
            return kCorrupt;
    } else {
        return kCorrupt;
    }

    std::unique_ptr<ZNDocPixelBuffer> buffer;
    try {
        buffer = std::make_unique<ZNDocPixelBuffer>(size_t(bytes));
    } catch (const std::bad_alloc &) {
        return kCorrupt;
    }
    uint8_t *target = buffer->data();
    int result = kOK;
    if (h.codec == kZNDocNativeCodecJPEG2000) {
        result = decodeJ2K(payload, payloadSize, record, threadCount(threads), target);
    } else {
        std::vector<size_t> offsets(h.bandCount);
        size_t offset = size_t(h.bandCount) * 4;
        for (uint32_t k = 0; k < h.bandCount; ++k) {
            offsets[k] = offset;
            offset += bandSizes[k];
        }
        std::atomic<int> failed{kOK};
        ZNParallelFor(int(h.bandCount), threads, [&](int k) {
            if (failed != kOK)
                return;
            const int64_t firstRow = int64_t(k) * h.bandRows;
            const int64_t rows = std::min<int64_t>(h.bandRows, int64_t(h.height) - firstRow);
            const size_t bandBytes = size_t(rows * rowBytes);
            uint8_t *out = target + firstRow * rowBytes;
            std::vector<uint8_t> grouped;
            const bool shuffled = h.codec == kZNDocNativeCodecDeflateShuffled && sampleBytes > 1;
            if (shuffled)
                grouped.resize(bandBytes);
            std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
            size_t inUsed = 0, outUsed = 0;
            if (!d
                || libdeflate_deflate_decompress_ex(d.get(), payload + offsets[size_t(k)], bandSizes[size_t(k)],
                                                    shuffled ? grouped.data() : out, bandBytes, &inUsed, &outUsed)
                       != LIBDEFLATE_SUCCESS
                || inUsed != bandSizes[size_t(k)] || outUsed != bandBytes) {
                failed = kCorrupt;
                return;
            }
            if (shuffled)
                unshuffle(grouped.data(), out, int64_t(bandBytes), sampleBytes);
            if (h.codec != kZNDocNativeCodecDeflate)
                accumulate(out, rows, record.bounds.width, record.planes, sampleBytes);
        });
        result = failed;
    }
    if (result != kOK)
        return result;
    ZNImageRef image = nullptr;
    if (ZNImageCreateMemory(record.bounds, record.depth, record.planes, record.colorModel,
                            record.transparency ? 1 : 0, target, &image)
        != 0)
        return kCorrupt;
    ZNImageSetFreeCB(image, freePixels, buffer.release());
    *outImage = image;
    return kOK;
}

} // namespace ZNDocNative
