// A view fed by a data provider: requests are coalesced into renders on the
// controller's render thread, results of an earlier provider or of a
// deactivated controller are dropped, comparisons show the "before" render
// where it belongs, and the zoom commands keep the geometry right.

#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreViewDataProvider.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"
#include "platform/qtcore/services/render/ZNCoreFilterTile.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/testing/WaitFor.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewRenderer.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// --- A filter for the tests ------------------------------------------------
// "ViewTestFilter": with "Gate" set, every tile waits until the test opens
// the gate (or 10 s pass); "DelayMs" sleeps that long per tile; with "Tint"
// the output is opaque pure red in the working space, standing for a
// visible noise-reduction bundle. Otherwise it passes its input on.

std::atomic<bool> gGateOpen{true};
std::atomic<int> gTilesEntered{0};
const QString kTestFilter = QStringLiteral("ViewTestFilter");

class ViewTestFilter : public ZNCoreFilter
{
public:
    ViewTestFilter()
        : ZNCoreFilter(kTestFilter)
    {
    }
    bool isIdentity() const override { return false; }
    ZNCoreFilter *copy() const override
    {
        auto *filter = new ViewTestFilter;
        filter->copyStateFrom(*this);
        return filter;
    }
    int processTile(ZNCoreFilterTile &tile) const override
    {
        ++gTilesEntered;
        if (paramBool(QStringLiteral("Gate"))) {
            QElapsedTimer waited;
            waited.start();
            while (!gGateOpen && waited.elapsed() < 10000)
                QThread::msleep(2);
        }
        if (const int delay = paramInt(QStringLiteral("DelayMs")))
            QThread::msleep(delay);
        if (paramBool(QStringLiteral("Tint")))
            tile.outputMat().setTo(cv::Scalar(1.0, 0.0, 0.0, 1.0));
        else
            tile.inputCovering(0, tile.rect).copyTo(tile.outputMat());
        return 0;
    }
};

void registerTestFilter()
{
    static const bool done = [] {
        ZNCoreFilter::registerRenderer(kTestFilter, [](const QString &) { return new ViewTestFilter; });
        return true;
    }();
    Q_UNUSED(done);
}

// node through a new filter of classID with the values; takes over node's
// reference and returns the new node's (null on failure).
ZNCoreImage *wrap(ZNCoreImage *node, const QString &classID, const QVariantMap &values)
{
    ZNCoreFilter *filter = nullptr;
    ZNCoreImage *out = nullptr;
    if (node && ZNCoreFilter::createWithClassID(classID, &filter) == 0) {
        for (auto it = values.begin(); it != values.end(); ++it)
            filter->setValue(it.key(), it.value());
        filter->setInputImage(0, node);
        ZNCoreImage::imageFromZNCoreFilter(filter, &out);
        filter->Release();
    }
    if (node)
        node->Release();
    return out;
}

// --- A provider over a flat-coloured photo ----------------------------------

class FakeProvider : public ZNCoreViewDataProvider
{
public:
    FakeProvider(const QSize &size, const ZNColor &colour)
    {
        ZNImageCreateWithParams2(ZNRectMake(0, 0, size.width(), size.height()), 8, 3, kZNImageModelRGB, &mBase);
        ZNImageFillColor(mBase, colour, 0, -1);
    }

    int AddRef() override { return ++mRefs; }
    int Release() override
    {
        const int left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }

