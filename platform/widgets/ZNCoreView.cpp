#include "platform/widgets/ZNCoreView.h"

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

ZNCoreView::ZNCoreView(QWidget *parent)
    : QWidget(parent)
    , mBackground(QColor(0x26, 0x26, 0x26))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

void ZNCoreView::setImage(const QImage &image)
{
    mImage = image;
    mCenter = QPointF(image.width() / 2.0, image.height() / 2.0);
    update();
    emit viewChanged();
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
    return QPointF(clampCenter(mCenter.x(), mImage.width(), width(), s),
                   clampCenter(mCenter.y(), mImage.height(), height(), s));
}

double ZNCoreView::fitScale() const
{
    if (mImage.isNull() || width() <= 0 || height() <= 0)
        return 0.0;
    return std::min(double(width()) / mImage.width(), double(height()) / mImage.height());
}

double ZNCoreView::scale() const
{
    if (mImage.isNull() || width() <= 0 || height() <= 0)
        return 0.0;
    return mZoom == 0.0 ? fitScale() : mZoom;
}

QRectF ZNCoreView::imageRect() const
{
    const double s = scale();
    if (s <= 0.0)
        return QRectF();
    const QSizeF size(mImage.width() * s, mImage.height() * s);
    const QPointF c = center();
    return QRectF(QPointF(width() / 2.0 - c.x() * s, height() / 2.0 - c.y() * s), size);
}

QRectF ZNCoreView::visibleImageRect() const
{
    const double s = scale();
    if (s <= 0.0)
        return QRectF();
    const QRectF shown(viewToImage(QPointF(0, 0)), viewToImage(QPointF(width(), height())));
    return shown.intersected(QRectF(QPointF(0, 0), QSizeF(mImage.size())));
}

QPointF ZNCoreView::viewToImage(const QPointF &viewPoint) const
{
    const double s = scale();
    if (s <= 0.0)
        return QPointF();
    const QRectF drawn = imageRect();
    return (viewPoint - drawn.topLeft()) / s;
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

void ZNCoreView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), mBackground);
    if (mImage.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, mSmooth);
    painter.drawImage(imageRect(), mImage);
}

void ZNCoreView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit viewChanged();
}

void ZNCoreView::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMove(event);
    QWidget::mouseMoveEvent(event);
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
