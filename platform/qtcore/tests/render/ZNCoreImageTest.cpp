// Render graph nodes, the engine's tiling and the built-in filters.

#include "ZNCoreImageTestSupport.h"

#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/render/ZNCoreFilterTile.h"
#include "platform/qtcore/services/render/ZNCoreTileCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace {

const QString kTransform = QString::fromLatin1(PCModel::kItemTransform);
const QString kCrop = QString::fromLatin1(PCModel::kItemCrop);
const QString kBlend = QString::fromLatin1(kZNCoreFilterBlend);
const QString kOrientation = QString::fromLatin1(kZNCoreFilterOrientation);
const QString kScale = QString::fromLatin1(kZNCoreFilterScale);

// Renders rect piece by piece (pieces of the given size from the given
// offset, so that they cross tile borders at odd places) into one matrix.
cv::Mat renderInPieces(const ZNCoreImage *node, const ZNRect &rect, int pieceW, int pieceH, int offset)
{
    cv::Mat all(rect.height, rect.width, CV_32FC4, cv::Scalar::all(-1));
    std::vector<int> xs{rect.x}, ys{rect.y};
    for (int x = rect.x + offset; x < rect.x + rect.width; x += pieceW)
        xs.push_back(x);
    for (int y = rect.y + offset; y < rect.y + rect.height; y += pieceH)
        ys.push_back(y);
    xs.push_back(rect.x + rect.width);
    ys.push_back(rect.y + rect.height);
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const ZNRect piece{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (piece.width <= 0 || piece.height <= 0)
                continue;
            cv::Mat m = renderMat(node, piece, uncached());
            if (m.empty())
                return cv::Mat();
            m.copyTo(all(cv::Rect(piece.x - rect.x, piece.y - rect.y, piece.width, piece.height)));
        }
    }
    return all;
}

} // namespace

// --- Sources and identity --------------------------------------------------------

TEST(ZNCoreImage, IdentityStackRendersTheBaseWithinOneCode)
{
    OwnedImage base = photoOrPattern();
    auto source = sourceNode(base.get());
    auto other = sourceNode(invertedCopy(base.get()).get());
    // Every stage is the identity: an item class without renderer, the
    // transform and crop at rest, a blend at opacity 0, orientation 1.
    auto denoise = filterNode(QString::fromLatin1(PCModel::kItemDenoiseAI), {{"LumaAmount", 0.8}}, {source.get()});
    auto transform = filterNode(kTransform, {{"Rotate", 0.0}, {"Scale", 1.0}}, {denoise.get()});
    auto crop = filterNode(kCrop, {}, {transform.get()});
    auto blend = filterNode(kBlend, {{"Opacity", 0.0}}, {crop.get(), other.get()});
    auto top = filterNode(kOrientation, {{"Orientation", 1}}, {blend.get()});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->extent(), ZNImageGetBounds(base.get()));
    EXPECT_EQ(top->hash(), source->hash()) << "identity stages pass their input's pixels through";

    const cv::Mat rendered = renderAll(top.get());
    ASSERT_FALSE(rendered.empty());
    EXPECT_LE(maxAbsDiff(rendered, floatRGBA(base.get())) * 65535, 1.0);
}

