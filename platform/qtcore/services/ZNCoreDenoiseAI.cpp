#include "platform/qtcore/services/ZNCoreDenoiseAI.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNCoreMLInferenceJob.h"
#include "platform/qtcore/services/ZNCoreMLInferenceProvider.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/render/ZNCoreRenderThreads.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>

#include <opencv2/imgproc.hpp>

#include <tiffio.h>

#include <algorithm>
#include <cmath>

namespace ZNCoreDenoiseAI {

namespace {

std::atomic<ZNCoreMLInferenceService *> gService{nullptr};
std::atomic<quint64> gProviderCalls{0};
std::atomic<quint64> gTilesComputed{0};
std::atomic<quint64> gSerial{0};
std::atomic<int> gDumpCounter{0};
QMutex gFolderMutex;
QString gCacheFolder;

// The noise estimate's sample: 2x2 blocks spread over the middle kNoiseArea
// pixels square, at most kNoiseBlocks of them along a side.
constexpr int kNoiseArea = 2048;
constexpr int kNoiseBlocks = 256;

ZNRect intersect(const ZNRect &a, const ZNRect &b)
{
    return ZNRectIntersection(a, b);
}

bool isEmpty(const ZNRect &r)
{
    return r.width <= 0 || r.height <= 0;
}

// The service's input is the run's rectangle; every hand-over is counted.
class RegionProvider : public ZNCoreMLImageProvider
{
public:
    using ZNCoreMLImageProvider::ZNCoreMLImageProvider;
    int inputImage(cv::Mat &out) const override
    {
        ++gProviderCalls;
        return ZNCoreMLImageProvider::inputImage(out);
    }
};

// One model run over input through the service; polls cancelled while it
// waits so that a cancel reaches the engine at its next step.
int runModel(int modelID, const cv::Mat &input, const RunInput &run, const CancelFn &cancelled, cv::Mat &out)
{
    ZNCoreMLInferenceService *service = inferenceService();
    if (!service)
        return 1006;
    auto provider = std::make_shared<RegionProvider>(input);
    ZNCoreMLInferenceJob job;
    job.setModelID(modelID);
    job.setProvider(provider);
    job.setJobTypeKey(QStringLiteral("denoise_ai"));
    job.setOption(QStringLiteral("style"), double(run.key.style));
    if (run.noise.valid) {
        QVariantList profile;
        for (const ZNCoreMLNoiseLevel &level : run.noise.channels)
            profile << level.a << level.b;
        job.setOption(QStringLiteral("noise_profile"), profile);
    }
    if (const int result = service->scheduleJob(job))
        return result;
    int result = -1;
    while ((result = job.wait(20)) < 0) {
        if (cancelled && cancelled())
            job.cancel();
    }
    if (result != 0)
        return result;
    if (provider->output().empty() || provider->output().size() != input.size())
        return 1002;
    out = provider->output();
    return 0;
}

cv::Mat to16(const cv::Mat &floatRGB)
{
    cv::Mat out;
    floatRGB.convertTo(out, CV_16UC3, 65535.0);
    return out;
}

// Rectangles of tile indexes: runs of neighbouring columns in a row, runs
// with the same columns in consecutive rows merged.
struct TileBlock {
    int c0, c1, r0, r1;   // inclusive
};

// first .. last cut into as few pieces of at most kMaxRunTiles as will do,
// of nearly equal length (no sliver of a piece left at the end).
std::vector<std::pair<int, int>> evenPieces(int first, int last)
{
    const int n = last - first + 1;
    const int pieces = (n + kMaxRunTiles - 1) / kMaxRunTiles;
    std::vector<std::pair<int, int>> out;
    for (int k = 0, begin = first; k < pieces; ++k) {
        const int length = (n - (begin - first) + (pieces - k) - 1) / (pieces - k);
        out.emplace_back(begin, begin + length - 1);
        begin += length;
    }
    return out;
}

std::vector<TileBlock> blocksOf(const Candidate &geometry, std::vector<int> tiles)
{
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    std::vector<TileBlock> runs;
    for (size_t i = 0; i < tiles.size();) {
        const int row = tiles[i] / geometry.columns();
        const int c0 = tiles[i] % geometry.columns();
        int c1 = c0;
        size_t j = i + 1;
        // A run ends with its row: the next index may be the next row's first.
        while (j < tiles.size() && c1 + 1 < geometry.columns() && tiles[j] == row * geometry.columns() + c1 + 1) {
            ++c1;
            ++j;
        }
        for (const auto &[p0, p1] : evenPieces(c0, c1))
            runs.push_back({p0, p1, row, row});
        i = j;
    }
    std::vector<TileBlock> merged;
    for (const TileBlock &run : runs) {
        bool joined = false;
        for (TileBlock &b : merged) {
            if (b.c0 == run.c0 && b.c1 == run.c1 && b.r1 + 1 == run.r0) {
                b.r1 = run.r1;
                joined = true;
                break;
            }
        }
        if (!joined)
            merged.push_back(run);
    }
    std::vector<TileBlock> blocks;
    for (const TileBlock &b : merged)
        for (const auto &[r0, r1] : evenPieces(b.r0, b.r1))
            blocks.push_back({b.c0, b.c1, r0, r1});
    return blocks;
}

bool writeTiff16(const QString &path, int width, int height, const std::function<const uint16_t *(int row)> &rowAt)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kTileSize));
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const uint16_t *row = rowAt(y);
        ok = row && TIFFWriteScanline(tif, const_cast<uint16_t *>(row), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

void dumpTile(const cv::Mat &tile16, const QString &label)
{
    const QString folder = QDir(inferenceService()->debugFolder()).filePath(QStringLiteral("denoise_ai"));
    if (!QDir().mkpath(folder))
        return;
    const int n = gDumpCounter++;
    const QString path = QDir(folder).filePath(QStringLiteral("%1_%2.tif").arg(n, 5, 10, QLatin1Char('0')).arg(label));
    writeTiff16(path, tile16.cols, tile16.rows, [&](int y) { return tile16.ptr<uint16_t>(y); });
}

} // namespace

