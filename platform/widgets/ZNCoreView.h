#pragma once

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

// The preview view: draws one image on a background colour, either fitted
// into the view (zoom 0) or at a fixed magnification centred on the view.
class ZNCoreView : public QWidget
{
    Q_OBJECT
public:
    explicit ZNCoreView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return mImage; }
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return mBackground; }
    // 0 fits the image into the view; any other value is the magnification.
    void setZoom(double zoom);
    double zoom() const { return mZoom; }
    // The rectangle the image is drawn into, in view coordinates.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage mImage;
    QColor mBackground;
    double mZoom = 0.0;
};