    int createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage) override
    {
        ++createCount;
        requests.push_back(params);
        if (!loaded)
            return 1005;
        ZNCoreImage *node = nullptr;
        if (const int result = ZNCoreImage::imageFromZNImage(mBase, &node))
            return result;
        if (denoise && !params.before())
            node = wrap(node, kTestFilter, {{QStringLiteral("Tint"), true}});
        if (gated || tileDelayMs)
            node = wrap(node, kTestFilter, {{QStringLiteral("Gate"), gated}, {QStringLiteral("DelayMs"), tileDelayMs}});
        if (params.completeScaleFactor() != 1.0)
            node = wrap(node, QString::fromLatin1(kZNCoreFilterScale),
                        {{QStringLiteral("Scale"), params.completeScaleFactor()}});
        *outImage = node;
        return node ? 0 : 1026;
    }
    ZNRect origImageRectAt100() const override { return ZNImageGetBounds(mBase); }
    ZNRect filteredImageRectAt100() const override { return ZNImageGetBounds(mBase); }
    bool imageLoaded() const override { return loaded; }
    void invalidateCache() override {}

    int createCount = 0;
    std::vector<ZNCoreStackCreateImageParams> requests;
    bool loaded = true;
    bool denoise = false;   // the after graph carries the red test bundle
    bool gated = false;     // renders wait for the gate
    int tileDelayMs = 0;

private:
    ~FakeProvider() override { ZNImageRelease(mBase); }

    ZNImageRef mBase = nullptr;
    std::atomic<int> mRefs{1};
};

using ProviderRef = std::unique_ptr<FakeProvider, void (*)(FakeProvider *)>;
ProviderRef makeProvider(const QSize &size, const ZNColor &colour)
{
    return ProviderRef(new FakeProvider(size, colour), [](FakeProvider *p) { p->Release(); });
}

const ZNColor kGrey(0.5f, 0.5f, 0.5f);
const ZNColor kBlue(0.1f, 0.2f, 0.9f);

bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}
bool isGrey(QRgb c)
{
    return qAbs(qRed(c) - qGreen(c)) < 6 && qAbs(qGreen(c) - qBlue(c)) < 6 && qRed(c) > 90 && qRed(c) < 160;
}
bool isBlue(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 100;
}

// A 400 x 300 view over an 800 x 600 photo (fit 0.5).
class RenderedView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestFilter();
        gGateOpen = true;
        gTilesEntered = 0;
        view.resize(400, 300);
        view.show();
        controller = std::make_unique<ZNCoreViewController>();
        controller->setView(&view);
    }
    void TearDown() override
    {
        gGateOpen = true;
        controller.reset();
    }

    // Runs the event loop until no render runs or waits (and a little
    // longer, for anything queued).
    bool settle()
    {
        const bool idle = hdWaitFor([this] { return !controller->isRendering(); }, 10000);
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 100)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return idle && hdWaitFor([this] { return !controller->isRendering(); }, 10000);
    }

    ZNCoreView view;
    std::unique_ptr<ZNCoreViewController> controller;
    ProviderRef provider = makeProvider(QSize(800, 600), kGrey);
};

