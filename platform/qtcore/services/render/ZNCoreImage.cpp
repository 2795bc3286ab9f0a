// Render graph nodes and their evaluation.
//
// A render cuts the requested rect along a fixed grid of 512-pixel tiles in
// the top node's coordinates and renders the tiles in parallel. For one
// tile the engine first works out, from the top down, the rect every node
// must deliver (the union of what its consumers ask for), then evaluates
// the nodes from the sources up, each over its rect exactly once, in float
// RGBA with premultiplied alpha. A node used twice is evaluated once; a
// source is converted only where it is needed. Nodes whose tiles are worth
// keeping are assembled from the tile cache, tile by tile, on the same
// grid, so a tile's pixels never depend on which render made it.

#include "platform/qtcore/services/render/ZNCoreImage.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"
#include "platform/qtcore/services/render/ZNCoreFilterTile.h"
#include "platform/qtcore/services/render/ZNCoreImagePrivate.h"
#include "platform/qtcore/services/render/ZNCoreRenderHash.h"
#include "platform/qtcore/services/render/ZNCoreTileCache.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <new>
#include <unordered_map>
#include <vector>

using namespace ZNCoreRender;

namespace {

constexpr int kTileSize = 512;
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

int cvDepth(int depth) { return depth == 8 ? CV_8U : depth == 16 ? CV_16U : CV_32F; }
double unitScale(int depth) { return depth == 8 ? 1.0 / 255 : depth == 16 ? 1.0 / 65535 : 1.0; }

void premultiply(cv::Mat &m)
{
    for (int y = 0; y < m.rows; ++y) {
        float *p = m.ptr<float>(y);
        for (int x = 0; x < m.cols * 4; x += 4) {
            const float a = p[x + 3];
            p[x + 0] *= a;
            p[x + 1] *= a;
            p[x + 2] *= a;
        }
    }
}

void unpremultiply(cv::Mat &m)
{
    for (int y = 0; y < m.rows; ++y) {
        float *p = m.ptr<float>(y);
        for (int x = 0; x < m.cols * 4; x += 4) {
            const float a = p[x + 3];
            if (a > 0 && a < 1) {
                const float inv = 1.0f / a;
                p[x + 0] *= inv;
                p[x + 1] *= inv;
                p[x + 2] *= inv;
            }
        }
    }
}

// rect (inside the image) of a source's pixels as premultiplied float RGBA.
void convertSource(ZNImageRef image, const ZNRect &rect, cv::Mat &out)
{
    const ZNRect bounds = ZNImageGetBounds(image);
    const int planes = ZNImageGetNumPlanes(image);
    const int depth = ZNImageGetDepth(image);
    const bool grey = ZNImageGetColorSpaceType(image) == kZNImageModelGray;
    const int colours = grey ? 1 : 3;
    const bool alpha = ZNImageGetTransparency(image) && planes > colours;
    auto *base = static_cast<uint8_t *>(ZNImageLockBuffer(image));
    const int64_t rowBytes = ZNImageGetRowBytes(image);
    const int pixelBytes = ZNImageGetColumnBytes(image);
    uint8_t *first = base + int64_t(rect.y - bounds.y) * rowBytes + int64_t(rect.x - bounds.x) * pixelBytes;
    const cv::Mat view(rect.height, rect.width, CV_MAKETYPE(cvDepth(depth), planes), first, size_t(rowBytes));
    const double k = unitScale(depth);
    cv::Mat used = view;
    if (planes > colours + (alpha ? 1 : 0)) {
        // Planes past colour and alpha are not part of the picture.
        std::vector<int> pairs;
        for (int i = 0; i < colours + (alpha ? 1 : 0); ++i) {
            pairs.push_back(i);
            pairs.push_back(i);
        }
        used.create(rect.height, rect.width, CV_MAKETYPE(cvDepth(depth), colours + (alpha ? 1 : 0)));
        cv::mixChannels(&view, 1, &used, 1, pairs.data(), pairs.size() / 2);
    }
    if (!grey && alpha) {
        used.convertTo(out, CV_32F, k);
    } else if (!grey) {
        // Expand to RGBA in the source's depth (half the bytes of floats),
        // then convert once.
        cv::Mat rgba;
        cv::cvtColor(used, rgba, cv::COLOR_RGB2RGBA);
        rgba.convertTo(out, CV_32F, k);
    } else if (!alpha) {
        cv::Mat rgba;
        cv::cvtColor(used, rgba, cv::COLOR_GRAY2RGBA);
        rgba.convertTo(out, CV_32F, k);
    } else {
        cv::Mat f;
        used.convertTo(f, CV_32F, k);
        const int pairs[] = {0, 0, 0, 1, 0, 2, 1, 3};
        cv::mixChannels(&f, 1, &out, 1, pairs, 4);
    }
    ZNImageUnlockBuffer(image);
    if (alpha)
        premultiply(out);
}

// --- The plan of one render ----------------------------------------------------

struct PlanNode {
    const ZNCoreImage *node = nullptr;
    const ZNCoreFilter *filter = nullptr;  // null: a source
    ZNImageRef pixels = nullptr;
    ZNRect extent;
    quint64 hash = 0;
    std::vector<int> inputs;  // plan indices, one per filter input
    bool cached = false;      // inner node read through the tile cache
};

struct Plan {
    std::vector<PlanNode> nodes;  // inputs before their consumers
    int top = -1;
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
    }
    plan.nodes.push_back(std::move(n));
    const int index = int(plan.nodes.size()) - 1;
    seen.emplace(d->hash, index);
    return index;
}

