#pragma once

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class QMouseEvent;

// The preview view: draws one image on a background colour, either fitted
// into the view (zoom 0) or at a fixed magnification around a centre point
// of the image. The centre is kept inside what the image allows: an image
// side larger than the view never shows background beyond its edge, a
// smaller side stays centred.
class ZNCoreView : public QWidget
{
    Q_OBJECT
public:
    explicit ZNCoreView(QWidget *parent = nullptr);

    // A new image starts centred.
    void setImage(const QImage &image);
    const QImage &image() const { return mImage; }
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return mBackground; }
    // 0 fits the image into the view; any other value is the magnification.
    void setZoom(double zoom);
    double zoom() const { return mZoom; }
    // The image point shown at the middle of the view (image pixels), as
    // kept inside the image's limits.
    void setCenter(const QPointF &imagePoint);
    QPointF center() const;
    // The magnification in effect: the zoom, or the fitting scale at zoom 0;
    // 0 without an image.
    double scale() const;
    // The scale that fits the image into the view; 0 without an image.
    double fitScale() const;
    // The rectangle the image is drawn into, in view coordinates.
    QRectF imageRect() const;
    // The part of the image that is visible, in image pixels.
    QRectF visibleImageRect() const;
    QPointF viewToImage(const QPointF &viewPoint) const;
    QPointF imageToView(const QPointF &imagePoint) const;
    // Smooth (true, the default) or fast scaling when drawing.
    void setSmoothScaling(bool smooth);
    bool smoothScaling() const { return mSmooth; }

    // A bar laid over or beside the view tells it when the pointer comes
    // onto the bar (enterToolbar) and when it has gone from the bar for
    // good (leaveToolbar); in between, the pointer is the bar's, and tools
    // drawing hover marks on the view leave them off. setInToolbar follows
    // the pointer over the bar itself.
    void enterToolbar();
    void leaveToolbar();
    bool isToolbarActive() const { return mToolbarActive; }
    void setInToolbar(bool inToolbar);
    bool isInToolbar() const { return mInToolbar; }

signals:
    // The image, zoom, centre or size changed: the visible region may differ.
    void viewChanged();
    // Every mouse move the view receives (moves without a button held only
    // with mouse tracking on). The event lives for the emission only.
    void mouseMove(QMouseEvent *event);
    // enterToolbar and leaveToolbar, once per change.
    void toolbarActiveChanged(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage mImage;
    QColor mBackground;
    double mZoom = 0.0;
    QPointF mCenter;
    bool mSmooth = true;
    bool mToolbarActive = false;
    bool mInToolbar = false;
};
