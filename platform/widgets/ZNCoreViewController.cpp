#include "platform/widgets/ZNCoreViewController.h"

#include "platform/document/ZNDocImageReader.h"

#include "platform/widgets/ZNCoreView.h"

#include <QtGui/QNativeGestureEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QGestureEvent>
#include <QtWidgets/QPinchGesture>

#include <algorithm>
#include <cmath>

namespace {
// The largest magnification the gestures reach.
constexpr double kMaxGestureMag = 32.0;
// One wheel notch (120 units) zooms by about a fifth.
constexpr double kWheelStep = 1.0015;
} // namespace

ZNCoreViewController::ZNCoreViewController(QObject *parent)
    : QObject(parent)
{
}

ZNCoreViewController::~ZNCoreViewController() = default;

void ZNCoreViewController::setView(ZNCoreView *view)
{
    if (mView == view)
        return;
    if (mView) {
        disconnect(mViewConnection);
        mView->removeEventFilter(this);
    }
    mView = view;
    if (!mView)
        return;
    if (mBackground.isValid())
        mView->setBackgroundColor(mBackground);
    applyQuality();
    mViewConnection = connect(mView, &ZNCoreView::viewChanged, this, [this] { emit roiChangedRI(viewROI()); });
    if (mGestures) {
        mView->installEventFilter(this);
        mView->grabGesture(Qt::PinchGesture);
    }
    emit roiChangedRI(viewROI());
}

int ZNCoreViewController::showImageFile(const QString &path)
{
    // Through the document layer's reader: it knows the camera formats
    // (HEIF, raw previews) and turns the photo upright.
    QImage image;
    const int result = ZNDocReadImage(path, QSize(), image);
    if (result != 0)
        return result;
    if (mView) {
        mView->setZoom(0.0);
        mView->setImage(image);
    }
    return 0;
}

void ZNCoreViewController::zoomToFit()
{
    if (mView)
        mView->setZoom(0.0);
}

void ZNCoreViewController::setZoom(double magnification)
{
    if (mView)
        mView->setZoom(magnification);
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
    if (next <= fit) {
        mView->setZoom(0.0);
        return;
    }
    // Keep the image point under the pointer where it is.
    const QPointF middle(mView->width() / 2.0, mView->height() / 2.0);
    mView->setZoom(next);
    mView->setCenter(anchor - (viewPoint - middle) / next);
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
