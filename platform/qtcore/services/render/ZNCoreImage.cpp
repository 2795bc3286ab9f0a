// Render graph nodes and their evaluation.
//
// A render cuts the requested rect along a fixed grid of 512-pixel tiles in
// the top node's coordinates and renders the tiles in parallel. For one
// tile the engine first works out, from the top down, the rect every node
// must deliver (the union of what its consumers ask for), then evaluates
// the nodes from the sources up, each over its rect exactly once, in float
// RGBA with premultiplied alpha. A node used twice is evaluated once; a
// source is converted only where it is needed, and not at all when only
// resampling filters read it (they take its pixels as they are). Nodes
// whose tiles are worth keeping are assembled from the tile cache, tile by
// tile, on the same grid, so a tile's pixels never depend on which render
// made it. A top tile that is not kept is made in bands of rows, whose
// buffers stay in the processor's cache from node to node and which share
// out a render of few tiles among all threads; every pixel depends only on
// its position, so bands, tiles and whole renders agree exactly.
//
// The work runs on the engine's own threads (ZNCoreRenderThreads.h);
// intermediate pixels live in scratch buffers handed from piece to piece.
// A consumer can take the finished pixels part by part (the sink form of
// render) and turn them into its own format while they are fresh.

#include "platform/qtcore/services/render/ZNCoreImage.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"
#include "platform/qtcore/services/render/ZNCoreFilterTile.h"
#include "platform/qtcore/services/render/ZNCoreImagePrivate.h"
#include "platform/qtcore/services/render/ZNCoreRenderHash.h"
#include "platform/qtcore/services/render/ZNCoreRenderThreads.h"
#include "platform/qtcore/services/render/ZNCoreTileCache.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace ZNCoreRender;

namespace {

constexpr int kTileSize = 512;
// Rows of a tile made at a time when the tile is not kept.
constexpr int kBandRows = 32;
// One evaluation's node buffers together stay below this; a tile whose
// inputs would need more (a strong reduction) is evaluated in parts.
constexpr qint64 kMaxEvalBytes = 96ll * 1024 * 1024;

// --- Source identity -----------------------------------------------------------

struct SerialRegistry {
    std::mutex mutex;
    struct Entry {
        quint64 serial;
        int holders;
    };
    std::unordered_map<ZNImageRef, Entry> entries;
    quint64 next = 1;
};

SerialRegistry &serials()
{
    static SerialRegistry r;
    return r;
}

// --- Pixels in and out ---------------------------------------------------------

// A source's pixels as the resamplers read them (the buffer must be locked).
PixelSource sourceView(ZNImageRef image, const uint8_t *base)
{
    PixelSource s;
    const int planes = ZNImageGetNumPlanes(image);
    const bool grey = ZNImageGetColorSpaceType(image) == kZNImageModelGray;
    s.first = base;
    s.rowBytes = ZNImageGetRowBytes(image);
    s.rect = ZNImageGetBounds(image);
    s.depth = ZNImageGetDepth(image);
    s.stride = planes;
    s.colours = grey ? 1 : 3;
    // Planes past colour and alpha are not part of the picture.
    s.alpha = ZNImageGetTransparency(image) && planes > s.colours;
    s.premultiplied = false;
    return s;
}

template <typename T>
constexpr float unitOf()
{
    return sizeof(T) == 1 ? 1.0f / 255 : sizeof(T) == 2 ? 1.0f / 65535 : 1.0f;
}

// rect (inside src.rect) of a source as premultiplied float RGBA.
template <typename T, int C, bool A>
void convertRows(const PixelSource &src, const ZNRect &rect, cv::Mat &out)
{
    constexpr float k = unitOf<T>();
    const int stride = src.stride;
    for (int y = 0; y < rect.height; ++y) {
        const auto *in = reinterpret_cast<const T *>(src.first + int64_t(rect.y - src.rect.y + y) * src.rowBytes)
                         + int64_t(rect.x - src.rect.x) * stride;
        float *o = out.ptr<float>(y);
        for (int x = 0; x < rect.width; ++x, in += stride, o += 4) {
            const float a = A ? float(in[C]) * k : 1.0f;
            const float c0 = float(in[0]) * k;
            if constexpr (C == 3) {
                o[0] = A ? c0 * a : c0;
                o[1] = A ? float(in[1]) * k * a : float(in[1]) * k;
                o[2] = A ? float(in[2]) * k * a : float(in[2]) * k;
            } else {
                o[0] = o[1] = o[2] = A ? c0 * a : c0;
            }
            o[3] = a;
        }
    }
}

template <typename T>
void convertDepth(const PixelSource &src, const ZNRect &rect, cv::Mat &out)
{
    if (src.colours == 3)
        src.alpha ? convertRows<T, 3, true>(src, rect, out) : convertRows<T, 3, false>(src, rect, out);
    else
        src.alpha ? convertRows<T, 1, true>(src, rect, out) : convertRows<T, 1, false>(src, rect, out);
}

void convertSource(const PixelSource &src, const ZNRect &rect, cv::Mat &out)
{
    switch (src.depth) {
    case 8: convertDepth<uint8_t>(src, rect, out); break;
    case 16: convertDepth<uint16_t>(src, rect, out); break;
    default: convertDepth<float>(src, rect, out); break;
    }
}

inline void unpremultiplyRow(const float *in, float *out, int pixels)
{
    for (int x = 0; x < pixels * 4; x += 4) {
        const float a = in[x + 3];
        if (a > 0 && a < 1) {
            const float inv = 1.0f / a;
            out[x + 0] = in[x + 0] * inv;
            out[x + 1] = in[x + 1] * inv;
            out[x + 2] = in[x + 2] * inv;
        } else {
            out[x + 0] = in[x + 0];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x + 2];
        }
        out[x + 3] = a;
    }
}

