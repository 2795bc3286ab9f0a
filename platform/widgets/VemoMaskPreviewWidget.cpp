#include "platform/widgets/VemoMaskPreviewWidget.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QPainter>

namespace {
constexpr int kPreviewSide = 120;
}

VemoMaskPreviewWidget::VemoMaskPreviewWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VemoMaskPreviewWidget"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VemoMaskPreviewWidget::setMask(const QImage &mask)
{
    mMask = mask.convertToFormat(QImage::Format_Grayscale8);
    update();
}

void VemoMaskPreviewWidget::setPhoto(const QImage &photo)
{
    mPhoto = photo;
    update();
}

void VemoMaskPreviewWidget::setMaskVisible(bool visible)
{
    mMaskVisible = visible;
    update();
}

void VemoMaskPreviewWidget::setMaskingOverlayType(quint32 type, bool notify)
{
    if (type != kOverlaySolid && type != kOverlayRubylith)
        type = kOverlayGray;
    const bool changed = type != mOverlayType;
    mOverlayType = type;
    update();
    if (changed && notify)
        emit maskingOverlayTypeChanged(type);
}

QImage VemoMaskPreviewWidget::renderedPreview() const
{
    if (!mMaskVisible || mMask.isNull())
        return QImage();
    if (mOverlayType == kOverlayGray || mPhoto.isNull())
        return mMask.convertToFormat(QImage::Format_RGB32);

    // Colour overlay: red over the unselected parts, solid or half see-through.
    QImage result = mPhoto.scaled(mMask.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    const double strength = mOverlayType == kOverlaySolid ? 1.0 : 0.5;
    for (int y = 0; y < result.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(result.scanLine(y));
        const uchar *maskRow = mMask.constScanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            const double cover = strength * (255 - maskRow[x]) / 255.0;
            const QRgb p = row[x];
            row[x] = qRgb(int(qRed(p) + (255 - qRed(p)) * cover), int(qGreen(p) * (1.0 - cover)),
                          int(qBlue(p) * (1.0 - cover)));
        }
    }
    return result;
}

QSize VemoMaskPreviewWidget::sizeHint() const
{
    return QSize(kPreviewSide, kPreviewSide);
}

void VemoMaskPreviewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    painter.fillRect(rect(), theme.paneBackgroundColor());
    const QImage preview = renderedPreview();
    QRectF frame = QRectF(rect()).adjusted(4, 4, -4, -4);
    if (!preview.isNull()) {
        const QSizeF size = QSizeF(preview.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        frame = QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frame, preview);
    }
    painter.setPen(theme.windowTextColor(QPalette::Disabled));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}
