#pragma once

#include "platform/widgets/ZNCoreViewController.h"

#include <QtCore/QSize>

class QWidget;

// The navigator: a small view showing the whole photo of a main view with
// the main view's visible region drawn over it as a rectangle. Dragging the
// rectangle, or pressing beside it, asks for the main view to be centred
// elsewhere (viewCenterChangedRI). The navigator takes its photo from the
// controller whose roiChangedRI reaches onROIChangedRI, scaled down to the
// navigator's size.
class ZNCoreViewControllerNav : public ZNCoreViewController
{
    Q_OBJECT
public:
    explicit ZNCoreViewControllerNav(QObject *parent = nullptr);
    ~ZNCoreViewControllerNav() override;

    void setView(ZNCoreView *view) override;
    // The main view's region last received, in the main image's pixels.
    QRectF regionRI() const { return mRegionRI; }
    // The rectangle drawn for it, in navigator view coordinates; empty when
    // the whole photo is visible or nothing is known.
    QRectF regionRect() const;
    QColor regionColor() const { return mRegionColor; }
    void setRegionColor(const QColor &color);
    // Shows the photo of the given main-view controller (scaled down) unless
    // it already does.
    void showPhotoOf(const ZNCoreViewController *source);

public slots:
    void onROIChangedRI(const QRectF &regionRI);

signals:
    // The image point (main image pixels) that the main view should centre.
    void viewCenterChangedRI(const QPointF &centerRI);

private:
    friend class ZNCoreViewNavOverlay;
    QPointF viewToSource(const QPointF &viewPoint) const;
    void pressAt(const QPointF &viewPoint);
    void dragTo(const QPointF &viewPoint);

    QPointer<QWidget> mOverlay;
    QRectF mRegionRI;
    QSize mSourceSize;
    qint64 mSourceImageKey = 0;
    QColor mRegionColor;
    QPointF mGrabOffsetRI;
    bool mDragging = false;
};