// --- Settings ---------------------------------------------------------------

Key keyOf(const ZNCoreStackBundleDenoiseAI *bundle)
{
    Key key;
    if (!bundle)
        return key;
    key.denoiseID = bundle->denoiseID();
    key.deblurID = bundle->deblurID();
    if (ZNCoreStackItem *item = bundle->denoiseItem())
        key.style = item->paramInt(ZNCoreStack::key(ZNCoreStackBundleDenoiseAI::kStyle));
    return key;
}

Amounts amountsOf(const ZNCoreStackBundleDenoiseAI *bundle)
{
    Amounts amounts;
    ZNCoreStackItem *item = bundle ? bundle->denoiseItem() : nullptr;
    if (!item)
        return amounts;
    auto f = [item](const char *name) {
        return std::clamp(float(item->paramFloat(ZNCoreStack::key(name))), 0.0f, 1.0f);
    };
    amounts.luma = f(ZNCoreStackBundleDenoiseAI::kLumaAmount);
    amounts.chroma = f(ZNCoreStackBundleDenoiseAI::kChromaAmount);
    amounts.deblur = bundle->deblurID() != 0 ? f(ZNCoreStackBundleDenoiseAI::kDeblurAmount) : 0.0f;
    amounts.sharpen = f(ZNCoreStackBundleDenoiseAI::kSharpenAmount);
    return amounts;
}

// --- Candidate --------------------------------------------------------------

Candidate::Candidate(const Key &key, const ZNRect &imageRect) : Candidate(key, imageRect, imageRect.x, imageRect.y)
{
}

Candidate::Candidate(const Key &key, const ZNRect &imageRect, int gridX, int gridY)
    : mKey(key)
    , mImageRect(imageRect)
    , mOffsetX(int(((int64_t(gridX) - imageRect.x) % kTileSize + kTileSize) % kTileSize))
    , mOffsetY(int(((int64_t(gridY) - imageRect.y) % kTileSize + kTileSize) % kTileSize))
    , mSerial(++gSerial)
{
    // The offsets above are where the grid's lines fall inside the first
    // tile; the first tile begins that much before the next line.
    mOffsetX = mOffsetX == 0 ? 0 : kTileSize - mOffsetX;
    mOffsetY = mOffsetY == 0 ? 0 : kTileSize - mOffsetY;
    if (!isEmpty(imageRect)) {
        mColumns = (imageRect.width + mOffsetX + kTileSize - 1) / kTileSize;
        mRows = (imageRect.height + mOffsetY + kTileSize - 1) / kTileSize;
    }
    mDenoised.resize(size_t(mColumns) * size_t(mRows));
    mDeblurred.resize(size_t(mColumns) * size_t(mRows));
}