// Straight alpha from premultiplied, in place or into another buffer of
// the same size.
void unpremultiply(const cv::Mat &in, cv::Mat &out)
{
    for (int y = 0; y < in.rows; ++y)
        unpremultiplyRow(in.ptr<float>(y), out.ptr<float>(y), in.cols);
}

// --- Scratch buffers -------------------------------------------------------------
//
// The pixels of a render's intermediate nodes live in buffers handed from
// tile to tile: a tile's buffers go back when its evaluation ends and the
// next tile, on whichever thread, takes them again. A render so allocates
// (and the system zero-fills page by page) a few buffers per thread rather
// than a few per tile; they go with the render.

class ScratchPool
{
public:
    class Lease
    {
    public:
        Lease() = default;
        Lease(ScratchPool *pool, cv::Mat buffer, const ZNRect &rect)
            : mat(rect.height, rect.width, CV_32FC4, buffer.data), mPool(pool), mBuffer(std::move(buffer))
        {
        }
        Lease(Lease &&other) noexcept { *this = std::move(other); }
        Lease &operator=(Lease &&other) noexcept
        {
            release();
            mat = std::move(other.mat);
            mPool = std::exchange(other.mPool, nullptr);
            mBuffer = std::move(other.mBuffer);
            return *this;
        }
        ~Lease() { release(); }
        cv::Mat mat;  // float RGBA over the buffer, continuous

    private:
        void release()
        {
            if (mPool)
                mPool->give(std::move(mBuffer));
            mPool = nullptr;
        }
        ScratchPool *mPool = nullptr;
        cv::Mat mBuffer;
    };