TEST_F(RenderedView, ZoomGeometryAndSignals)
{
    QList<QRectF> regions;
    QStringList resizes;
    QObject::connect(controller.get(), &ZNCoreViewController::roiChangedRI,
                     [&](const QRectF &r) { regions << r; });
    QObject::connect(controller.get(), &ZNCoreViewController::viewWillResizeSignal,
                     [&](int w, int h) { resizes << QStringLiteral("will %1x%2").arg(w).arg(h); });
    QObject::connect(controller.get(), &ZNCoreViewController::viewDidResizeSignal,
                     [&](int w, int h) { resizes << QStringLiteral("did %1x%2").arg(w).arg(h); });

    controller->setDataProvider(provider.get(), false);
    EXPECT_EQ(view.imageSize(), QSize(800, 600));
    EXPECT_DOUBLE_EQ(controller->calcFitMag(), 0.5);
    EXPECT_EQ(controller->viewROI(), QRectF(0, 0, 800, 600));

    const struct
    {
        double mag;
        QRectF roi;
    } zooms[] = {
        {2.0, QRectF(300, 225, 200, 150)},
        {1.0, QRectF(200, 150, 400, 300)},
        {0.25, QRectF(0, 0, 800, 600)}, // smaller than fit: all of it
        {0.0, QRectF(0, 0, 800, 600)},
    };
    for (const auto &z : zooms) {
        regions.clear();
        controller->zoomToMag(z.mag);
        EXPECT_EQ(controller->viewROI(), z.roi) << z.mag;
        ASSERT_FALSE(regions.isEmpty()) << z.mag;
        EXPECT_EQ(regions.last(), z.roi) << z.mag;
    }
    EXPECT_EQ(controller->viewMag(), 0.0);

    // A centre given while fitted applies with the next zoom.
    controller->setViewCenterRI(QPointF(100, 500));
    EXPECT_EQ(controller->viewROI(), QRectF(0, 0, 800, 600));
    controller->zoomToMag(2.0);
    EXPECT_EQ(controller->viewROI(), QRectF(0, 425, 200, 150)); // kept inside the photo
    controller->setViewCenterRI(QPointF(400, 300));
    EXPECT_EQ(controller->viewROI(), QRectF(300, 225, 200, 150));

    // A resize is announced around the new region.
    regions.clear();
    view.resize(600, 300);
    EXPECT_EQ(resizes, QStringList({QStringLiteral("will 600x300"), QStringLiteral("did 600x300")}));
    ASSERT_FALSE(regions.isEmpty());
    EXPECT_EQ(regions.last(), QRectF(250, 225, 300, 150));

    // Side by side, each pane shows the region and the fit is a pane's.
    controller->zoomToFit();
    controller->setDisplayMode(kZNCoreViewDisplaySideBySideH);
    EXPECT_DOUBLE_EQ(controller->calcFitMag(), 0.375);
    controller->setDisplayMode(0x78787878); // no mode
    EXPECT_EQ(controller->displayMode(), uint32_t(kZNCoreViewDisplaySingle));

    // Keys on the view reach the controller's listeners.
    QList<int> keys;
    QObject::connect(controller.get(), &ZNCoreViewController::keyPressEventSignal,
                     [&](QKeyEvent *e) { keys << e->key(); });
    QObject::connect(controller.get(), &ZNCoreViewController::keyReleaseEventSignal,
                     [&](QKeyEvent *e) { keys << -e->key(); });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_J, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QApplication::sendEvent(&view, &release);
    EXPECT_EQ(keys, QList<int>({Qt::Key_J, -Qt::Key_J}));
}

TEST_F(RenderedView, ZoomStepsThroughTheStopsAndFit)
{
    controller->setDataProvider(provider.get(), false);
    // From fit (0.5 here) and from fixed magnifications; 0 is fit.
    const struct
    {
        double from;
        double in;
        double out;
    } cases[] = {
        {0.0, 2.0 / 3, 1.0 / 3}, {1.0, 2.0, 2.0 / 3}, {2.0 / 3, 1.0, 0.0},
        {0.4, 0.0, 1.0 / 3},     {32.0, -1.0, 24.0},  {1.0 / 16, 1.0 / 12, -1.0},
    };
    for (const auto &c : cases) {
        controller->zoomToMag(c.from);
        EXPECT_DOUBLE_EQ(controller->nextZoomStop(true), c.in) << c.from;
        EXPECT_DOUBLE_EQ(controller->nextZoomStop(false), c.out) << c.from;
    }
    controller->zoomToFit();
    controller->zoomIn();
    EXPECT_DOUBLE_EQ(controller->viewMag(), 2.0 / 3);
    controller->zoomOut();
    EXPECT_EQ(controller->viewMag(), 0.0); // back to fit, not to a fixed 0.5

    // A smooth zoom down-samples while it runs and lands exactly.
    controller->smoothZoomToMag(2.0);
    EXPECT_TRUE(controller->inDownSampleMode());
    ASSERT_TRUE(hdWaitFor([this] { return !controller->isSmoothZooming(); }, 3000));
    EXPECT_EQ(controller->viewMag(), 2.0);
    EXPECT_FALSE(controller->inDownSampleMode());
    controller->smoothZoomOut();
    ASSERT_TRUE(hdWaitFor([this] { return !controller->isSmoothZooming(); }, 3000));
    EXPECT_DOUBLE_EQ(controller->viewMag(), 1.0);
}