ZNRect Candidate::tileRect(int index) const
{
    if (index < 0 || index >= tileCount())
        return ZNRect();
    const ZNRect r{mImageRect.x - mOffsetX + (index % mColumns) * kTileSize,
                   mImageRect.y - mOffsetY + (index / mColumns) * kTileSize, kTileSize, kTileSize};
    return intersect(r, mImageRect);
}

bool Candidate::has(int index) const
{
    return index >= 0 && index < tileCount() && mDenoised[size_t(index)] != nullptr;
}

Tile Candidate::denoised(int index) const
{
    return has(index) ? mDenoised[size_t(index)] : nullptr;
}

Tile Candidate::deblurred(int index) const
{
    return has(index) ? mDeblurred[size_t(index)] : nullptr;
}

std::vector<int> Candidate::tilesCovering(const ZNRect &rect) const
{
    std::vector<int> out;
    const ZNRect r = intersect(rect, mImageRect);
    if (isEmpty(r))
        return out;
    const int x0 = mImageRect.x - mOffsetX, y0 = mImageRect.y - mOffsetY;
    const int c0 = (r.x - x0) / kTileSize, c1 = (r.x + r.width - 1 - x0) / kTileSize;
    const int r0 = (r.y - y0) / kTileSize, r1 = (r.y + r.height - 1 - y0) / kTileSize;
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            out.push_back(row * mColumns + col);
    return out;
}

std::vector<int> Candidate::missingTiles(const ZNRect &rect) const
{
    std::vector<int> out;
    for (int index : tilesCovering(rect))
        if (!has(index))
            out.push_back(index);
    return out;
}

ZNRect Candidate::coveredBounds() const
{
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int i = 0; i < tileCount(); ++i) {
        if (!has(i))
            continue;
        const ZNRect r = tileRect(i);
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width);
        y1 = std::max(y1, r.y + r.height);
    }
    return x0 > x1 ? ZNRect() : ZNRect{x0, y0, x1 - x0, y1 - y0};
}

std::shared_ptr<const Candidate> Candidate::withTiles(const std::map<int, std::pair<Tile, Tile>> &tiles) const
{
    auto next = std::make_shared<Candidate>(*this);
    next->mSerial = ++gSerial;
    for (const auto &[index, pair] : tiles) {
        if (index < 0 || index >= tileCount() || !pair.first)
            continue;
        if (!next->mDenoised[size_t(index)])
            ++next->mPresent;
        next->mDenoised[size_t(index)] = pair.first;
        next->mDeblurred[size_t(index)] = pair.second;
    }
    return next;
}

// --- Services ---------------------------------------------------------------

void setInferenceService(ZNCoreMLInferenceService *service)
{
    gService = service;
}

ZNCoreMLInferenceService *inferenceService()
{
    ZNCoreMLInferenceService *service = gService.load();
    return service ? service : ZNCoreMLInferenceService::sharedInstance();
}

void setCacheFolder(const QString &folder)
{
    QMutexLocker lock(&gFolderMutex);
    gCacheFolder = folder;
}

QString cacheFolder()
{
    QMutexLocker lock(&gFolderMutex);
    if (!gCacheFolder.isEmpty())
        return gCacheFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("denoise"));
}

QString newDocumentID()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString candidateFolder(const QString &documentID)
{
    // Only ids of our own making name a folder: 32 lower-case hex digits
    // cannot climb out of the cache folder.
    static const QRegularExpression ours(QStringLiteral("^[0-9a-f]{32}$"));
    if (!ours.match(documentID).hasMatch())
        return QString();
    return QDir(cacheFolder()).filePath(documentID);
}

QString candidatePath(const QString &documentID, const Key &key)
{
    const QString folder = candidateFolder(documentID);
    if (folder.isEmpty() || !key.valid())
        return QString();
    return QDir(folder).filePath(
        QStringLiteral("d%1-b%2-s%3.tif").arg(std::max(0, key.denoiseID)).arg(std::max(0, key.deblurID)).arg(std::clamp(key.style, 0, 2)));
}

quint64 providerCalls()
{
    return gProviderCalls.load();
}

quint64 tilesComputed()
{
    return gTilesComputed.load();
}