    Lease take(const ZNRect &rect)
    {
        const size_t bytes = size_t(area(rect)) * 16;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // The smallest free buffer that is large enough.
            auto best = mFree.end();
            for (auto it = mFree.begin(); it != mFree.end(); ++it) {
                if (it->total() >= bytes && (best == mFree.end() || it->total() < best->total()))
                    best = it;
            }
            if (best != mFree.end()) {
                cv::Mat buffer = std::move(*best);
                mFree.erase(best);
                return Lease(this, std::move(buffer), rect);
            }
        }
        // Rounded up, so that the slightly different rects of later tiles fit.
        constexpr size_t kStep = 256 * 1024;
        const size_t rounded = (bytes + kStep - 1) / kStep * kStep;
        return Lease(this, cv::Mat(1, int(std::min<size_t>(rounded, size_t(INT32_MAX))), CV_8U), rect);
    }

private:
    static qint64 area(const ZNRect &r) { return isEmpty(r) ? 0 : qint64(r.width) * r.height; }
    void give(cv::Mat buffer)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFree.push_back(std::move(buffer));
    }

    std::mutex mMutex;
    std::vector<cv::Mat> mFree;
};

// --- The plan of one render ----------------------------------------------------

struct PlanNode {
    const ZNCoreImage *node = nullptr;
    const ZNCoreFilter *filter = nullptr;  // null: a source
    ZNImageRef pixels = nullptr;
    ZNRect extent;
    quint64 hash = 0;
    std::vector<int> inputs;  // plan indices, one per filter input
    bool cached = false;      // inner node read through the tile cache
    bool readsSources = false;  // a filter that takes its source inputs' pixels as they are
    bool direct = false;      // a source only such filters read: never converted
    PixelSource source;       // a direct source's pixels (locked for the render)
};

struct Plan {
    std::vector<PlanNode> nodes;  // inputs before their consumers
    int top = -1;

    ~Plan()
    {
        for (PlanNode &n : nodes) {
            if (n.direct && n.source.first)
                ZNImageUnlockBuffer(n.pixels);
        }
    }
};

int addToPlan(Plan &plan, std::unordered_map<quint64, int> &seen, const ZNCoreImage *image, bool useCache)
{
    const ZNCoreImagePrivate *d = image->d()->effective->d();
    if (auto it = seen.find(d->hash); it != seen.end())
        return it->second;
    PlanNode n;
    n.node = d->effective;
    n.filter = d->filter;
    n.pixels = d->pixels;
    n.extent = d->extent;
    n.hash = d->hash;
    if (n.filter) {
        for (int i = 0; i < n.filter->numInputs(); ++i)
            n.inputs.push_back(addToPlan(plan, seen, n.filter->inputImage(i), useCache));
        n.cached = useCache && n.filter->cacheable();
        const auto *reader = dynamic_cast<const SourceReader *>(n.filter);
        n.readsSources = reader && reader->readsSourcePixels();
    }
    plan.nodes.push_back(std::move(n));
    const int index = int(plan.nodes.size()) - 1;
    seen.emplace(d->hash, index);
    return index;
}

// Sources below the top that only source readers consume are read in
// place by them.
void findDirectSources(Plan &plan)
{
    std::vector<int> readers(plan.nodes.size(), 0), others(plan.nodes.size(), 0);
    for (const PlanNode &n : plan.nodes) {
        for (const int in : n.inputs)
            ++(n.readsSources ? readers : others)[size_t(in)];
    }
    for (size_t k = 0; k < plan.nodes.size(); ++k) {
        PlanNode &n = plan.nodes[k];
        if (n.filter || int(k) == plan.top || readers[k] == 0 || others[k] != 0)
            continue;
        n.direct = true;
        n.source = sourceView(n.pixels, static_cast<const uint8_t *>(ZNImageLockBuffer(n.pixels)));
    }
}

struct Context {
    const Plan &plan;
    const ZNCoreRenderOptions &options;
    std::atomic<bool> &stop;
    ScratchPool &scratch;
};

qint64 area(const ZNRect &r) { return isEmpty(r) ? 0 : qint64(r.width) * r.height; }

int evaluate(const Context &ctx, int top, const ZNRect &rect, cv::Mat &dest);