TEST_F(RenderedView, RequestsDescribeTheVisibleRegion)
{
    controller->setDisplayProfileName(QStringLiteral("sRGB IEC61966-2.1"));
    controller->setDataProvider(provider.get(), false);
    auto params = controller->currentParams(false);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->renderID(), controller->renderID());
    EXPECT_DOUBLE_EQ(params->scaleFactor(), 0.5 * view.devicePixelRatioF());
    EXPECT_DOUBLE_EQ(params->extraScale(), 1.0);
    EXPECT_EQ(params->region(), ZNRectMake(0, 0, 800, 600));
    EXPECT_EQ(params->displayProfileName(), QStringLiteral("sRGB IEC61966-2.1"));
    EXPECT_TRUE(params->applyDisplayProfile());
    EXPECT_FALSE(params->before());
    EXPECT_TRUE(controller->currentParams(true)->before());

    // Zoomed in, the graph is never built above 100 %.
    controller->zoomToMag(2.0);
    params = controller->currentParams(false);
    EXPECT_DOUBLE_EQ(params->scaleFactor(), 1.0);
    EXPECT_EQ(params->region(), ZNRectMake(300, 225, 200, 150));

    // Down-sampling halves the scale until the outermost end.
    controller->beginDownSampleMode();
    controller->beginDownSampleMode();
    EXPECT_DOUBLE_EQ(controller->currentParams(false)->completeScaleFactor(), 0.5);
    controller->endDownSampleMode();
    EXPECT_DOUBLE_EQ(controller->currentParams(false)->completeScaleFactor(), 0.5);
    controller->endDownSampleMode();
    EXPECT_DOUBLE_EQ(controller->currentParams(false)->completeScaleFactor(), 1.0);

    // Controllers do not share a render id.
    ZNCoreViewController other;
    EXPECT_NE(other.renderID(), controller->renderID());
}