bool dumpOutput()
{
    return ZNConfig::sharedInstance()->valueBool(QStringLiteral("denoise_ai"), QStringLiteral("dump_output"), false);
}

// --- Pixels -----------------------------------------------------------------

RunInput::~RunInput()
{
    if (original)
        ZNImageRelease(original);
}

cv::Mat readFloatRGB(ZNImageRef image, const ZNRect &rect)
{
    const ZNRect bounds = ZNImageGetBounds(image);
    const ZNRect r = intersect(rect, bounds);
    if (isEmpty(r) || !(r == rect))
        return cv::Mat();
    const int depth = ZNImageGetDepth(image), planes = ZNImageGetNumPlanes(image);
    if ((depth != 16 && depth != 8 && depth != 32) || planes < 3)
        return cv::Mat();
    cv::Mat out(rect.height, rect.width, CV_32FC3);
    auto *base = static_cast<const uint8_t *>(ZNImageLockBuffer(image));
    const int64_t rowBytes = ZNImageGetRowBytes(image);
    const int sampleBytes = depth / 8;
    const float scale = depth == 16 ? 1.0f / 65535.0f : 1.0f / 255.0f;
    for (int y = 0; y < rect.height; ++y) {
        const uint8_t *row = base + int64_t(rect.y - bounds.y + y) * rowBytes
                             + int64_t(rect.x - bounds.x) * planes * sampleBytes;
        float *o = out.ptr<float>(y);
        if (depth == 32) {
            auto *p = reinterpret_cast<const float *>(row);
            for (int x = 0; x < rect.width; ++x, p += planes, o += 3) {
                o[0] = p[0];
                o[1] = p[1];
                o[2] = p[2];
            }
        } else if (depth == 16) {
            auto *p = reinterpret_cast<const uint16_t *>(row);
            for (int x = 0; x < rect.width; ++x, p += planes, o += 3) {
                o[0] = p[0] * scale;
                o[1] = p[1] * scale;
                o[2] = p[2] * scale;
            }
        } else {
            for (int x = 0; x < rect.width; ++x, row += planes, o += 3) {
                o[0] = row[0] * scale;
                o[1] = row[1] * scale;
                o[2] = row[2] * scale;
            }
        }
    }
    ZNImageUnlockBuffer(image);
    return out;
}

ZNCoreMLNoiseProfile estimateNoise(ZNImageRef image)
{
    // The estimator looks at 2x2 blocks only (their finest diagonal detail
    // and their mean), so it is handed a mosaic of whole 2x2 blocks spread
    // evenly over the middle of the photo: at most 256 x 256 of them, far
    // more than its medians need, at a small part of the cost of reading
    // and sorting every block of the area.
    const ZNRect b = ZNImageGetBounds(image);
    const int w = std::min(kNoiseArea, b.width) & ~1, h = std::min(kNoiseArea, b.height) & ~1;
    if (w < 2 || h < 2)
        return ZNCoreMLNoiseProfile();
    const int x0 = b.x + (b.width - w) / 2, y0 = b.y + (b.height - h) / 2;
    const int stepX = 2 * std::max(1, (w / 2 + kNoiseBlocks - 1) / kNoiseBlocks);
    const int stepY = 2 * std::max(1, (h / 2 + kNoiseBlocks - 1) / kNoiseBlocks);
    const int bx = (w + stepX - 2) / stepX, by = (h + stepY - 2) / stepY;
    cv::Mat mosaic(2 * by, 2 * bx, CV_32FC3);
    for (int j = 0; j < by; ++j) {
        const cv::Mat rows = readFloatRGB(image, ZNRect{x0, y0 + j * stepY, w, 2});
        if (rows.empty())
            return ZNCoreMLNoiseProfile();
        for (int r = 0; r < 2; ++r) {
            const float *in = rows.ptr<float>(r);
            float *out = mosaic.ptr<float>(2 * j + r);
            for (int i = 0; i < bx; ++i, out += 6)
                std::copy_n(in + size_t(i) * stepX * 3, 6, out);
        }
    }
    return ZNCoreMLEngines::estimateNoise(mosaic);
}

double residualSigma(const ZNCoreMLNoiseProfile &noise)
{
    if (!noise.valid)
        return 0.0;
    // What is left of mid-grey noise after the model (about a tenth).
    double s = 0;
    for (const ZNCoreMLNoiseLevel &level : noise.channels)
        s += level.sigmaAt(0.5);
    return 0.1 * s / 3.0;
}