// rect of a cached node, from its tiles (made and kept when missing).
int assembleFromCache(const Context &ctx, int index, const ZNRect &rect, cv::Mat &out)
{
    const PlanNode &n = ctx.plan.nodes[size_t(index)];
    const int tx0 = int(std::floor(double(rect.x) / kTileSize)), ty0 = int(std::floor(double(rect.y) / kTileSize));
    const int tx1 = int(std::floor(double(int64_t(rect.x) + rect.width - 1) / kTileSize));
    const int ty1 = int(std::floor(double(int64_t(rect.y) + rect.height - 1) / kTileSize));
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            const ZNRect cell = intersect(ZNRect{tx * kTileSize, ty * kTileSize, kTileSize, kTileSize}, n.extent);
            if (isEmpty(cell))
                continue;
            const ZNCoreTileCache::Key key{n.hash, ctx.options.scale, cell};
            ZNCoreTileCache::Tile tile;
            if (!ZNCoreTileCache::lookup(key, &tile)) {
                // Kept by the cache: a buffer of its own, not a scratch one.
                auto made = std::make_shared<cv::Mat>(newTile(cell));
                if (const int rc = evaluate(ctx, index, cell, *made))
                    return rc;
                tile = std::move(made);
                ZNCoreTileCache::insert(key, tile, ctx.options.renderID);
            }
            const ZNRect part = intersect(cell, rect);
            (*tile)(local(part, cell)).copyTo(out(local(part, rect)));
        }
    }
    return 0;
}

// Node top's pixels over rect (inside its extent) into dest.
int evaluate(const Context &ctx, int top, const ZNRect &rect, cv::Mat &dest)
{
    const auto &nodes = ctx.plan.nodes;
    std::vector<ZNRect> required(size_t(top) + 1);
    required[size_t(top)] = rect;
    for (int k = top; k >= 0; --k) {
        const PlanNode &n = nodes[size_t(k)];
        if (isEmpty(required[size_t(k)]) || !n.filter || (k != top && n.cached))
            continue;
        for (size_t i = 0; i < n.inputs.size(); ++i) {
            const int in = n.inputs[i];
            const ZNRect r = intersect(n.filter->inputRect(int(i), required[size_t(k)]), nodes[size_t(in)].extent);
            required[size_t(in)] = unite(required[size_t(in)], r);
        }
    }
    qint64 bytes = 0;
    for (int k = 0; k <= top; ++k) {
        if (!nodes[size_t(k)].direct)
            bytes += area(required[size_t(k)]) * 16;
    }
    if (bytes > kMaxEvalBytes && (rect.width > 64 || rect.height > 64)) {
        // Halves along the longer side; every filter's pixels depend only
        // on their position, so the parts join seamlessly.
        ZNRect a = rect, b = rect;
        if (rect.width >= rect.height) {
            a.width = rect.width / 2;
            b.x = rect.x + a.width;
            b.width = rect.width - a.width;
        } else {
            a.height = rect.height / 2;
            b.y = rect.y + a.height;
            b.height = rect.height - a.height;
        }
        cv::Mat da = dest(local(a, rect)), db = dest(local(b, rect));
        if (const int rc = evaluate(ctx, top, a, da))
            return rc;
        return evaluate(ctx, top, b, db);
    }

    std::vector<cv::Mat> results(size_t(top) + 1);
    std::vector<ScratchPool::Lease> leases;
    leases.reserve(size_t(top) + 1);
    for (int k = 0; k <= top; ++k) {
        const ZNRect &r = required[size_t(k)];
        const PlanNode &n = nodes[size_t(k)];
        if (isEmpty(r) || n.direct)
            continue;
        if (ctx.stop.load(std::memory_order_relaxed))
            return 1007;
        cv::Mat out = dest;
        if (k != top) {
            leases.push_back(ctx.scratch.take(r));
            out = leases.back().mat;
        }
        if (!n.filter) {
            const uint8_t *base = static_cast<const uint8_t *>(ZNImageLockBuffer(n.pixels));
            convertSource(sourceView(n.pixels, base), r, out);
            ZNImageUnlockBuffer(n.pixels);
        } else if (k != top && n.cached) {
            if (const int rc = assembleFromCache(ctx, k, r, out))
                return rc;
        } else {
            ZNCoreFilterTile tile;
            tile.rect = r;
            tile.output = out;
            tile.inputRects.resize(n.inputs.size());
            tile.inputs.resize(n.inputs.size());
            if (n.readsSources)
                tile.sources.resize(n.inputs.size());
            for (size_t i = 0; i < n.inputs.size(); ++i) {
                const int in = n.inputs[i];
                const ZNRect ir = intersect(n.filter->inputRect(int(i), r), nodes[size_t(in)].extent);
                tile.inputRects[i] = ir;
                if (nodes[size_t(in)].direct)
                    tile.sources[i] = nodes[size_t(in)].source;
                else if (!isEmpty(ir))
                    tile.inputs[i] = results[size_t(in)](local(ir, required[size_t(in)]));
            }
            if (const int rc = n.filter->processTile(tile))
                return rc;
            if (tile.output.data != out.data)
                tile.output.copyTo(out);
        }
        results[size_t(k)] = out;
    }
    return 0;
}