TEST(ZNCoreImage, SourcesOfEveryLayoutBecomeStraightRGBA)
{
    struct Case {
        const char *name;
        int depth, planes, model, transparency;
        std::vector<double> stored;    // one pixel, fractions of full scale
        std::vector<float> expected;   // RGBA
    };
    const std::vector<Case> cases = {
        {"grey 8", 8, 1, kZNImageModelGray, 0, {0.2}, {0.2f, 0.2f, 0.2f, 1}},
        {"grey+alpha 16", 16, 2, kZNImageModelGray, 1, {0.6, 0.5}, {0.6f, 0.6f, 0.6f, 0.5f}},
        {"rgb 16", 16, 3, kZNImageModelRGB, 0, {0.1, 0.5, 0.9}, {0.1f, 0.5f, 0.9f, 1}},
        {"rgba 8", 8, 4, kZNImageModelRGB, 1, {0.4, 0.8, 1.0, 0.25}, {0.4f, 0.8f, 1.0f, 0.25f}},
        {"rgb + spare plane", 16, 4, kZNImageModelRGB, 0, {0.3, 0.3, 0.3, 0.0}, {0.3f, 0.3f, 0.3f, 1}},
        {"rgba float", 32, 4, kZNImageModelRGB, 1, {0.7, 0.1, 0.2, 0.75}, {0.7f, 0.1f, 0.2f, 0.75f}},
        {"fully transparent", 16, 4, kZNImageModelRGB, 1, {0.7, 0.1, 0.2, 0.0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNImageRef image = nullptr;
        ASSERT_EQ(ZNImageCreateWithParams2(ZNRectMake(5, 7, 3, 2), c.depth, c.planes, c.model, c.transparency, 0, &image),
                  0);
        {
            ZNImageAccess access(image);
            for (int y = 7; y < 9; ++y) {
                uint8_t *row = access.ReadWriteRow(y, 5, 3);
                for (int x = 0; x < 3; ++x) {
                    for (int p = 0; p < c.planes; ++p) {
                        setSample(row, x * c.planes + p, c.depth, c.stored[size_t(p)]);
                    }
                }
            }
        }
        auto node = sourceNode(image);
        ZNImageRelease(image);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->extent(), ZNRectMake(5, 7, 3, 2));
        // A rect reaching past the extent: transparent black there.
        const cv::Mat m = renderMat(node.get(), ZNRectMake(4, 7, 4, 3), uncached());
        ASSERT_FALSE(m.empty());
        const cv::Vec4f inside = m.at<cv::Vec4f>(1, 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(inside[i], c.expected[size_t(i)], 1.0 / 255) << "channel " << i;
        EXPECT_EQ(m.at<cv::Vec4f>(0, 0), cv::Vec4f(0, 0, 0, 0));
        EXPECT_EQ(m.at<cv::Vec4f>(2, 1), cv::Vec4f(0, 0, 0, 0));
    }
}

TEST(ZNCoreImage, BadArgumentsAreRefused)
{
    PCModel::registerClasses();
    ZNCoreImage *node = nullptr;
    EXPECT_EQ(ZNCoreImage::imageFromZNImage(nullptr, &node), 1005);
    OwnedImage pixels = makePattern16(4, 4);
    EXPECT_EQ(ZNCoreImage::imageFromZNImage(pixels.get(), nullptr), 1026);
    ZNImageRef cmyk = nullptr;
    ZNImageCreateWithParams2(ZNRectMake(0, 0, 2, 2), 8, 4, kZNImageModelCMYK, &cmyk);
    EXPECT_EQ(ZNCoreImage::imageFromZNImage(cmyk, &node), 1025);
    ZNImageRelease(cmyk);

    ZNCoreFilter *filter = nullptr;
    EXPECT_EQ(ZNCoreFilter::createWithClassID(QStringLiteral("NoSuchFilterClass"), &filter), 1016);
    EXPECT_EQ(filter, nullptr);
    EXPECT_EQ(ZNCoreFilter::createWithClassID(kBlend, nullptr), 1026);

    auto source = sourceNode(pixels.get());
    auto blend = makeFilter(kBlend, {{"Opacity", 0.5}}, {source.get()});
    EXPECT_EQ(blend->setInputImage(2, source.get()), 1006);
    EXPECT_EQ(ZNCoreImage::imageFromZNCoreFilter(blend.get(), &node), 1005) << "the above input is missing";
    EXPECT_EQ(ZNCoreImage::imageFromZNCoreFilter(nullptr, &node), 1026);

    ZNImageRef out = nullptr;
    EXPECT_EQ(source->render(ZNRectMake(0, 0, 0, 4), uncached(), &out), 1001);
    EXPECT_EQ(source->render(ZNRectMake(0, 0, 4, 4), uncached(), nullptr), 1026);
    EXPECT_EQ(out, nullptr);
}

// --- Graph nodes --------------------------------------------------------------------

TEST(ZNCoreImage, NodesKeepTheirOwnCopyAndHashByContent)
{
    OwnedImage pixels = makePattern16(40, 30);
    auto source = sourceNode(pixels.get());
    auto filter = makeFilter(kTransform, {{"Rotate", 10.0}}, {source.get()});
    ZNCoreImage *raw = nullptr;
    ASSERT_EQ(ZNCoreImage::imageFromZNCoreFilter(filter.get(), &raw), 0);
    ZNRef<ZNCoreImage> node(raw);
    const cv::Mat before = renderAll(node.get());
    const quint64 hash = node->hash();

    filter->setValue(QStringLiteral("Rotate"), 20.0);
    EXPECT_EQ(node->hash(), hash);
    EXPECT_EQ(node->filter()->paramFloat(QStringLiteral("Rotate")), 10.0);
    EXPECT_EQ(maxAbsDiff(renderAll(node.get()), before), 0.0) << "the graph must not see later edits";

    // Equal parameters give equal hashes (numbers of any type); others not.
    auto same = filterNode(kTransform, {{"Rotate", 10}}, {source.get()});
    auto turned = filterNode(kTransform, {{"Rotate", 20.0}}, {source.get()});
    EXPECT_EQ(same->hash(), hash);
    EXPECT_NE(turned->hash(), hash);
    EXPECT_EQ(QString(node->filter()->classID()), kTransform);
    node->setName(QStringLiteral("view"));
    EXPECT_EQ(node->name(), QStringLiteral("view"));
}

TEST(ZNCoreImage, SourcesOverNewPixelsNeverShareAHash)
{
    // Freed and reallocated pixels often land at the same address; their
    // sources must still differ, or cached tiles of old pixels would show.
    std::set<quint64> hashes;
    for (int i = 0; i < 20; ++i) {
        OwnedImage pixels = makeImage16(8, 8, false, [i](int, int, int) { return uint16_t(i * 1000); });
        auto node = sourceNode(pixels.get());
        EXPECT_TRUE(hashes.insert(node->hash()).second) << "round " << i;
    }
    // While pixels live, every source over them is the same.
    OwnedImage pixels = makePattern16(8, 8);
    auto a = sourceNode(pixels.get());
    auto b = sourceNode(pixels.get());
    EXPECT_EQ(a->hash(), b->hash());
}

TEST(ZNCoreImage, ItemClassesWithoutRendererAreIdentityAndRenderersCanBeReplaced)
{
    PCModel::registerClasses();
    const QString vignette = QString::fromLatin1(PCModel::kItemVignette);
    EXPECT_TRUE(ZNCoreFilter::hasRenderer(kTransform));
    EXPECT_TRUE(ZNCoreFilter::hasRenderer(kCrop));
    EXPECT_FALSE(ZNCoreFilter::hasRenderer(vignette));

    ZNCoreFilter *filter = nullptr;
    ASSERT_EQ(ZNCoreFilter::createWithClassID(vignette, &filter), 0);
    ZNRef<ZNCoreFilter> owned(filter);
    EXPECT_EQ(filter->classID(), vignette);
    EXPECT_TRUE(filter->isIdentity());
    EXPECT_DOUBLE_EQ(filter->paramFloat(QStringLiteral("Midpoint")), 0.5) << "described defaults are filled in";

    // A renderer registered later is used by filters made afterwards.
    struct Invert : ZNCoreFilter {
        explicit Invert(const QString &id) : ZNCoreFilter(id) {}
        bool isIdentity() const override { return false; }
        int processTile(ZNCoreFilterTile &tile) const override
        {
            const cv::Mat in = tile.inputCovering(0, tile.rect);
            cv::Mat &out = tile.outputMat();
            cv::subtract(cv::Scalar(1, 1, 1, 0) * 1.0, in, out);
            cv::Mat alpha;
            cv::extractChannel(in, alpha, 3);
            cv::insertChannel(alpha, out, 3);
            return 0;
        }
        ZNCoreFilter *copy() const override
        {
            auto *f = new Invert(classID());
            f->copyStateFrom(*this);
            return f;
        }
    };
    ZNCoreFilter::registerRenderer(vignette, [](const QString &id) { return new Invert(id); });
    OwnedImage pixels = makePattern16(20, 10);
    auto source = sourceNode(pixels.get());
    auto inverted = filterNode(vignette, {}, {source.get()});
    EXPECT_NE(inverted->hash(), source->hash());
    const cv::Mat m = renderAll(inverted.get());
    const cv::Mat expected = floatRGBA(invertedCopy(pixels.get()).get());
    EXPECT_LE(maxAbsDiff(m, expected), 1e-5);
    ZNCoreFilter::registerRenderer(vignette, nullptr);
    EXPECT_FALSE(ZNCoreFilter::hasRenderer(vignette));
}

// --- Tiling ---------------------------------------------------------------------------

TEST(ZNCoreImage, TiledRendersEqualWholeRendersForFiltersWithAHalo)
{
    OwnedImage pixels = largeTestImage();
    auto source = sourceNode(pixels.get());
    // The crop moves and shrinks what the transform is asked for, so the
    // transform is evaluated over different rects in each piece.
    auto transform = filterNode(kTransform, {{"Rotate", 7.5}, {"Scale", 1.15}}, {source.get()});
    auto crop = filterNode(kCrop, {{"Left", 0.05}, {"Top", 0.1}, {"Right", 0.97}, {"Bottom", 0.93}}, {transform.get()});
    const ZNRect all = crop->extent();
    const cv::Mat whole = renderAll(crop.get());
    ASSERT_FALSE(whole.empty());

    struct Pieces {
        int w, h, offset;
    };
    for (const Pieces &p : {Pieces{300, 250, 37}, Pieces{511, 513, 1}, Pieces{97, 1000, 256}}) {
        SCOPED_TRACE(testing::Message() << p.w << "x" << p.h << "+" << p.offset);
        const cv::Mat pieces = renderInPieces(crop.get(), all, p.w, p.h, p.offset);
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(maxAbsDiff(pieces, whole), 0.0) << "a pixel must not depend on the rect it is rendered in";
    }
    // The thread count changes nothing at all.
    for (int threads : {1, 3})
        EXPECT_EQ(maxAbsDiff(renderAll(crop.get(), uncached(threads)), whole), 0.0) << threads << " threads";
}

TEST(ZNCoreImage, TransformRotatesAndScalesAboutTheCentre)
{
    OwnedImage pixels = largeTestImage(700, 520);
    auto source = sourceNode(pixels.get());
    const double degrees = 12, scale = 0.8;
    auto transform = filterNode(kTransform, {{"Rotate", degrees}, {"Scale", scale}}, {source.get()});
    EXPECT_EQ(transform->extent(), source->extent());
    const cv::Mat rendered = renderAll(transform.get());

    // The same with OpenCV on the whole image: clockwise on screen is a
    // negative angle for getRotationMatrix2D (whose y axis points down too).
    const cv::Mat in = floatRGBA(pixels.get());
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(350 - 0.5f, 260 - 0.5f), -degrees, scale);
    cv::Mat expected;
    cv::warpAffine(in, expected, m, in.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::Mat diff;
    cv::absdiff(rendered, expected, diff);
    EXPECT_LT(cv::mean(diff)[0], 2e-3);
    // Corners turned out of the picture are transparent.
    EXPECT_EQ(rendered.at<cv::Vec4f>(0, 0)[3], 0.0f);
    EXPECT_NEAR(rendered.at<cv::Vec4f>(260, 350)[3], 1.0f, 1e-6);
}

// --- Blend ------------------------------------------------------------------------------

TEST(ZNCoreImage, BlendCompositesTheAboveInputAtItsOpacity)
{
    OwnedImage below = makePattern16(30, 20);
    // Above: half transparent over its left half, opaque on the right.
    OwnedImage above = makeImage16(30, 20, true, [](int x, int y, int p) {
        if (p == 3)
            return uint16_t(x < 15 ? 32768 : 65535);
        return uint16_t((x * 2000 + y * 300 + p * 9000) % 65536);
    });
    auto b = sourceNode(below.get());
    auto a = sourceNode(above.get());
    const cv::Mat B = renderAll(b.get()), A = renderAll(a.get());

    struct Case {
        double opacity;
    };
    for (const Case c : {Case{0.0}, Case{0.25}, Case{1.0}}) {
        SCOPED_TRACE(c.opacity);
        auto blend = filterNode(kBlend, {{"Opacity", c.opacity}, {"Mode", 3}}, {b.get(), a.get()});
        const cv::Mat m = renderAll(blend.get());
        if (c.opacity == 0) {
            EXPECT_EQ(blend->hash(), b->hash());
            EXPECT_EQ(maxAbsDiff(m, B), 0.0) << "opacity 0 is the below input exactly";
            continue;
        }
        for (const cv::Point p : {cv::Point(3, 4), cv::Point(25, 15)}) {
            const cv::Vec4f ca = A.at<cv::Vec4f>(p), cb = B.at<cv::Vec4f>(p);
            const float k = float(c.opacity) * ca[3];
            const float alpha = k + (1 - k) * cb[3];
            for (int i = 0; i < 3; ++i) {
                const float expected = (k * ca[i] + (1 - k) * cb[i] * cb[3]) / alpha;
                EXPECT_NEAR(m.at<cv::Vec4f>(p)[i], expected, 1e-5) << p << " channel " << i;
            }
            EXPECT_NEAR(m.at<cv::Vec4f>(p)[3], alpha, 1e-6);
        }
    }
    // An above input smaller than the below one leaves the rest alone.
    OwnedImage small = makePattern16(5, 5);
    auto s = sourceNode(small.get());
    auto partial = filterNode(kBlend, {{"Opacity", 1.0}}, {b.get(), s.get()});
    const cv::Mat m = renderAll(partial.get());
    EXPECT_EQ(partial->extent(), b->extent());
    EXPECT_EQ(m.at<cv::Vec4f>(10, 10), B.at<cv::Vec4f>(10, 10));
    EXPECT_EQ(m.at<cv::Vec4f>(2, 2), renderAll(s.get()).at<cv::Vec4f>(2, 2));
}

// --- Orientation ---------------------------------------------------------------------------

TEST(ZNCoreImage, OrientationPlacesPixelsAsExifSays)
{
    // Input 3 x 2, pixel ids row by row:  0 1 2 / 3 4 5.
    struct Case {
        int orientation;
        int width, height;
        std::vector<int> ids;  // the output row by row
    };
    const std::vector<Case> cases = {
        {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
        {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
        {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}},
    };
    OwnedImage pixels = makeImage16(3, 2, false, [](int x, int y, int p) { return uint16_t((y * 3 + x) * 1000 + p); });
    auto source = sourceNode(pixels.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        auto node = filterNode(kOrientation, {{"Orientation", c.orientation}}, {source.get()});
        ASSERT_EQ(node->extent(), ZNRectMake(0, 0, c.width, c.height));
        const cv::Mat m = renderAll(node.get());
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int id = int(std::lround(m.at<cv::Vec4f>(y, x)[0] * 65535 / 1000));
                EXPECT_EQ(id, c.ids[size_t(y * c.width + x)]) << "at " << x << "," << y;
            }
        }
    }
}

// --- Crop -------------------------------------------------------------------------------------

TEST(ZNCoreImage, CropGivesTheRectItsFractionsSay)
{
    OwnedImage pixels = makePattern16(80, 40);
    auto source = sourceNode(pixels.get());
    const cv::Mat in = renderAll(source.get());
    struct Case {
        double l, t, r, b;
        ZNRect inputRect;
    };
    for (const Case &c : {Case{0.25, 0.5, 0.75, 1.0, {20, 20, 40, 20}}, Case{0.0, 0.0, 0.5, 0.25, {0, 0, 40, 10}},
                          Case{0.9, 0.1, 0.9, 0.1, {72, 4, 1, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.l << " " << c.t << " " << c.r << " " << c.b);
        auto crop = filterNode(kCrop, {{"Left", c.l}, {"Top", c.t}, {"Right", c.r}, {"Bottom", c.b}}, {source.get()});
        ASSERT_EQ(crop->extent(), ZNRectMake(0, 0, c.inputRect.width, c.inputRect.height));
        const cv::Mat m = renderAll(crop.get());
        const cv::Rect r(c.inputRect.x, c.inputRect.y, c.inputRect.width, c.inputRect.height);
        EXPECT_EQ(maxAbsDiff(m, in(r)), 0.0);
    }
    // At 90 degrees, a square crop turns its content a quarter counter-
    // clockwise (the frame turns clockwise): orientation 8 of that square.
    auto turned = filterNode(kCrop, {{"Left", 0.25}, {"Top", 0.0}, {"Right", 0.75}, {"Bottom", 1.0}, {"Angle", 90.0}},
                             {source.get()});
    ASSERT_EQ(turned->extent(), ZNRectMake(0, 0, 40, 40));
    cv::Mat expected;
    cv::rotate(in(cv::Rect(20, 0, 40, 40)), expected, cv::ROTATE_90_COUNTERCLOCKWISE);
    EXPECT_LE(maxAbsDiff(renderAll(turned.get()), expected), 1e-5);
}

// --- Scale ----------------------------------------------------------------------------------------

TEST(ZNCoreImage, ScaleFollowsOpenCVResize)
{
    OwnedImage pixels = largeTestImage(1040, 600);
    auto source = sourceNode(pixels.get());
    const cv::Mat in = floatRGBA(pixels.get());
    struct Case {
        double scale;
        int interpolation;
        double tolerance;  // bilinear weights are quantised to 1/32 pixel
    };
    for (const Case &c : {Case{0.25, cv::INTER_AREA, 1e-5}, Case{0.5, cv::INTER_AREA, 1e-5},
                          Case{2.0, cv::INTER_LINEAR, 2e-3}, Case{1.5, cv::INTER_LINEAR, 2e-3}}) {
        SCOPED_TRACE(c.scale);
        auto node = filterNode(kScale, {{"Scale", c.scale}}, {source.get()});
        const ZNRect e = node->extent();
        ASSERT_EQ(e, ZNRectMake(0, 0, int(std::lround(1040 * c.scale)), int(std::lround(600 * c.scale))));
        cv::Mat expected;
        cv::resize(in, expected, cv::Size(e.width, e.height), 0, 0, c.interpolation);
        cv::Mat rendered = renderAll(node.get());
        cv::Mat diff;
        cv::absdiff(rendered, expected, diff);
        EXPECT_LE(cv::mean(diff)[0], c.tolerance);
    }
    // Reductions that are not whole: blocks plus bilinear, close to area
    // averaging, and seamless across pieces.
    auto node = filterNode(kScale, {{"Scale", 0.3}}, {source.get()});
    cv::Mat expected;
    cv::resize(in, expected, cv::Size(node->extent().width, node->extent().height), 0, 0, cv::INTER_AREA);
    const cv::Mat whole = renderAll(node.get());
    cv::Mat diff;
    cv::absdiff(whole, expected, diff);
    EXPECT_LE(cv::mean(diff)[0], 0.02);
    auto crop = filterNode(kCrop, {{"Left", 0.1}, {"Top", 0.1}}, {node.get()});
    const cv::Mat cropped = renderAll(crop.get());
    const ZNRect ce = crop->extent();
    EXPECT_EQ(maxAbsDiff(cropped, whole(cv::Rect(31, 18, ce.width, ce.height))), 0.0);
}

// --- Progress and cancel ------------------------------------------------------------------------

namespace {
int cancelOnFirstUpdate(ZNProgressRef progress, ZNProgressCmdType command, void *)
{
    if (command == kZNProgressCmdUpdateStage)
        ZNProgressSetCancel(progress, true);
    return 0;
}
} // namespace

TEST(ZNCoreImage, ProgressCountsTilesAndACancelStopsTheRender)
{
    OwnedImage pixels = largeTestImage(1100, 600);  // 3 x 2 tiles
    auto source = sourceNode(pixels.get());
    auto node = filterNode(kTransform, {{"Rotate", 3.0}}, {source.get()});

    ZNProgressRef progress = ZNProgressCreate();
    ZNCoreRenderOptions options = uncached();
    options.progress = progress;
    ZNImageRef out = nullptr;
    ASSERT_EQ(node->render(node->extent(), options, &out), 0);
    ZNImageRelease(out);
    EXPECT_EQ(ZNProgressGetStageCount(progress), 6);
    EXPECT_EQ(ZNProgressGetStageValue(progress), 6);

    // Cancelled before: nothing is rendered.
    ZNProgressSetCancel(progress, true);
    EXPECT_EQ(node->render(node->extent(), options, &out), 1007);
    EXPECT_EQ(out, nullptr);
    ZNProgressSetCancel(progress, false);

    // Cancelled after the first tile, on one thread: the rest is skipped.
    ZNProgressAddCB(progress, cancelOnFirstUpdate, nullptr);
    options.threads = 1;
    EXPECT_EQ(node->render(node->extent(), options, &out), 1007);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZNProgressGetStageValue(progress), 1);
    ZNProgressRemoveCB(progress, cancelOnFirstUpdate, nullptr);
    ZNProgressRelease(progress);
}

// --- Sources read in place ---------------------------------------------------------------------------

namespace {

struct Layout {
    const char *name;
    int depth, planes, model, transparency;
};

// An image of the layout whose samples (fractions of full scale) vary
// from pixel to pixel and plane to plane; alpha, when there is one, runs
// from transparent to opaque.
OwnedImage patternOfLayout(const Layout &l, int width, int height)
{
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRectMake(0, 0, width, height), l.depth, l.planes, l.model, l.transparency, 0, &image);
    ZNImageAccess access(image);
    const int colours = l.model == kZNImageModelGray ? 1 : 3;
    for (int y = 0; y < height; ++y) {
        uint8_t *row = access.ReadWriteRow(y, 0, width);
        for (int x = 0; x < width; ++x) {
            for (int p = 0; p < l.planes; ++p) {
                const double v = p == colours && l.transparency ? double((x + y) % 17) / 16
                                                                : double((x * 37 + y * 61 + p * 101) % 256) / 255;
                setSample(row, x * l.planes + p, l.depth, v);
            }
        }
    }
    return OwnedImage(image);
}

} // namespace

TEST(ZNCoreImage, ResamplersReadEveryLayoutOfSourceAsItsConvertedPixels)
{
    // A transform over a source that only it reads takes the source's own
    // pixels; over a source that a blend reads too, the source's float
    // pixels. Both must give the same picture, at every edge included.
    const std::vector<Layout> layouts = {
        {"grey 8", 8, 1, kZNImageModelGray, 0},         {"grey+alpha 16", 16, 2, kZNImageModelGray, 1},
        {"rgb 8", 8, 3, kZNImageModelRGB, 0},           {"rgb 16", 16, 3, kZNImageModelRGB, 0},
        {"rgba 8", 8, 4, kZNImageModelRGB, 1},          {"rgba 16", 16, 4, kZNImageModelRGB, 1},
        {"rgb + spare plane 16", 16, 4, kZNImageModelRGB, 0}, {"rgb float", 32, 3, kZNImageModelRGB, 0},
        {"rgba float", 32, 4, kZNImageModelRGB, 1},
    };
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        OwnedImage pixels = patternOfLayout(l, 70, 45);
        OwnedImage samePixels = patternOfLayout(l, 70, 45);
        auto source = sourceNode(pixels.get());
        auto sameSource = sourceNode(samePixels.get());
        ASSERT_NE(source->hash(), sameSource->hash());
        auto turned = filterNode(kTransform, {{"Rotate", 23.0}, {"Scale", 1.3}}, {source.get()});
        auto inPlace = filterNode(kBlend, {{"Opacity", 1.0}}, {sameSource.get(), turned.get()});
        auto converted = filterNode(kBlend, {{"Opacity", 1.0}}, {source.get(), turned.get()});
        const cv::Mat a = renderAll(inPlace.get()), b = renderAll(converted.get());
        ASSERT_FALSE(a.empty());
        EXPECT_LE(maxAbsDiff(a, b), 2e-6);
    }
}

