#include "platform/widgets/ZNCoreViewController.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDocImageReader.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreViewDataProvider.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/render/ZNCoreStackModel.h"

#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewRenderer.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QGestureEvent>
#include <QtWidgets/QPinchGesture>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
// The largest magnification the gestures reach.
constexpr double kMaxGestureMag = 32.0;
// One wheel notch (120 units) zooms by about a fifth.
constexpr double kWheelStep = 1.0015;
// The zoom stops of zoomIn and zoomOut (fit joins them wherever it lies).
constexpr double kZoomStops[] = {1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0,
                                 2.0,      3.0,      4.0,     6.0,     8.0,     12.0,    16.0,    24.0,    32.0};
// A smooth zoom's length.
constexpr int kSmoothZoomMs = 160;
// Rendered beyond the visible region on each side (graph pixels), so that a
// small pan shows pixels before the next render arrives.
constexpr int kRenderMargin = 16;

QString newRenderID()
{
    static std::atomic<quint64> next{1};
    return QStringLiteral("ZNCoreViewController %1").arg(next.fetch_add(1));
}

QRectF toQRectF(const ZNRect &r)
{
    return QRectF(r.x, r.y, r.width, r.height);
}

} // namespace

ZNCoreViewController::ZNCoreViewController(QObject *parent)
    : QObject(parent)
    , mRenderID(newRenderID())
    , mDisplayMode(kZNCoreViewDisplaySingle)
{
}

ZNCoreViewController::~ZNCoreViewController()
{
    stopAnimation();
    // The render thread ends first: nothing may still use the graphs, the
    // provider or the profile below.
    delete mRenderer;
    mRenderer = nullptr;
    if (mProvider)
        mProvider->Release();
    if (mDisplayProfile)
        ZNColorProfileRelease(mDisplayProfile);
    if (mRenderCount > 0)
        ZNCoreStackModel::invalidateRenderID(mRenderID);
}

void ZNCoreViewController::setView(ZNCoreView *view)
{
    if (mView == view)
        return;
    stopAnimation();
    if (mView) {
        for (const QMetaObject::Connection &c : std::as_const(mViewConnections))
            disconnect(c);
        mViewConnections.clear();
        mView->removeEventFilter(this);
    }
    mView = view;
    if (!mView)
        return;
    if (mBackground.isValid())
        mView->setBackgroundColor(mBackground);
    applyQuality();
    mView->setDisplayMode(mDisplayMode);
    if (mProvider) {
        const ZNRect filtered = mProvider->filteredImageRectAt100();
        mView->setImageSize(QSize(filtered.width, filtered.height));
    }
    mViewConnections << connect(mView, &ZNCoreView::viewChanged, this, &ZNCoreViewController::onViewChanged)
                     << connect(mView, &ZNCoreView::willResize, this,
                                [this](const QSize &size) { emit viewWillResizeSignal(size.width(), size.height()); })
                     << connect(mView, &ZNCoreView::didResize, this,
                                [this](const QSize &size) { emit viewDidResizeSignal(size.width(), size.height()); })
                     << connect(mView, &ZNCoreView::keyPressed, this, &ZNCoreViewController::keyPressEventSignal)
                     << connect(mView, &ZNCoreView::keyReleased, this, &ZNCoreViewController::keyReleaseEventSignal);
    if (mGestures) {
        mView->installEventFilter(this);
        mView->grabGesture(Qt::PinchGesture);
    }
    emit roiChangedRI(viewROI());
    setNeedsImage();
}