int codeOf(const cv::Exception &e) { return e.code == cv::Error::StsNoMem ? 1003 : 1002; }

} // namespace

quint64 ZNCoreRender::acquireSourceSerial(ZNImageRef pixels)
{
    SerialRegistry &r = serials();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto [it, added] = r.entries.try_emplace(pixels, SerialRegistry::Entry{0, 0});
    if (added)
        it->second.serial = r.next++;
    ++it->second.holders;
    return it->second.serial;
}

void ZNCoreRender::releaseSourceSerial(ZNImageRef pixels)
{
    SerialRegistry &r = serials();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.entries.find(pixels);
    if (it != r.entries.end() && --it->second.holders <= 0)
        r.entries.erase(it);
}

// --- Nodes -----------------------------------------------------------------------

ZNCoreImage::ZNCoreImage() : mD(std::make_unique<ZNCoreImagePrivate>()) {}

ZNCoreImage::~ZNCoreImage()
{
    if (mD->filter)
        mD->filter->Release();
    if (mD->pixels) {
        releaseSourceSerial(mD->pixels);
        ZNImageRelease(mD->pixels);
    }
}

int ZNCoreImage::imageFromZNImage(ZNImageRef pixels, ZNCoreImage **outImage)
{
    if (!outImage)
        return 1026;
    *outImage = nullptr;
    if (!pixels || ZNImageGetWidth(pixels) <= 0 || ZNImageGetHeight(pixels) <= 0)
        return 1005;
    const int model = ZNImageGetColorSpaceType(pixels);
    const int planes = ZNImageGetNumPlanes(pixels);
    const int depth = ZNImageGetDepth(pixels);
    if ((model != kZNImageModelGray && model != kZNImageModelRGB) || (depth != 8 && depth != 16 && depth != 32))
        return 1025;
    if (planes < (model == kZNImageModelGray ? 1 : 3))
        return 1025;
    auto *image = new ZNCoreImage;
    ZNCoreImagePrivate *d = image->mD.get();
    d->pixels = ZNImageRetain(pixels);
    const quint64 serial = acquireSourceSerial(pixels);
    d->extent = ZNImageGetBounds(pixels);
    Hasher h;
    h.addU64(0x534f55524345ull);  // a source
    h.addU64(quint64(reinterpret_cast<quintptr>(pixels)));
    h.addU64(serial);
    d->hash = h.value();
    d->effective = image;
    *outImage = image;
    return 0;
}