int computeTiles(const RunInput &input, const Candidate &geometry, const std::vector<int> &tiles,
                 const CancelFn &cancelled, const TileStepFn &step, std::map<int, std::pair<Tile, Tile>> &out)
{
    if (!input.original || !input.key.valid())
        return 1026;
    const ZNRect image = geometry.imageRect();
    const bool dump = dumpOutput();
    int done = 0;
    for (const TileBlock &block : blocksOf(geometry, tiles)) {
        if (cancelled && cancelled())
            return 1007;
        const ZNRect first = geometry.tileRect(block.r0 * geometry.columns() + block.c0);
        const ZNRect last = geometry.tileRect(block.r1 * geometry.columns() + block.c1);
        const ZNRect core{first.x, first.y, last.x + last.width - first.x, last.y + last.height - first.y};
        const ZNRect work = intersect(ZNRect{core.x - kMargin, core.y - kMargin, core.width + 2 * kMargin,
                                             core.height + 2 * kMargin},
                                      image);
        const cv::Mat in = readFloatRGB(input.original, work);
        if (in.empty())
            return 1005;
        cv::Mat denoised = in, deblurred;
        if (input.key.denoiseID != 0) {
            if (const int result = runModel(input.key.denoiseID, in, input, cancelled, denoised))
                return result;
        }
        if (input.key.deblurID != 0) {
            if (const int result = runModel(input.key.deblurID, denoised, input, cancelled, deblurred))
                return result;
        }
        for (int row = block.r0; row <= block.r1; ++row) {
            for (int col = block.c0; col <= block.c1; ++col) {
                const int index = row * geometry.columns() + col;
                const ZNRect t = geometry.tileRect(index);
                const cv::Rect local(t.x - work.x, t.y - work.y, t.width, t.height);
                auto d = std::make_shared<const cv::Mat>(to16(denoised(local)));
                Tile b = deblurred.empty() ? nullptr : std::make_shared<const cv::Mat>(to16(deblurred(local)));
                if (dump) {
                    dumpTile(*d, QStringLiteral("tile%1_denoised").arg(index));
                    if (b)
                        dumpTile(*b, QStringLiteral("tile%1_deblurred").arg(index));
                }
                out[index] = {d, b};
                ++gTilesComputed;
                ++done;
            }
        }
        if (step)
            step(done);
    }
    return 0;
}

cv::Mat blendDelta(ZNImageRef original, const Candidate &candidate, const ZNRect &rect, const Amounts &amounts,
                   double noiseSigma)
{
    const ZNRect image = candidate.imageRect();
    const ZNRect r = intersect(rect, image);
    cv::Mat delta = cv::Mat::zeros(std::max(0, rect.height), std::max(0, rect.width), CV_32FC3);
    if (isEmpty(r))
        return delta;
    const int halo = amounts.sharpen > 0 ? 4 : 0;
    const ZNRect g = intersect(ZNRect{r.x - halo, r.y - halo, r.width + 2 * halo, r.height + 2 * halo}, image);
    const std::vector<int> tiles = candidate.tilesCovering(g);
    if (std::none_of(tiles.begin(), tiles.end(), [&](int i) { return candidate.has(i); }))
        return delta;
    const cv::Mat orig = readFloatRGB(original, g);
    if (orig.empty())
        return delta;
    cv::Mat cand = orig.clone();
    cv::Mat deb = amounts.deblur > 0 ? orig.clone() : cv::Mat();
    cv::Mat mask = cv::Mat::zeros(g.height, g.width, CV_8U);
    for (int index : tiles) {
        const Tile d = candidate.denoised(index);
        if (!d)
            continue;
        const ZNRect t = candidate.tileRect(index);
        const ZNRect part = intersect(t, g);
        const cv::Rect src(part.x - t.x, part.y - t.y, part.width, part.height);
        const cv::Rect dst(part.x - g.x, part.y - g.y, part.width, part.height);
        (*d)(src).convertTo(cand(dst), CV_32F, 1.0 / 65535.0);
        if (!deb.empty()) {
            const Tile b = candidate.deblurred(index);
            (b ? *b : *d)(src).convertTo(deb(dst), CV_32F, 1.0 / 65535.0);
        }
        mask(dst).setTo(1);
    }
    cv::Mat blended(g.height, g.width, CV_32FC3);
    const float luma = amounts.luma, chroma = amounts.chroma, deblur = amounts.deblur;
    for (int y = 0; y < g.height; ++y) {
        const float *o = orig.ptr<float>(y);
        const float *c = cand.ptr<float>(y);
        const float *b = deb.empty() ? nullptr : deb.ptr<float>(y);
        float *out = blended.ptr<float>(y);
        for (int x = 0; x < g.width * 3; x += 3) {
            // Luminance and colour noise apart: the mean of the change is
            // its luminance, the rest its colour.
            const float d0 = c[x] - o[x], d1 = c[x + 1] - o[x + 1], d2 = c[x + 2] - o[x + 2];
            const float dy = (d0 + d1 + d2) * (1.0f / 3.0f);
            for (int k = 0; k < 3; ++k) {
                const float dk = k == 0 ? d0 : (k == 1 ? d1 : d2);
                float v = o[x + k] + luma * dy + chroma * (dk - dy);
                if (b)
                    v += deblur * (b[x + k] - c[x + k]);
                out[x + k] = v;
            }
        }
    }
    if (amounts.sharpen > 0) {
        cv::Mat sharpened;
        if (ZNCoreMLEngines::microSharpen(blended, sharpened, amounts.sharpen, noiseSigma) == 0)
            blended = sharpened;
    }
    cv::Mat full = blended - orig;
    full.setTo(cv::Scalar::all(0), mask == 0);
    const cv::Rect inG(r.x - g.x, r.y - g.y, r.width, r.height);
    const cv::Rect inDelta(r.x - rect.x, r.y - rect.y, r.width, r.height);
    full(inG).copyTo(delta(inDelta));
    return delta;
}