int ZNCoreViewController::showImageFile(const QString &path)
{
    // The photo is shown the way an edit of it renders: through the stack
    // document of its pixels, so the view draws exactly what the stack makes.
    ZNCoreStackDocCtrlr *doc = nullptr;
    int result = ZNCoreStackDocBuilder::makeDocCtrlrFromPath(path, ZNCoreStackBuilderParams(), nullptr, &doc);
    if (result == 0) {
        setDataProvider(doc, false);
        doc->Release();
        zoomToFit();
        activate();
        return 0;
    }
    if (result == 1059)
        return result;

    // What the stack cannot take (a CMYK photo) the document layer's reader
    // may still draw; for a damaged file it gives the code callers know.
    QImage image;
    result = ZNDocReadImage(path, QSize(), image);
    if (result != 0)
        return result;
    clearDataProvider();
    if (mView) {
        mView->setZoom(0.0);
        mView->setImage(image);
    }
    return 0;
}

void ZNCoreViewController::onViewChanged()
{
    emit roiChangedRI(viewROI());
    if (!mQuietView)
        setNeedsImage();
}

// --- Rendered content -------------------------------------------------------

void ZNCoreViewController::setDataProvider(ZNCoreViewDataProvider *provider, bool renderNow)
{
    if (provider != mProvider) {
        ZNReplaceReference(mProvider, provider);
        // Whatever is on its way belongs to the previous provider.
        dropRenders();
        if (mView && mProvider) {
            const ZNRect filtered = mProvider->filteredImageRectAt100();
            const QSize size(filtered.width, filtered.height);
            // The last patch may stand in for the new image only while the
            // geometry is the same.
            if (size != mView->imageSize() || !mView->image().isNull())
                mView->clearPatch();
            // The new geometry alone asks for no image: renderNow decides.
            mQuietView = true;
            mView->setImageSize(size);
            mQuietView = false;
        }
    }
    if (renderNow)
        setNeedsImage();
}

void ZNCoreViewController::clearViewContents()
{
    clearDataProvider();
    if (mView)
        mView->setImage(QImage());
}

void ZNCoreViewController::dropRenders()
{
    ++mGeneration;
    mNeedsImage = false;
    if (mRenderer)
        mRenderer->cancel();
}

void ZNCoreViewController::setNeedsImage()
{
    if (!mProvider || !mActive || !mView)
        return;
    mNeedsImage = true;
    if (mKickQueued || isRendering())
        return;
    // Every request of this pass of the event loop is served by one render.
    mKickQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mKickQueued = false;
            startRenderIfNeeded();
        },
        Qt::QueuedConnection);
}

bool ZNCoreViewController::isRendering() const
{
    return mRenderer && mRenderer->isBusy();
}

void ZNCoreViewController::activate()
{
    mActive = true;
    setNeedsImage();
}

void ZNCoreViewController::deactivate()
{
    mActive = false;
    stopAnimation();
    dropRenders();
}

void ZNCoreViewController::shutdown()
{
    deactivate();
    if (mRenderer)
        mRenderer->stop();
}

void ZNCoreViewController::beginDownSampleMode()
{
    ++mDownSample;
}

void ZNCoreViewController::endDownSampleMode()
{
    if (mDownSample <= 0)
        return;
    if (--mDownSample == 0)
        setNeedsImage(); // at full quality again
}

void ZNCoreViewController::setDisplayProfileName(const QString &name)
{
    if (name == mDisplayProfileName && mDisplayProfile)
        return;
    mDisplayProfileName = name;
    if (mDisplayProfile)
        ZNColorProfileRelease(mDisplayProfile);
    mDisplayProfile = nullptr;
    setNeedsImage();
}

void ZNCoreViewController::setDisplayMode(uint32_t mode)
{
    if (!ZNCoreViewDisplayModeIsComparison(mode))
        mode = kZNCoreViewDisplaySingle;
    if (mode == mDisplayMode)
        return;
    mDisplayMode = mode;
    if (mView)
        mView->setDisplayMode(mode);
    setNeedsImage();
}

uint32_t ZNCoreViewController::displayMode() const
{
    return mDisplayMode;
}