int ZNCoreImage::imageFromZNCoreFilter(const ZNCoreFilter *filter, ZNCoreImage **outImage)
{
    if (!outImage)
        return 1026;
    *outImage = nullptr;
    if (!filter)
        return 1026;
    for (int i = 0; i < filter->numInputs(); ++i) {
        if (!filter->inputImage(i))
            return 1005;
    }
    ZNCoreFilter *own = filter->copy();
    if (!own)
        return 1003;
    auto *image = new ZNCoreImage;
    ZNCoreImagePrivate *d = image->mD.get();
    d->filter = own;
    d->extent = own->outputExtent();
    if (own->isIdentity() && own->numInputs() > 0) {
        // Passes its first input through: same pixels, same hash.
        d->effective = own->inputImage(0)->d()->effective;
        d->hash = d->effective->d()->hash;
        d->extent = d->effective->d()->extent;
    } else {
        Hasher h;
        h.addU64(own->paramsHash());
        for (int i = 0; i < own->numInputs(); ++i)
            h.addU64(own->inputImage(i)->hash());
        d->hash = h.value();
        d->effective = image;
    }
    *outImage = image;
    return 0;
}

ZNRect ZNCoreImage::extent() const { return mD->extent; }

QString ZNCoreImage::name() const
{
    std::lock_guard<std::mutex> lock(mD->nameMutex);
    return mD->name;
}

void ZNCoreImage::setName(const QString &name)
{
    std::lock_guard<std::mutex> lock(mD->nameMutex);
    mD->name = name;
}

quint64 ZNCoreImage::hash() const { return mD->hash; }
bool ZNCoreImage::isSource() const { return mD->pixels != nullptr; }
ZNImageRef ZNCoreImage::sourcePixels() const { return mD->pixels; }
const ZNCoreFilter *ZNCoreImage::filter() const { return mD->filter; }

// --- Rendering -------------------------------------------------------------------