TEST_F(RenderedView, RendersTheRegionAndKeepsThePatchWhileZooming)
{
    controller->setDataProvider(provider.get(), true);
    ASSERT_TRUE(hdWaitFor([this] { return controller->shownRenderCount() == 1; }));
    // At fit: the whole photo, rendered at half size.
    EXPECT_EQ(view.patchRect(), QRectF(0, 0, 800, 600));
    EXPECT_EQ(view.patch().size(), QSize(400, 300));
    EXPECT_EQ(view.patch().format(), QImage::Format_RGBA8888);
    EXPECT_TRUE(isGrey(view.grab().toImage().pixel(200, 150)));
    EXPECT_EQ(provider->requests.back().region(), ZNRectMake(0, 0, 800, 600));

    // Zooming in keeps the old patch on show until the sharper one comes.
    controller->zoomToMag(2.0);
    EXPECT_EQ(view.patchRect(), QRectF(0, 0, 800, 600));
    EXPECT_TRUE(isGrey(view.grab().toImage().pixel(200, 150)));
    ASSERT_TRUE(hdWaitFor([this] { return controller->shownRenderCount() == 2; }));
    // At 100 % the region plus a margin, inside the photo.
    EXPECT_EQ(view.patchRect(), QRectF(284, 209, 232, 182));
    EXPECT_EQ(view.patch().size(), QSize(232, 182));

    // A render request that fails leaves the view as it was.
    provider->loaded = false;
    controller->zoomToMag(1.0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(controller->shownRenderCount(), 2);
    EXPECT_EQ(view.patchRect(), QRectF(284, 209, 232, 182));
}

TEST_F(RenderedView, BurstsOfRequestsAreCoalesced)
{
    controller->setDataProvider(provider.get(), false);
    // Ten requests in one pass of the event loop: one render.
    for (int i = 0; i < 10; ++i)
        controller->setNeedsImage();
    ASSERT_TRUE(settle());
    EXPECT_EQ(provider->createCount, 1);
    EXPECT_EQ(controller->renderCount(), 1);

    // Ten more while a render runs, the view changing in between: one more
    // render, made with the state at its start.
    provider->gated = true;
    gGateOpen = false;
    controller->setNeedsImage();
    ASSERT_TRUE(hdWaitFor([] { return gTilesEntered > 0; }));
    for (int i = 0; i < 10; ++i) {
        controller->zoomToMag(1.0 + i * 0.1);
        controller->setNeedsImage();
    }
    gGateOpen = true;
    ASSERT_TRUE(settle());
    EXPECT_EQ(provider->createCount, 3);
    EXPECT_EQ(controller->renderCount(), 3);
    EXPECT_EQ(controller->shownRenderCount(), 3);
    const QRect last = controller->viewROI().toAlignedRect();
    EXPECT_EQ(provider->requests.back().region(), ZNRectMake(last.x(), last.y(), last.width(), last.height()));
    EXPECT_TRUE(view.patchRect().contains(controller->viewROI()));
}

TEST_F(RenderedView, ComparisonModesShowBeforeWhereTheyShould)
{
    // The after graph carries a red test bundle that "before" leaves out.
    provider->denoise = true;
    controller->setDataProvider(provider.get(), true);
    ASSERT_TRUE(hdWaitFor([this] { return controller->shownRenderCount() == 1; }));
    EXPECT_TRUE(isRed(view.grab().toImage().pixel(100, 150)));

    const struct
    {
        uint32_t mode;
        QPoint beforeAt;
        QPoint afterAt;
        QPoint dividerAt;   // a split shows where "before" ends; (-1, -1): no line
    } cases[] = {
        {kZNCoreViewDisplaySplitH, QPoint(100, 150), QPoint(300, 150), QPoint(200, 150)},
        {kZNCoreViewDisplaySplitV, QPoint(200, 75), QPoint(200, 225), QPoint(200, 150)},
        {kZNCoreViewDisplaySideBySideH, QPoint(100, 150), QPoint(300, 150), QPoint(-1, -1)},
        {kZNCoreViewDisplaySideBySideV, QPoint(200, 75), QPoint(200, 225), QPoint(-1, -1)},
    };
    for (const auto &c : cases) {
        const int renders = controller->renderCount();
        const int graphs = provider->createCount;
        const int shown = controller->shownRenderCount();
        controller->setDisplayMode(c.mode);
        ASSERT_TRUE(hdWaitFor([&] { return controller->shownRenderCount() > shown; })) << std::hex << c.mode;
        ASSERT_TRUE(settle());
        // One render pass with both graphs.
        EXPECT_EQ(controller->renderCount() - renders, 1) << std::hex << c.mode;
        EXPECT_EQ(provider->createCount - graphs, 2) << std::hex << c.mode;
        EXPECT_TRUE(provider->requests.back().before());
        const QImage shot = view.grab().toImage();
        EXPECT_TRUE(isGrey(shot.pixel(c.beforeAt))) << std::hex << c.mode << " " << std::hex << shot.pixel(c.beforeAt);
        EXPECT_TRUE(isRed(shot.pixel(c.afterAt))) << std::hex << c.mode << " " << std::hex << shot.pixel(c.afterAt);
        if (c.dividerAt.x() >= 0) {
            const QRgb line = shot.pixel(c.dividerAt);
            EXPECT_FALSE(isGrey(line) || isRed(line)) << std::hex << c.mode << " " << line;
            EXPECT_GT(qGray(line), 200) << std::hex << c.mode;
        }
    }

    controller->setDisplayMode(kZNCoreViewDisplaySingle);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(view.beforePatch().isNull());
    EXPECT_TRUE(isRed(view.grab().toImage().pixel(100, 150)));
}

TEST_F(RenderedView, ResultsOfAnEarlierProviderOrAfterDeactivationAreDropped)
{
    QList<QRgb> shownColours;
    QObject::connect(controller.get(), &ZNCoreViewController::imageShown, [&] {
        const QImage &patch = view.patch();
        shownColours << patch.pixel(patch.width() / 2, patch.height() / 2);
    });

    // A grey render is on its way when the provider changes to a blue one.
    provider->gated = true;
    gGateOpen = false;
    controller->setDataProvider(provider.get(), true);
    ASSERT_TRUE(hdWaitFor([] { return gTilesEntered > 0; }));
    ProviderRef blue = makeProvider(QSize(800, 600), kBlue);
    controller->setDataProvider(blue.get(), true);
    EXPECT_EQ(controller->dataProvider(), blue.get());
    gGateOpen = true;
    ASSERT_TRUE(settle());
    ASSERT_EQ(shownColours.size(), 1);
    EXPECT_TRUE(isBlue(shownColours.first())) << std::hex << shownColours.first();

    // The same when the grey render has already finished and its result
    // waits in the event queue: cancelling is too late, the result is
    // still not shown.
    controller->setDataProvider(provider.get(), false);
    gGateOpen = false;
    gTilesEntered = 0;
    controller->setNeedsImage();
    ASSERT_TRUE(hdWaitFor([] { return gTilesEntered > 0; }));
    gGateOpen = true;
    QThread::msleep(500); // the render ends; its result is posted, not handled
    controller->setDataProvider(blue.get(), true);
    ASSERT_TRUE(settle());
    ASSERT_EQ(shownColours.size(), 2);
    EXPECT_TRUE(isBlue(shownColours.last())) << std::hex << shownColours.last();

    // Deactivated: the render in flight is dropped and no more are made.
    controller->setDataProvider(provider.get(), false);
    gGateOpen = false;
    gTilesEntered = 0;
    controller->setNeedsImage();
    ASSERT_TRUE(hdWaitFor([] { return gTilesEntered > 0; }));
    const int graphs = provider->createCount;
    controller->deactivate();
    controller->setNeedsImage();
    controller->zoomToMag(2.0);
    gGateOpen = true;
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownColours.size(), 2);
    EXPECT_EQ(provider->createCount, graphs);

    // Activating asks for an image at once.
    controller->activate();
    ASSERT_TRUE(hdWaitFor([&] { return shownColours.size() == 3; }));
    EXPECT_TRUE(isGrey(shownColours.last())) << std::hex << shownColours.last();
}