int bakeBase(ZNImageRef original, const Candidate &candidate, const Amounts &amounts, double noiseSigma,
             const CancelFn &cancelled, ZNImageRef *outBase)
{
    if (!outBase)
        return 1026;
    *outBase = nullptr;
    if (!original || !candidate.complete() || !(ZNImageGetBounds(original) == candidate.imageRect()))
        return 1005;
    if (ZNImageGetDepth(original) != 16)
        return 1005;
    ZNImageRef base = nullptr;
    if (const int result = ZNImageCreateCopy(original, &base))
        return result;
    const ZNRect bounds = ZNImageGetBounds(base);
    const int planes = ZNImageGetNumPlanes(base);
    const int64_t rowBytes = ZNImageGetRowBytes(base);
    auto *pixels = static_cast<uint8_t *>(ZNImageLockBuffer(base));
    // Bands of whole rows of the image, wherever the tiles' grid lies.
    const int bands = (bounds.height + kTileSize - 1) / kTileSize;
    std::atomic<bool> stop{false};
    ZNCoreRender::parallelFor(bands, 0, [&](int band) {
        if (stop.load() || (cancelled && cancelled())) {
            stop = true;
            return;
        }
        const ZNRect r{bounds.x, bounds.y + band * kTileSize, bounds.width,
                       std::min(kTileSize, bounds.height - band * kTileSize)};
        const cv::Mat delta = blendDelta(original, candidate, r, amounts, noiseSigma);
        for (int y = 0; y < r.height; ++y) {
            auto *p = reinterpret_cast<uint16_t *>(pixels + int64_t(r.y - bounds.y + y) * rowBytes);
            const float *d = delta.ptr<float>(y);
            for (int x = 0; x < r.width; ++x, p += planes, d += 3) {
                for (int k = 0; k < 3; ++k)
                    p[k] = uint16_t(std::clamp(std::lround(p[k] + d[k] * 65535.0f), 0L, 65535L));
            }
        }
    });
    ZNImageUnlockBuffer(base);
    if (stop.load()) {
        ZNImageRelease(base);
        return 1007;
    }
    *outBase = base;
    return 0;
}

// --- Files ------------------------------------------------------------------

