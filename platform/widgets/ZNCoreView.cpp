#include "platform/widgets/ZNCoreView.h"

#include <QtGui/QPainter>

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
    update();
}

void ZNCoreView::setBackgroundColor(const QColor &color)
{
    mBackground = color;
    update();
}

void ZNCoreView::setZoom(double zoom)
{
    mZoom = zoom < 0.0 ? 0.0 : zoom;
    update();
}

QRectF ZNCoreView::imageRect() const
{
    if (mImage.isNull() || width() <= 0 || height() <= 0)
        return QRectF();
    double scale = mZoom;
    if (scale == 0.0) {
        scale = std::min(double(width()) / mImage.width(), double(height()) / mImage.height());
    }
    const QSizeF size(mImage.width() * scale, mImage.height() * scale);
    return QRectF(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
}

void ZNCoreView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), mBackground);
    if (mImage.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), mImage);
}