TEST_F(RenderedView, TeardownCancelsTheRenderInFlight)
{
    // A cancelled progress stops a render with 1007.
    ZNProgressRef progress = ZNProgressCreate();
    ZNProgressSetCancel(progress, true);
    ZNCoreImage *node = nullptr;
    ProviderRef plain = makeProvider(QSize(64, 64), kGrey);
    ASSERT_EQ(plain->createImage(ZNCoreStackCreateImageParams(), &node), 0);
    QImage out;
    EXPECT_EQ(ZNCoreViewRenderer::renderToQImage(node, ZNRectMake(0, 0, 64, 64), nullptr, progress, &out), 1007);
    EXPECT_TRUE(out.isNull());
    EXPECT_EQ(ZNCoreViewRenderer::renderToQImage(node, ZNRectMake(0, 0, 64, 64), nullptr, nullptr, &out), 0);
    EXPECT_EQ(out.size(), QSize(64, 64));
    node->Release();
    ZNProgressRelease(progress);

    // A slow render of many tiles: the controller's end cancels it, so the
    // tiles not yet begun are never begun (without the cancel its teardown
    // would wait for every one of them).
    view.resize(2600, 1600);
    ProviderRef slow = makeProvider(QSize(2600, 1600), kGrey);
    slow->tileDelayMs = 200;
    gTilesEntered = 0;
    controller->setDataProvider(slow.get(), true);
    controller->zoomToMag(1.0);
    ASSERT_TRUE(hdWaitFor([] { return gTilesEntered > 0; }));
    const int visibleTiles = ((2600 + 511) / 512) * ((1600 + 511) / 512);
    controller.reset();
    if (QThread::idealThreadCount() < visibleTiles)
        EXPECT_LT(gTilesEntered.load(), visibleTiles);
}

} // namespace