std::optional<ZNCoreStackCreateImageParams> ZNCoreViewController::currentParams(bool before) const
{
    if (!mView || !mProvider)
        return std::nullopt;
    const QRectF roi = viewROI();
    const double mag = screenMag();
    if (roi.isEmpty() || mag <= 0.0)
        return std::nullopt;
    const double ratio = mView->devicePixelRatioF();
    ZNCoreStackCreateImageParams params(QStringLiteral("ZNCoreViewController"));
    params.setRenderID(mRenderID);
    // As many pixels as the screen shows, never more than the photo has.
    params.setScaleFactor(std::min(mag * ratio, 1.0));
    params.setExtraScale(inDownSampleMode() ? 0.5 : 1.0);
    params.setImageType(QStringLiteral("full_stack"));
    params.setDisplayProfileName(mDisplayProfileName);
    params.setApplyDisplayProfile(true);
    params.setDevicePixelRatio(ratio);
    params.setBefore(before);
    const ZNRect filtered = mProvider->filteredImageRectAt100();
    const QRect region = roi.translated(filtered.x, filtered.y).toAlignedRect();
    params.setRegion(ZNRectMake(region.x(), region.y(), region.width(), region.height()));
    return params;
}

void ZNCoreViewController::startRenderIfNeeded()
{
    if (!mNeedsImage || !mActive || !mProvider || !mView || isRendering())
        return;
    mNeedsImage = false;
    const std::optional<ZNCoreStackCreateImageParams> params = currentParams(false);
    if (!params)
        return;

    ZNCoreViewRenderRequest request;
    request.generation = mGeneration;
    int result = mProvider->createImage(*params, &request.after);
    if (result == 0 && ZNCoreViewDisplayModeIsComparison(mDisplayMode)) {
        const std::optional<ZNCoreStackCreateImageParams> beforeParams = currentParams(true);
        result = mProvider->createImage(*beforeParams, &request.before);
    }
    if (result == 0 && !request.after)
        result = 1026;
    if (result != 0) {
        // Nothing to show yet (1005: the pixels are still loading); the
        // view keeps what it has.
        if (result != 1005)
            ZN_LOG_EVENT(result);
        if (request.after)
            request.after->Release();
        if (request.before)
            request.before->Release();
        return;
    }

    // The visible region in the graph's pixels, with a margin, within what
    // the graph covers.
    const double scale = params->completeScaleFactor();
    const ZNRect region = params->region();
    const int left = int(std::floor(region.x * scale)) - kRenderMargin;
    const int top = int(std::floor(region.y * scale)) - kRenderMargin;
    const int right = int(std::ceil((double(region.x) + region.width) * scale)) + kRenderMargin;
    const int bottom = int(std::ceil((double(region.y) + region.height) * scale)) + kRenderMargin;
    request.drawRect = ZNRectIntersection(ZNRectMake(left, top, right - left, bottom - top), request.after->extent());
    if (request.drawRect.width <= 0 || request.drawRect.height <= 0) {
        request.after->Release();
        if (request.before)
            request.before->Release();
        return;
    }
    const ZNRect filtered = mProvider->filteredImageRectAt100();
    const QRectF drawn = toQRectF(request.drawRect);
    request.rectAt100 = QRectF(drawn.topLeft() / scale, drawn.size() / scale).translated(-filtered.x, -filtered.y);

    if (!mDisplayProfile) {
        const CFStringRef name = ZNCFStringCreateFromQString(mDisplayProfileName);
        mDisplayProfile = ZNColorProfileCreateDeviceNamed(name);
        if (name)
            CFRelease(name);
    }
    request.profile = mDisplayProfile ? ZNColorProfileRetain(mDisplayProfile) : nullptr;

    if (!mRenderer) {
        mRenderer = new ZNCoreViewRenderer(this);
        connect(mRenderer, &ZNCoreViewRenderer::finished, this, &ZNCoreViewController::onRenderFinished);
    }
    if (mRenderer->start(request))
        ++mRenderCount;
}