namespace {

// Rows handed to a sink at a time: small enough to stay in the processor's
// cache between making them straight and the sink's conversion.
constexpr int kSinkRows = 32;

// rect's pixels (premultiplied, in pixels) to the sink in bands, straight
// alpha; in place when the pixels are a scratch buffer of the render's,
// through a band of scratch when they are not (a cached tile).
int toSink(const ZNCoreRenderSink &sink, const ZNRect &rect, cv::Mat pixels, bool inPlace, ScratchPool &scratch)
{
    ScratchPool::Lease band;
    if (!inPlace)
        band = scratch.take(ZNRect{0, 0, rect.width, std::min(kSinkRows, rect.height)});
    for (int y = 0; y < rect.height; y += kSinkRows) {
        const int rows = std::min(kSinkRows, rect.height - y);
        const cv::Mat in = pixels.rowRange(y, y + rows);
        cv::Mat out = inPlace ? in : band.mat.rowRange(0, rows);
        unpremultiply(in, out);
        if (const int rc = sink(ZNRect{rect.x, rect.y + y, rect.width, rows}, out.ptr<float>(0)))
            return rc;
    }
    return 0;
}

// The parts of rect outside wanted (which is inside it, or empty) as
// transparent black, in pieces of at most a tile.
int blankToSink(const ZNCoreRenderSink &sink, const ZNRect &rect, const ZNRect &wanted, ScratchPool &scratch)
{
    std::vector<ZNRect> strips;
    if (isEmpty(wanted)) {
        strips.push_back(rect);
    } else {
        const int wantedBottom = wanted.y + wanted.height, rectBottom = rect.y + rect.height;
        strips.push_back(ZNRect{rect.x, rect.y, rect.width, wanted.y - rect.y});
        strips.push_back(ZNRect{rect.x, wantedBottom, rect.width, rectBottom - wantedBottom});
        strips.push_back(ZNRect{rect.x, wanted.y, wanted.x - rect.x, wanted.height});
        const int wantedRight = wanted.x + wanted.width;
        strips.push_back(ZNRect{wantedRight, wanted.y, rect.x + rect.width - wantedRight, wanted.height});
    }
    for (const ZNRect &strip : strips) {
        for (int y = 0; y < strip.height; y += kTileSize) {
            for (int x = 0; x < strip.width; x += kTileSize) {
                const ZNRect piece{strip.x + x, strip.y + y, std::min(kTileSize, strip.width - x),
                                   std::min(kTileSize, strip.height - y)};
                if (isEmpty(piece))
                    continue;
                ScratchPool::Lease zeros = scratch.take(piece);
                zeros.mat.setTo(cv::Scalar::all(0));
                if (const int rc = toSink(sink, piece, zeros.mat, true, scratch))
                    return rc;
            }
        }
    }
    return 0;
}

// A render into target (the whole rect, float RGBA, transparent black
// already) or to sink.
int renderGraph(const ZNCoreImage *image, const ZNRect &rect, const ZNCoreRenderOptions &options, cv::Mat *target,
                const ZNCoreRenderSink *sink)
{
    Plan plan;
    {
        std::unordered_map<quint64, int> seen;
        plan.top = addToPlan(plan, seen, image, options.useCache);
    }
    findDirectSources(plan);
    const PlanNode &top = plan.nodes[size_t(plan.top)];
    // Sources are cheap to convert again: only filters' tiles are kept.
    const bool cacheTop = options.useCache && top.filter != nullptr;

    const ZNRect wanted = intersect(rect, top.extent);
    std::vector<ZNRect> cells;
    if (!isEmpty(wanted)) {
        const int tx0 = int(std::floor(double(wanted.x) / kTileSize));
        const int ty0 = int(std::floor(double(wanted.y) / kTileSize));
        const int tx1 = int(std::floor(double(int64_t(wanted.x) + wanted.width - 1) / kTileSize));
        const int ty1 = int(std::floor(double(int64_t(wanted.y) + wanted.height - 1) / kTileSize));
        for (int ty = ty0; ty <= ty1; ++ty) {
            for (int tx = tx0; tx <= tx1; ++tx)
                cells.push_back(ZNRect{tx * kTileSize, ty * kTileSize, kTileSize, kTileSize});
        }
    }
    // The pieces of work. A cached tile is made whole; otherwise a tile's
    // part is made in bands of rows, so that a band's buffers stay in the
    // processor's cache from one node to the next, and so that a render of
    // a few tiles still keeps every thread busy.
    struct Piece {
        int cell;
        ZNRect rect;
    };
    std::vector<Piece> pieces;
    std::vector<std::atomic<int>> piecesLeft(cells.size());
    for (size_t c = 0; c < cells.size(); ++c) {
        if (cacheTop) {
            pieces.push_back(Piece{int(c), intersect(cells[c], top.extent)});
            piecesLeft[c] = 1;
            continue;
        }
        const ZNRect part = intersect(cells[c], wanted);
        int count = 0;
        for (int y = 0; y < part.height; y += kBandRows, ++count)
            pieces.push_back(Piece{int(c), ZNRect{part.x, part.y + y, part.width, std::min(kBandRows, part.height - y)}});
        piecesLeft[c] = count;
    }

    ZNProgressRef progress = options.progress;
    int result = 0;
    if (progress && ZNProgressDoProgressBeginNextStage(progress, QString(), int(cells.size())) == 1007)
        result = 1007;

    ScratchPool scratch;
    std::atomic<bool> stop{result != 0};
    std::atomic<int> firstError{0};
    std::mutex progressMutex;
    int done = 0;
    const Context ctx{plan, options, stop, scratch};
    auto fail = [&](int rc) {
        int expected = 0;
        firstError.compare_exchange_strong(expected, rc);
        stop.store(true);
    };
    auto renderPiece = [&](int index) {
        if (stop.load() || (progress && ZNProgressGetCancel(progress))) {
            fail(1007);
            return;
        }
        const Piece &piece = pieces[size_t(index)];
        int rc = 0;
        try {
            if (cacheTop) {
                // Whole tiles (within the extent) so that the next render
                // of a neighbouring or larger rect finds them.
                const ZNRect full = piece.rect;
                const ZNCoreTileCache::Key key{top.hash, options.scale, full};
                ZNCoreTileCache::Tile tile;
                if (!ZNCoreTileCache::lookup(key, &tile)) {
                    auto made = std::make_shared<cv::Mat>(newTile(full));
                    rc = evaluate(ctx, plan.top, full, *made);
                    tile = std::move(made);
                    if (!rc)
                        ZNCoreTileCache::insert(key, tile, options.renderID);
                }
                if (!rc) {
                    const ZNRect part = intersect(full, rect);
                    if (target) {
                        cv::Mat dest = (*target)(local(part, rect));
                        unpremultiply((*tile)(local(part, full)), dest);
                    } else {
                        rc = toSink(*sink, part, (*tile)(local(part, full)), false, scratch);
                    }
                }
            } else if (target) {
                cv::Mat dest = (*target)(local(piece.rect, rect));
                rc = evaluate(ctx, plan.top, piece.rect, dest);
                if (!rc)
                    unpremultiply(dest, dest);
            } else {
                ScratchPool::Lease pixels = scratch.take(piece.rect);
                rc = evaluate(ctx, plan.top, piece.rect, pixels.mat);
                if (!rc)
                    rc = toSink(*sink, piece.rect, pixels.mat, true, scratch);
            }
        } catch (const cv::Exception &e) {
            rc = codeOf(e);
        } catch (const std::bad_alloc &) {
            rc = 1003;
        }
        if (rc) {
            fail(rc);
            return;
        }
        // A step per tile, when its last piece is done.
        if (progress && piecesLeft[size_t(piece.cell)].fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> lock(progressMutex);
            if (ZNProgressDoProgressUpdateStage(progress, ++done) == 1007)
                fail(1007);
        }
    };

    if (!result && !pieces.empty()) {
        const int threads = options.threads > 0 ? options.threads : processorCount();
        parallelFor(int(pieces.size()), threads, renderPiece);
        result = firstError.load();
    }
    if (!result && sink && !(wanted == rect)) {
        try {
            result = blankToSink(*sink, rect, wanted, scratch);
        } catch (const cv::Exception &e) {
            result = codeOf(e);
        } catch (const std::bad_alloc &) {
            result = 1003;
        }
    }
    if (progress)
        ZNProgressDoProgressEndStage(progress);
    return result;
}

} // namespace

int ZNCoreImage::render(const ZNRect &rect, const ZNCoreRenderOptions &options, ZNImageRef *outPixels) const
{
    if (!outPixels)
        return 1026;
    *outPixels = nullptr;
    if (isEmpty(rect))
        return 1001;
    ZNImageRef out = nullptr;
    if (const int rc = ZNImageCreateWithParams2(rect, 32, 4, kZNImageModelRGB, 1, 0, &out))
        return rc;
    auto *buffer = static_cast<uint8_t *>(ZNImageLockBuffer(out));
    cv::Mat target(rect.height, rect.width, CV_32FC4, buffer, size_t(ZNImageGetRowBytes(out)));
    const int result = renderGraph(this, rect, options, &target, nullptr);
    ZNImageUnlockBuffer(out);
    if (result) {
        ZNImageRelease(out);
        return result;
    }
    *outPixels = out;
    return 0;
}

int ZNCoreImage::render(const ZNRect &rect, const ZNCoreRenderOptions &options, const ZNCoreRenderSink &sink) const
{
    if (!sink)
        return 1026;
    if (isEmpty(rect))
        return 1001;
    return renderGraph(this, rect, options, nullptr, &sink);
}
