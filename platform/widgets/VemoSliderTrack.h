#pragma once

#include <QtGui/QGradient>
#include <QtWidgets/QWidget>

#include <array>

class QHBoxLayout;
class QJsonArray;
class VemoIntLineEditBase;
class VemoLabel;

// Handles of a slider track, as flags: the value handle alone is the usual
// slider; lower and upper bound a range, all three make a levels control.
enum VemoSliderHandle : int {
    VemoSliderValueHandle = 1,
    VemoSliderLowerHandle = 2,
    VemoSliderUpperHandle = 4,
};

// The track the slider-and-number widgets draw and drag: integer positions
// from minimum to maximum, one to three handles kept in order (lower <=
// value <= upper), an optional colour gradient along the groove. It only
// reports gestures; the widgets that own it turn positions into values and
// decide what to emit. A press is always followed by exactly one released;
// moved comes only for positions that actually changed during the press; a
// key press gives one stepped. The wheel is left to the parent, so scrolling
// a pane never changes a value by accident.
class VemoSliderTrack : public QWidget
{
    Q_OBJECT
public:
    explicit VemoSliderTrack(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return mMinimum; }
    int maximum() const { return mMaximum; }
    void setPageStep(int step) { mPageStep = step > 0 ? step : 1; }
    int pageStep() const { return mPageStep; }

    // Which handles are shown and can be dragged (VemoSliderHandle flags).
    void setHandles(int flags);
    int handles() const { return mHandles; }
    // Positions; setting never emits. Positions are clamped to the range
    // and to the neighbouring shown handles.
    int position(VemoSliderHandle handle) const;
    void setPosition(VemoSliderHandle handle, int position);
    bool isDragging() const { return mActive != 0 && mPressed; }
    // The handle that keys move: the last one pressed, else the value handle
    // when shown, else the lower one.
    VemoSliderHandle keyHandle() const;

    void setGradientStops(const QGradientStops &stops);
    const QGradientStops &gradientStops() const { return mStops; }

    // The x coordinate of a position's centre, and the position under an x
    // coordinate (used by the mouse handling and by tests).
    int xForPosition(int position) const;
    int positionForX(int x) const;

    // Gradient stops from a descriptor's colour array (see IZNSliderWidget);
    // entries that are no colour are skipped; fewer than one colour gives none.
    static QGradientStops stopsFromJson(const QJsonArray &colors);
    // Hue spectra: full colours, light (highlight) and dark (shadow) ones.
    static QGradientStops hueStops(int variant);

    // Lays out label, track and number field in one row on owner.
    static QHBoxLayout *buildRow(QWidget *owner, VemoLabel *label, VemoSliderTrack *track,
                                 VemoIntLineEditBase *edit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pressed(int handle);
    void moved(int handle, int position);
    void released(int handle, bool movedDuringPress);
    void stepped(int handle, int position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static int slot(VemoSliderHandle handle);
    VemoSliderHandle nearestHandle(int x) const;
    bool moveActiveTo(int position);
    void finishPress();
    QRect grooveRect() const;

    int mMinimum = 0;
    int mMaximum = 100;
    int mPageStep = 10;
    int mHandles = VemoSliderValueHandle;
    std::array<int, 3> mPositions{{0, 0, 0}}; // lower, value, upper
    QGradientStops mStops;
    int mActive = 0;
    int mLastPressed = 0;
    bool mPressed = false;
    bool mMovedDuringPress = false;
};