// --- Rendering to a sink -------------------------------------------------------------------------------

TEST(ZNCoreImage, ASinkGetsEveryPixelOnceAsTheRenderHasIt)
{
    OwnedImage pixels = largeTestImage(1100, 700);
    auto source = sourceNode(pixels.get());
    auto node = filterNode(kTransform, {{"Rotate", 7.0}, {"Scale", 1.1}}, {source.get()});
    struct Case {
        const char *name;
        ZNRect rect;
    };
    const Case cases[] = {
        {"inside", ZNRectMake(100, 50, 900, 600)},
        {"around the extent", ZNRectMake(-30, -20, 1200, 790)},
        {"a few pixels", ZNRectMake(511, 511, 3, 2)},
        {"outside", ZNRectMake(2000, 2000, 40, 30)},
    };
    for (const Case &c : cases) {
        for (const bool useCache : {false, true}) {
            for (const int threads : {1, 3}) {
                SCOPED_TRACE(testing::Message() << c.name << (useCache ? " cached" : "") << " " << threads);
                ZNCoreRenderOptions options = uncached(threads);
                options.useCache = useCache;
                options.renderID = QStringLiteral("sink test");
                const cv::Mat expected = renderMat(node.get(), c.rect, options);
                ASSERT_FALSE(expected.empty());
                cv::Mat got(c.rect.height, c.rect.width, CV_32FC4, cv::Scalar::all(-1));
                cv::Mat times(c.rect.height, c.rect.width, CV_32S, cv::Scalar::all(0));
                std::mutex mutex;
                const ZNCoreRenderSink sink = [&](const ZNRect &part, const float *p) {
                    const cv::Rect r(part.x - c.rect.x, part.y - c.rect.y, part.width, part.height);
                    const cv::Mat in(part.height, part.width, CV_32FC4, const_cast<float *>(p));
                    std::lock_guard<std::mutex> lock(mutex);
                    in.copyTo(got(r));
                    times(r) += 1;
                    return 0;
                };
                ASSERT_EQ(node->render(c.rect, options, sink), 0);
                double least, most;
                cv::minMaxLoc(times, &least, &most);
                EXPECT_EQ(least, 1);
                EXPECT_EQ(most, 1);
                EXPECT_EQ(maxAbsDiff(got, expected), 0.0);
            }
        }
    }
    ZNCoreTileCache::invalidateTag(QStringLiteral("sink test"));

    // The sink's code stops the render; bad arguments are refused.
    std::atomic<int> calls{0};
    const ZNCoreRenderSink failing = [&](const ZNRect &, const float *) {
        ++calls;
        return 1234;
    };
    EXPECT_EQ(node->render(node->extent(), uncached(1), failing), 1234);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(node->render(ZNRectMake(0, 0, 0, 5), uncached(), failing), 1001);
    EXPECT_EQ(node->render(node->extent(), uncached(), ZNCoreRenderSink()), 1026);
}
