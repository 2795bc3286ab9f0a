#pragma once

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstdint>

class QKeyEvent;
class QPainter;
class QMouseEvent;

// How a view shows a comparison of before and after.
enum ZNCoreViewDisplayMode : uint32_t {
    kZNCoreViewDisplaySingle = 0x6453696E,          // 'dSin'
    kZNCoreViewDisplaySideBySideH = 0x64534248,     // 'dSBH' before | after
    kZNCoreViewDisplaySplitH = 0x64537048,          // 'dSpH' left half before
    kZNCoreViewDisplaySideBySideV = 0x64534256,     // 'dSBV' before over after
    kZNCoreViewDisplaySplitV = 0x64537056,          // 'dSpV' top half before
};
// Whether the mode is one of the four comparison modes.
bool ZNCoreViewDisplayModeIsComparison(uint32_t mode);

// The preview view: draws one image on a background colour, either fitted
// into the view (zoom 0) or at a fixed magnification around a centre point
// of the image. The centre is kept inside what the image allows: an image
// side larger than the view never shows background beyond its edge, a
// smaller side stays centred.
//
// The image is either a whole QImage (setImage) or, for a view fed by a
// render thread, only its size at 100 % (setImageSize) and the latest
// rendered patches: pixels covering a rectangle of the image at 100 %,
// drawn scaled into place. A patch stays until the next one replaces it,
// so zooming and panning never show an empty view while a render runs.
//
// Display modes (four-character codes, see ZNCoreViewDisplayMode) split
// the view for a before/after comparison: side by side, the view is two
// panes showing the same region, "before" first; split, it is one pane
// whose left (or top) half shows "before". Geometry below (scale, centre,
// imageRect, visibleImageRect) is that of one pane, the first.
class ZNCoreView : public QWidget
{
    Q_OBJECT
public:
    explicit ZNCoreView(QWidget *parent = nullptr);

    // A new image starts centred. Drops any patch.
    void setImage(const QImage &image);
    const QImage &image() const { return mImage; }
    // Rendered mode: the image's size at 100 % without its pixels (the
    // whole image is dropped). A size other than the current one starts
    // centred; patches are kept (they stay in image coordinates).
    void setImageSize(const QSize &size);
    // The size the geometry works with: the image's, or the one set.
    QSize imageSize() const { return mImageSize; }
    // The latest render: after, and for a comparison before (may be null),
    // covering rectAt100 of the image at 100 %.
    void setPatch(const QImage &after, const QImage &before, const QRectF &rectAt100);
    void clearPatch();
    const QImage &patch() const { return mPatch; }
    const QImage &beforePatch() const { return mBeforePatch; }
    QRectF patchRect() const { return mPatchRect; }
    // A ZNCoreViewDisplayMode; an unknown code counts as single.
    void setDisplayMode(uint32_t mode);
    uint32_t displayMode() const { return mDisplayMode; }
    // The size of one pane (the whole view unless side by side).
    QSizeF paneSize() const;
    // Where the second pane starts (side by side; (0, 0) otherwise).
    QPointF secondPaneOffset() const;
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
    // A point in either pane to image pixels; image pixels to the first
    // pane.
    QPointF viewToImage(const QPointF &viewPoint) const;
    QPointF imageToView(const QPointF &imagePoint) const;
    // A drag with the left button moves the image under the pointer (on by
    // default: the pan-and-zoom tool's behaviour); a tool that takes the
    // mouse itself turns it off.
    void setPanByDrag(bool on);
    bool panByDrag() const { return mPanByDrag; }
    bool isPanning() const { return mPanning; }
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
    // Around the handling of a new size (viewChanged comes in between).
    void willResize(const QSize &size);
    void didResize(const QSize &size);
    // Keys pressed and released while the view has the focus. The event
    // lives for the emission only.
    void keyPressed(QKeyEvent *event);
    void keyReleased(QKeyEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool sideBySide() const;
    void drawPatch(QPainter &painter, const QImage &patch, const QPointF &paneOffset) const;

    QImage mImage;
    QSize mImageSize;
    bool mPanByDrag = true;
    bool mPanning = false;
    QPointF mPanAnchor;
    QPointF mPanCenter;
    QImage mPatch;
    QImage mBeforePatch;
    QRectF mPatchRect;
    uint32_t mDisplayMode = kZNCoreViewDisplaySingle;
    QColor mBackground;
    double mZoom = 0.0;
    QPointF mCenter;
    bool mSmooth = true;
    bool mToolbarActive = false;
    bool mInToolbar = false;
};