struct Context {
    const Plan &plan;
    const ZNCoreRenderOptions &options;
    std::atomic<bool> &stop;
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
            cv::Mat tile;
            if (!ZNCoreTileCache::lookup(key, &tile)) {
                tile = newTile(cell);
                if (const int rc = evaluate(ctx, index, cell, tile))
                    return rc;
                ZNCoreTileCache::insert(key, tile, ctx.options.renderID);
            }
            const ZNRect part = intersect(cell, rect);
            tile(local(part, cell)).copyTo(out(local(part, rect)));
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
    for (const ZNRect &r : required)
        bytes += area(r) * 16;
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
    for (int k = 0; k <= top; ++k) {
        const ZNRect &r = required[size_t(k)];
        if (isEmpty(r))
            continue;
        if (ctx.stop.load(std::memory_order_relaxed))
            return 1007;
        const PlanNode &n = nodes[size_t(k)];
        cv::Mat out = k == top ? dest : newTile(r);
        if (!n.filter) {
            convertSource(n.pixels, r, out);
        } else if (k != top && n.cached) {
            if (const int rc = assembleFromCache(ctx, k, r, out))
                return rc;
        } else {
            ZNCoreFilterTile tile;
            tile.rect = r;
            tile.output = out;
            tile.inputRects.resize(n.inputs.size());
            tile.inputs.resize(n.inputs.size());
            for (size_t i = 0; i < n.inputs.size(); ++i) {
                const int in = n.inputs[i];
                const ZNRect ir = intersect(n.filter->inputRect(int(i), r), nodes[size_t(in)].extent);
                tile.inputRects[i] = ir;
                if (!isEmpty(ir))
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

int ZNCoreImage::render(const ZNRect &rect, const ZNCoreRenderOptions &options, ZNImageRef *outPixels) const
{
    if (!outPixels)
        return 1026;
    *outPixels = nullptr;
    if (isEmpty(rect))
        return 1001;

    Plan plan;
    {
        std::unordered_map<quint64, int> seen;
        plan.top = addToPlan(plan, seen, this, options.useCache);
    }
    const PlanNode &top = plan.nodes[size_t(plan.top)];
    // Sources are cheap to convert again: only filters' tiles are kept.
    const bool cacheTop = options.useCache && top.filter != nullptr;

    ZNImageRef out = nullptr;
    if (const int rc = ZNImageCreateWithParams2(rect, 32, 4, kZNImageModelRGB, 1, 0, &out))
        return rc;
    auto *buffer = static_cast<uint8_t *>(ZNImageLockBuffer(out));
    cv::Mat target(rect.height, rect.width, CV_32FC4, buffer, size_t(ZNImageGetRowBytes(out)));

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

    ZNProgressRef progress = options.progress;
    int result = 0;
    if (progress && ZNProgressDoProgressBeginNextStage(progress, QString(), int(cells.size())) == 1007)
        result = 1007;

    std::atomic<bool> stop{result != 0};
    std::atomic<int> firstError{0};
    std::mutex progressMutex;
    int done = 0;
    const Context ctx{plan, options, stop};
    auto fail = [&](int rc) {
        int expected = 0;
        firstError.compare_exchange_strong(expected, rc);
        stop.store(true);
    };
    auto renderCell = [&](const ZNRect &cell) {
        if (stop.load() || (progress && ZNProgressGetCancel(progress))) {
            fail(1007);
            return;
        }
        int rc = 0;
        try {
            if (cacheTop) {
                // Whole tiles (within the extent) so that the next render
                // of a neighbouring or larger rect finds them.
                const ZNRect full = intersect(cell, top.extent);
                const ZNCoreTileCache::Key key{top.hash, options.scale, full};
                cv::Mat tile;
                if (!ZNCoreTileCache::lookup(key, &tile)) {
                    tile = newTile(full);
                    rc = evaluate(ctx, plan.top, full, tile);
                    if (!rc)
                        ZNCoreTileCache::insert(key, tile, options.renderID);
                }
                if (!rc) {
                    const ZNRect part = intersect(full, rect);
                    cv::Mat dest = target(local(part, rect));
                    tile(local(part, full)).copyTo(dest);
                    unpremultiply(dest);
                }
            } else {
                const ZNRect part = intersect(cell, wanted);
                cv::Mat dest = target(local(part, rect));
                rc = evaluate(ctx, plan.top, part, dest);
                if (!rc)
                    unpremultiply(dest);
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
        if (progress) {
            std::lock_guard<std::mutex> lock(progressMutex);
            if (ZNProgressDoProgressUpdateStage(progress, ++done) == 1007)
                fail(1007);
        }
    };

    if (!result && !cells.empty()) {
        const int count = int(cells.size());
        const int stripes = options.threads > 0 ? std::min(options.threads, count) : count;
        try {
            cv::parallel_for_(
                cv::Range(0, stripes),
                [&](const cv::Range &range) {
                    for (int s = range.start; s < range.end; ++s) {
                        const int from = int(int64_t(count) * s / stripes);
                        const int to = int(int64_t(count) * (s + 1) / stripes);
                        for (int i = from; i < to && !stop.load(); ++i)
                            renderCell(cells[size_t(i)]);
                    }
                },
                stripes);
        } catch (const cv::Exception &e) {
            fail(codeOf(e));
        }
        result = firstError.load();
    }
    if (progress)
        ZNProgressDoProgressEndStage(progress);

    ZNImageUnlockBuffer(out);
    if (result) {
        ZNImageRelease(out);
        return result;
    }
    *outPixels = out;
    return 0;
}
