#include "platform/widgets/ZNCoreView.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>

namespace {

// The centre coordinate along one side: the middle of the image when it is
// no larger than the view, else as asked but showing no background.
double clampCenter(double wanted, double imageSide, double viewSide, double scale)
{
    const double half = viewSide / (2.0 * scale);
    if (imageSide * scale <= viewSide)
        return imageSide / 2.0;
    return std::clamp(wanted, half, imageSide - half);
}

} // namespace

bool ZNCoreViewDisplayModeIsComparison(uint32_t mode)
{
    switch (mode) {
    case kZNCoreViewDisplaySideBySideH:
    case kZNCoreViewDisplaySplitH:
    case kZNCoreViewDisplaySideBySideV:
    case kZNCoreViewDisplaySplitV:
        return true;
    default:
        return false;
    }
}

ZNCoreView::ZNCoreView(QWidget *parent)
    : QWidget(parent)
    , mBackground(QColor(0x26, 0x26, 0x26))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    setFocusPolicy(Qt::ClickFocus);
}

void ZNCoreView::setImage(const QImage &image)
{
    mImage = image;
    mImageSize = image.size();
    mPatch = QImage();
    mBeforePatch = QImage();
    mPatchRect = QRectF();
    mCenter = QPointF(image.width() / 2.0, image.height() / 2.0);
    update();
    emit viewChanged();
}

void ZNCoreView::setImageSize(const QSize &size)
{
    const bool hadImage = !mImage.isNull();
    mImage = QImage();
    if (size == mImageSize && !hadImage)
        return;
    mImageSize = size;
    mCenter = QPointF(size.width() / 2.0, size.height() / 2.0);
    update();
    emit viewChanged();
}

void ZNCoreView::setPatch(const QImage &after, const QImage &before, const QRectF &rectAt100)
{
    mPatch = after;
    mBeforePatch = before;
    mPatchRect = rectAt100;
    update();
}

void ZNCoreView::clearPatch()
{
    setPatch(QImage(), QImage(), QRectF());
}

void ZNCoreView::setDisplayMode(uint32_t mode)
{
    if (!ZNCoreViewDisplayModeIsComparison(mode))
        mode = kZNCoreViewDisplaySingle;
    if (mode == mDisplayMode)
        return;
    mDisplayMode = mode;
    update();
    // Side by side the panes are smaller: the fit and the region change.
    emit viewChanged();
}

bool ZNCoreView::sideBySide() const
{
    return mDisplayMode == kZNCoreViewDisplaySideBySideH || mDisplayMode == kZNCoreViewDisplaySideBySideV;
}

QSizeF ZNCoreView::paneSize() const
{
    if (mDisplayMode == kZNCoreViewDisplaySideBySideH)
        return QSizeF(width() / 2.0, height());
    if (mDisplayMode == kZNCoreViewDisplaySideBySideV)
        return QSizeF(width(), height() / 2.0);
    return QSizeF(size());
}

QPointF ZNCoreView::secondPaneOffset() const
{
    if (mDisplayMode == kZNCoreViewDisplaySideBySideH)
        return QPointF(width() / 2.0, 0.0);
    if (mDisplayMode == kZNCoreViewDisplaySideBySideV)
        return QPointF(0.0, height() / 2.0);
    return QPointF();
}

void ZNCoreView::setBackgroundColor(const QColor &color)
{
    mBackground = color;
    update();
}

void ZNCoreView::setZoom(double zoom)
{
    const double next = zoom < 0.0 ? 0.0 : zoom;
    if (next == mZoom)
        return;
    // Keep the point now in the middle there at the new magnification.
    mCenter = center();
    mZoom = next;
    update();
    emit viewChanged();
}

void ZNCoreView::setCenter(const QPointF &imagePoint)
{
    const QPointF before = center();
    mCenter = imagePoint;
    mCenter = center(); // keep the stored value within the limits
    if (mCenter == before)
        return;
    update();
    emit viewChanged();
}

QPointF ZNCoreView::center() const
{
    const double s = scale();
    if (s <= 0.0)
        return mCenter;
    const QSizeF pane = paneSize();
    return QPointF(clampCenter(mCenter.x(), mImageSize.width(), pane.width(), s),
                   clampCenter(mCenter.y(), mImageSize.height(), pane.height(), s));
}

double ZNCoreView::fitScale() const
{
    const QSizeF pane = paneSize();
    if (mImageSize.isEmpty() || pane.width() <= 0 || pane.height() <= 0)
        return 0.0;
    return std::min(pane.width() / mImageSize.width(), pane.height() / mImageSize.height());
}

double ZNCoreView::scale() const
{
    const double fit = fitScale();
    if (fit <= 0.0)
        return 0.0;
    return mZoom == 0.0 ? fit : mZoom;
}

QRectF ZNCoreView::imageRect() const
{
    const double s = scale();
    if (s <= 0.0)
        return QRectF();
    const QSizeF size(mImageSize.width() * s, mImageSize.height() * s);
    const QPointF c = center();
    const QSizeF pane = paneSize();
    return QRectF(QPointF(pane.width() / 2.0 - c.x() * s, pane.height() / 2.0 - c.y() * s), size);
}

QRectF ZNCoreView::visibleImageRect() const
{
    const double s = scale();
    if (s <= 0.0)
        return QRectF();
    const QSizeF pane = paneSize();
    const QRectF drawn = imageRect();
    const QRectF shown((QPointF(0, 0) - drawn.topLeft()) / s, pane / s);
    return shown.intersected(QRectF(QPointF(0, 0), QSizeF(mImageSize)));
}