void ZNCoreViewController::onRenderFinished(const ZNCoreViewRenderResult &result)
{
    // Results made for an earlier provider, or before a deactivation, are
    // not this view's any more.
    if (result.generation == mGeneration && mView) {
        if (result.error == 0) {
            mView->setPatch(result.after, result.before, result.rectAt100);
            ++mShownCount;
            emit imageShown();
        } else if (result.error != 1007) {
            ZN_LOG_EVENT(result.error);
        }
    }
    startRenderIfNeeded();
}

// --- Zoom -------------------------------------------------------------------

void ZNCoreViewController::applyZoom(double magnification)
{
    if (!mView)
        return;
    mView->setZoom(magnification);
    if (magnification > 0.0 && mPendingCenter)
        mView->setCenter(*mPendingCenter);
    mPendingCenter.reset();
}

void ZNCoreViewController::zoomToMag(double magnification, bool animated)
{
    if (animated) {
        smoothZoomToMag(magnification);
        return;
    }
    stopAnimation();
    applyZoom(magnification);
}

void ZNCoreViewController::zoomToFit(bool animated)
{
    zoomToMag(0.0, animated);
}

void ZNCoreViewController::setZoom(double magnification)
{
    zoomToMag(magnification, false);
}

double ZNCoreViewController::nextZoomStop(bool in) const
{
    const double current = screenMag();
    const double fit = calcFitMag();
    if (current <= 0.0)
        return -1.0;
    double best = -1.0;
    auto consider = [&](double stop) {
        const bool beyond = in ? stop > current * (1.0 + 1e-6) : stop < current * (1.0 - 1e-6);
        if (beyond && (best < 0.0 || (in ? stop < best : stop > best)))
            best = stop;
    };
    for (double stop : kZoomStops)
        consider(stop);
    consider(fit);
    if (best > 0.0 && best == fit)
        return 0.0;
    return best;
}

void ZNCoreViewController::zoomIn(bool animated)
{
    const double stop = nextZoomStop(true);
    if (stop >= 0.0)
        zoomToMag(stop, animated);
}

void ZNCoreViewController::zoomOut(bool animated)
{
    const double stop = nextZoomStop(false);
    if (stop >= 0.0)
        zoomToMag(stop, animated);
}

void ZNCoreViewController::stopAnimation()
{
    if (!mZoomAnimation)
        return;
    QVariantAnimation *animation = mZoomAnimation;
    mZoomAnimation = nullptr;
    animation->stop();
    delete animation;
    endDownSampleMode();
}

bool ZNCoreViewController::isSmoothZooming() const
{
    return mZoomAnimation || mSliderZoom;
}

void ZNCoreViewController::smoothZoomToMag(double magnification)
{
    stopAnimation();
    const double from = screenMag();
    const double to = magnification > 0.0 ? magnification : calcFitMag();
    if (from <= 0.0 || to <= 0.0 || std::abs(from - to) < 1e-9) {
        applyZoom(magnification);
        return;
    }
    beginDownSampleMode();
    mZoomAnimation = new QVariantAnimation(this);
    mZoomAnimation->setDuration(kSmoothZoomMs);
    mZoomAnimation->setStartValue(from);
    mZoomAnimation->setEndValue(to);
    mZoomAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(mZoomAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (mView)
            mView->setZoom(value.toDouble());
    });
    connect(mZoomAnimation, &QVariantAnimation::finished, this, [this, magnification] {
        QVariantAnimation *animation = mZoomAnimation;
        mZoomAnimation = nullptr;
        if (animation)
            animation->deleteLater();
        // Land exactly: fit stays fit when the view is resized later.
        applyZoom(magnification);
        endDownSampleMode();
    });
    mZoomAnimation->start();
}

void ZNCoreViewController::smoothZoomBegin(bool downSample)
{
    stopAnimation();
    if (mSliderZoom)
        smoothZoomEnd();
    mSliderZoom = true;
    mSliderDownSample = downSample;
    if (downSample)
        beginDownSampleMode();
}