namespace {

bool writeTileSet(const Candidate &candidate, bool deblurred, const QString &path)
{
    const ZNRect image = candidate.imageRect();
    std::vector<uint16_t> row(size_t(image.width) * 3);
    return writeTiff16(path, image.width, image.height, [&](int y) -> const uint16_t * {
        const int tileRow = candidate.rowOf(y);
        for (int col = 0; col < candidate.columns(); ++col) {
            const int index = tileRow * candidate.columns() + col;
            const Tile t = deblurred ? candidate.deblurred(index) : candidate.denoised(index);
            const ZNRect r = candidate.tileRect(index);
            if (!t)
                return nullptr;
            std::copy_n(t->ptr<uint16_t>(y - (r.y - image.y)), size_t(r.width) * 3,
                        row.begin() + ptrdiff_t(r.x - image.x) * 3);
        }
        return row.data();
    });
}

bool readTileSet(const QString &path, const Candidate &geometry, std::vector<Tile> &out)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return false;
    uint32_t width = 0, height = 0;
    uint16_t spp = 0, bps = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const ZNRect image = geometry.imageRect();
    bool ok = int64_t(width) == image.width && int64_t(height) == image.height && spp == 3 && bps == 16
              && planar == PLANARCONFIG_CONTIG && TIFFScanlineSize64(tif) == int64_t(width) * 6;
    std::vector<cv::Mat> tiles(size_t(geometry.tileCount()));
    for (int i = 0; ok && i < geometry.tileCount(); ++i) {
        const ZNRect r = geometry.tileRect(i);
        tiles[size_t(i)].create(r.height, r.width, CV_16UC3);
    }
    std::vector<uint16_t> row(ok ? size_t(width) * 3 : 0);
    for (uint32_t y = 0; ok && y < height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) != 1) {
            ok = false;
            break;
        }
        const int tileRow = geometry.rowOf(int(y));
        for (int col = 0; col < geometry.columns(); ++col) {
            const int index = tileRow * geometry.columns() + col;
            const ZNRect r = geometry.tileRect(index);
            std::copy_n(row.begin() + ptrdiff_t(r.x - image.x) * 3, size_t(r.width) * 3,
                        tiles[size_t(index)].ptr<uint16_t>(int(y) - (r.y - image.y)));
        }
    }
    TIFFClose(tif);
    if (!ok)
        return false;
    out.clear();
    for (cv::Mat &m : tiles)
        out.push_back(std::make_shared<const cv::Mat>(std::move(m)));
    return true;
}

QString deblurPath(const QString &path)
{
    QString p = path;
    p.chop(4);
    return p + QStringLiteral("-deblur.tif");
}

} // namespace

int writeCandidate(const Candidate &candidate, const QString &path)
{
    if (path.isEmpty())
        return 1026;
    if (!candidate.complete())
        return 1005;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return 1001;
    // Written beside and renamed, so that a reader never sees half a file.
    const QString temporary = path + QStringLiteral(".part");
    if (!writeTileSet(candidate, false, temporary)) {
        QFile::remove(temporary);
        return 1001;
    }
    QFile::remove(path);
    if (!QFile::rename(temporary, path))
        return 1001;
    if (candidate.key().deblurID != 0) {
        const QString other = deblurPath(path);
        if (!writeTileSet(candidate, true, temporary)) {
            QFile::remove(temporary);
            return 1001;
        }
        QFile::remove(other);
        if (!QFile::rename(temporary, other))
            return 1001;
    }
    return 0;
}

CandidateRef readCandidate(const Key &key, const ZNRect &imageRect, const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    Candidate geometry(key, imageRect);
    std::vector<Tile> denoised, deblurred;
    if (!readTileSet(path, geometry, denoised))
        return nullptr;
    if (key.deblurID != 0 && !readTileSet(deblurPath(path), geometry, deblurred))
        return nullptr;
    std::map<int, std::pair<Tile, Tile>> tiles;
    for (int i = 0; i < geometry.tileCount(); ++i)
        tiles[i] = {denoised[size_t(i)], deblurred.empty() ? nullptr : deblurred[size_t(i)]};
    return geometry.withTiles(tiles);
}

} // namespace ZNCoreDenoiseAI

ZNCoreDenoiseMips::ZNCoreDenoiseMips(ZNImageRef baked, ZNCoreStackMips *original, const ZNCoreDenoiseAI::Key &key,
                                     const ZNCoreDenoiseAI::Amounts &amounts, ZNCoreDenoiseAI::CandidateRef candidate,
                                     const QString &documentID)
    : ZNCoreStackMips(baked)
    , mOriginal(ZNRef<ZNCoreStackMips>::retain(original))
    , mKey(key)
    , mAmounts(amounts)
    , mCandidate(std::move(candidate))
    , mDocumentID(documentID)
{
}