QPointF ZNCoreView::viewToImage(const QPointF &viewPoint) const
{
    const double s = scale();
    if (s <= 0.0)
        return QPointF();
    QPointF point = viewPoint;
    const QPointF second = secondPaneOffset();
    if (sideBySide() && (point.x() >= second.x() && point.y() >= second.y()))
        point -= second;
    return (point - imageRect().topLeft()) / s;
}

QPointF ZNCoreView::imageToView(const QPointF &imagePoint) const
{
    const double s = scale();
    if (s <= 0.0)
        return QPointF();
    return imageRect().topLeft() + imagePoint * s;
}

void ZNCoreView::setSmoothScaling(bool smooth)
{
    mSmooth = smooth;
    update();
}

void ZNCoreView::drawPatch(QPainter &painter, const QImage &patch, const QPointF &paneOffset) const
{
    const double s = scale();
    if (patch.isNull() || mPatchRect.isEmpty() || s <= 0.0)
        return;
    const QRectF target(imageToView(mPatchRect.topLeft()) + paneOffset, mPatchRect.size() * s);
    painter.drawImage(target, patch);
}

void ZNCoreView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), mBackground);
    if (scale() <= 0.0)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, mSmooth);
    if (!mImage.isNull()) {
        // A whole image has no "before": every pane shows it.
        painter.drawImage(imageRect(), mImage);
        if (sideBySide())
            painter.drawImage(imageRect().translated(secondPaneOffset()), mImage);
        return;
    }
    const QImage &before = mBeforePatch.isNull() ? mPatch : mBeforePatch;
    const QSizeF pane = paneSize();
    switch (mDisplayMode) {
    case kZNCoreViewDisplaySideBySideH:
    case kZNCoreViewDisplaySideBySideV: {
        const QPointF second = secondPaneOffset();
        painter.save();
        painter.setClipRect(QRectF(QPointF(0, 0), pane));
        drawPatch(painter, before, QPointF());
        painter.setClipRect(QRectF(second, pane));
        drawPatch(painter, mPatch, second);
        painter.restore();
        break;
    }
    case kZNCoreViewDisplaySplitH:
    case kZNCoreViewDisplaySplitV: {
        const bool horizontal = mDisplayMode == kZNCoreViewDisplaySplitH;
        const QRectF first = horizontal ? QRectF(0, 0, width() / 2.0, height()) : QRectF(0, 0, width(), height() / 2.0);
        const QRectF rest = horizontal ? QRectF(first.right(), 0, width() - first.width(), height())
                                       : QRectF(0, first.bottom(), width(), height() - first.height());
        painter.save();
        painter.setClipRect(first);
        drawPatch(painter, before, QPointF());
        painter.setClipRect(rest);
        drawPatch(painter, mPatch, QPointF());
        painter.restore();
        // Without a line the seam between "before" and "after" is invisible
        // wherever the two halves look alike; a light line with a dark edge
        // shows on bright and dark photos.
        const QPointF from = horizontal ? first.topRight() : first.bottomLeft();
        const QPointF to = horizontal ? first.bottomRight() : first.bottomRight();
        const QPointF edge = horizontal ? QPointF(-1, 0) : QPointF(0, -1);
        painter.setPen(QPen(QColor(0, 0, 0, 150), 1));
        painter.drawLine(from + edge, to + edge);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 1));
        painter.drawLine(from, to);
        break;
    }
    default:
        drawPatch(painter, mPatch, QPointF());
        break;
    }
}

void ZNCoreView::resizeEvent(QResizeEvent *event)
{
    emit willResize(size());
    QWidget::resizeEvent(event);
    emit viewChanged();
    emit didResize(size());
}

void ZNCoreView::setPanByDrag(bool on)
{
    mPanByDrag = on;
    if (!on && mPanning) {
        mPanning = false;
        unsetCursor();
    }
}

void ZNCoreView::mousePressEvent(QMouseEvent *event)
{
    if (mPanByDrag && event->button() == Qt::LeftButton && scale() > 0) {
        mPanning = true;
        mPanAnchor = event->position();
        mPanCenter = center();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void ZNCoreView::mouseMoveEvent(QMouseEvent *event)
{
    if (mPanning && (event->buttons() & Qt::LeftButton)) {
        // The image point under the pointer stays under it.
        const double s = scale();
        if (s > 0)
            setCenter(mPanCenter - (event->position() - mPanAnchor) / s);
    }
    emit mouseMove(event);
    QWidget::mouseMoveEvent(event);
}

void ZNCoreView::mouseReleaseEvent(QMouseEvent *event)
{
    if (mPanning && event->button() == Qt::LeftButton) {
        mPanning = false;
        unsetCursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void ZNCoreView::keyPressEvent(QKeyEvent *event)
{
    emit keyPressed(event);
    QWidget::keyPressEvent(event);
}

void ZNCoreView::keyReleaseEvent(QKeyEvent *event)
{
    emit keyReleased(event);
    QWidget::keyReleaseEvent(event);
}

void ZNCoreView::enterToolbar()
{
    if (mToolbarActive)
        return;
    mToolbarActive = true;
    emit toolbarActiveChanged(true);
}

void ZNCoreView::leaveToolbar()
{
    if (!mToolbarActive)
        return;
    mToolbarActive = false;
    emit toolbarActiveChanged(false);
}

void ZNCoreView::setInToolbar(bool inToolbar)
{
    mInToolbar = inToolbar;
}