void ZNCoreViewController::smoothZoomChangedMag(double magnification)
{
    stopAnimation();
    // At or below the fit the view is fitted (the slider's least value).
    const double fit = calcFitMag();
    applyZoom(magnification > 0.0 && magnification > fit + 1e-9 ? magnification : 0.0);
}

void ZNCoreViewController::smoothZoomEnd()
{
    if (!mSliderZoom)
        return;
    mSliderZoom = false;
    if (mSliderDownSample)
        endDownSampleMode();
    mSliderDownSample = false;
}

void ZNCoreViewController::setViewCenterRI(const QPointF &imagePoint)
{
    if (!mView)
        return;
    if (mView->zoom() == 0.0)
        mPendingCenter = imagePoint;
    else
        mView->setCenter(imagePoint);
}

double ZNCoreViewController::viewMag() const
{
    return mView ? mView->zoom() : 0.0;
}

double ZNCoreViewController::screenMag() const
{
    return mView ? mView->scale() : 0.0;
}

double ZNCoreViewController::calcFitMag() const
{
    return mView ? mView->fitScale() : 0.0;
}

QRectF ZNCoreViewController::viewROI() const
{
    return mView ? mView->visibleImageRect() : QRectF();
}

void ZNCoreViewController::setPreviewQuality(int quality)
{
    mPreviewQuality = quality;
    applyQuality();
}

void ZNCoreViewController::applyQuality()
{
    if (mView)
        mView->setSmoothScaling(mPreviewQuality != 1);
}

void ZNCoreViewController::enableGestures()
{
    if (mGestures)
        return;
    mGestures = true;
    if (mView) {
        mView->installEventFilter(this);
        mView->grabGesture(Qt::PinchGesture);
    }
}

void ZNCoreViewController::setBackgroundColor(const QColor &color)
{
    mBackground = color;
    if (mView)
        mView->setBackgroundColor(color);
}

void ZNCoreViewController::panToRI(const QPointF &imagePoint)
{
    if (mView && mView->zoom() != 0.0)
        mView->setCenter(imagePoint);
}

void ZNCoreViewController::zoomAbout(double factor, const QPointF &viewPoint)
{
    if (!mView || mView->scale() <= 0.0 || factor <= 0.0)
        return;
    const double fit = mView->fitScale();
    const QPointF anchor = mView->viewToImage(viewPoint);
    const double next = std::min(mView->scale() * factor, std::max(kMaxGestureMag, fit));
    stopAnimation();
    if (next <= fit) {
        mView->setZoom(0.0);
        return;
    }
    // Keep the image point under the pointer where it is (in its pane).
    QPointF local = viewPoint;
    const QPointF second = mView->secondPaneOffset();
    if (!second.isNull() && local.x() >= second.x() && local.y() >= second.y())
        local -= second;
    const QSizeF pane = mView->paneSize();
    const QPointF middle(pane.width() / 2.0, pane.height() / 2.0);
    mPendingCenter.reset();
    mView->setZoom(next);
    mView->setCenter(anchor - (local - middle) / next);
}

bool ZNCoreViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (!mGestures || watched != mView)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        if (delta == 0)
            break;
        zoomAbout(std::pow(kWheelStep, delta), wheel->position());
        return true;
    }
    case QEvent::Gesture: {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomAbout(pinch->scaleFactor(), mView->mapFromGlobal(pinch->centerPoint()));
            gestures->accept(pinch);
            return true;
        }
        break;
    }
    case QEvent::NativeGesture: {
        auto *native = static_cast<QNativeGestureEvent *>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            zoomAbout(1.0 + native->value(), native->position());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ZNCoreViewController::onComputerSleep()
{
    mAsleep = true;
    if (mView)
        mView->setUpdatesEnabled(false);
}

void ZNCoreViewController::onComputerWake()
{
    mAsleep = false;
    if (mView) {
        mView->setUpdatesEnabled(true);
        mView->update();
    }
}
