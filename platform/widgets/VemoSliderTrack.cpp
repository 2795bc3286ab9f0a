#include "platform/widgets/VemoSliderTrack.h"

#include "platform/widgets/VemoIntLineEditBase.h"
#include "platform/widgets/VemoLabel.h"
#include "platform/widgets/VemoStyleTheme.h"

#include <QtCore/QJsonArray>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr int kHandleRadius = 6;
constexpr int kMargin = kHandleRadius + 1;
constexpr int kGrooveHeight = 4;
constexpr VemoSliderHandle kOrder[3] = {VemoSliderLowerHandle, VemoSliderValueHandle, VemoSliderUpperHandle};
} // namespace

VemoSliderTrack::VemoSliderTrack(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    // Keys reach the track after a click; the tab chain of a pane runs
    // through the number fields only.
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int VemoSliderTrack::slot(VemoSliderHandle handle)
{
    switch (handle) {
    case VemoSliderLowerHandle:
        return 0;
    case VemoSliderUpperHandle:
        return 2;
    default:
        return 1;
    }
}

void VemoSliderTrack::setRange(int minimum, int maximum)
{
    mMinimum = minimum;
    mMaximum = std::max(minimum, maximum);
    // Re-clamp in order, lower first, so the handles stay sorted.
    for (VemoSliderHandle h : kOrder)
        setPosition(h, mPositions[slot(h)]);
    update();
}

void VemoSliderTrack::setHandles(int flags)
{
    flags &= VemoSliderValueHandle | VemoSliderLowerHandle | VemoSliderUpperHandle;
    flags = flags ? flags : int(VemoSliderValueHandle);
    // A range end that comes into view starts at its end of the track.
    if ((flags & VemoSliderLowerHandle) && !(mHandles & VemoSliderLowerHandle))
        mPositions[0] = mMinimum;
    if ((flags & VemoSliderUpperHandle) && !(mHandles & VemoSliderUpperHandle))
        mPositions[2] = mMaximum;
    mHandles = flags;
    for (VemoSliderHandle h : kOrder)
        setPosition(h, mPositions[slot(h)]);
    update();
}

int VemoSliderTrack::position(VemoSliderHandle handle) const
{
    return mPositions[slot(handle)];
}

void VemoSliderTrack::setPosition(VemoSliderHandle handle, int position)
{
    int low = mMinimum;
    int high = mMaximum;
    const int s = slot(handle);
    // Only handles that are shown hold their neighbours back.
    if (mHandles & handle) {
        for (int i = s - 1; i >= 0; --i) {
            if (mHandles & kOrder[i]) {
                low = std::max(low, mPositions[i]);
                break;
            }
        }
        for (int i = s + 1; i < 3; ++i) {
            if (mHandles & kOrder[i]) {
                high = std::min(high, mPositions[i]);
                break;
            }
        }
    }
    mPositions[s] = std::clamp(position, low, std::max(low, high));
    update();
}

VemoSliderHandle VemoSliderTrack::keyHandle() const
{
    if (mLastPressed && (mHandles & mLastPressed))
        return VemoSliderHandle(mLastPressed);
    if (mHandles & VemoSliderValueHandle)
        return VemoSliderValueHandle;
    return (mHandles & VemoSliderLowerHandle) ? VemoSliderLowerHandle : VemoSliderUpperHandle;
}

void VemoSliderTrack::setGradientStops(const QGradientStops &stops)
{
    mStops = stops;
    update();
}

QRect VemoSliderTrack::grooveRect() const
{
    return QRect(kMargin, (height() - kGrooveHeight) / 2, std::max(1, width() - 2 * kMargin), kGrooveHeight);
}

int VemoSliderTrack::xForPosition(int position) const
{
    const QRect groove = grooveRect();
    if (mMaximum == mMinimum)
        return groove.left();
    const double t = double(position - mMinimum) / double(mMaximum - mMinimum);
    return groove.left() + int(std::lround(t * (groove.width() - 1)));
}

int VemoSliderTrack::positionForX(int x) const
{
    const QRect groove = grooveRect();
    if (groove.width() <= 1)
        return mMinimum;
    const double t = std::clamp(double(x - groove.left()) / double(groove.width() - 1), 0.0, 1.0);
    return mMinimum + int(std::lround(t * double(mMaximum - mMinimum)));
}

VemoSliderHandle VemoSliderTrack::nearestHandle(int x) const
{
    VemoSliderHandle best = keyHandle();
    int bestDistance = INT_MAX;
    for (VemoSliderHandle h : kOrder) {
        if (!(mHandles & h))
            continue;
        const int d = std::abs(xForPosition(mPositions[slot(h)]) - x);
        // On a tie (handles on top of each other) take the one that can move
        // towards the pointer.
        const bool tieTowards = d == bestDistance
            && ((x > xForPosition(mPositions[slot(h)]) && h == VemoSliderUpperHandle)
                || (x < xForPosition(mPositions[slot(h)]) && h == VemoSliderLowerHandle));
        if (d < bestDistance || tieTowards) {
            best = h;
            bestDistance = d;
        }
    }
    return best;
}

bool VemoSliderTrack::moveActiveTo(int position)
{
    const VemoSliderHandle h = VemoSliderHandle(mActive);
    const int before = mPositions[slot(h)];
    setPosition(h, position);
    const int after = mPositions[slot(h)];
    if (after == before)
        return false;
    mMovedDuringPress = true;
    emit moved(mActive, after);
    return true;
}

void VemoSliderTrack::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || mPressed) {
        event->ignore();
        return;
    }
    const int x = int(event->position().x());
    mActive = nearestHandle(x);
    mLastPressed = mActive;
    mPressed = true;
    mMovedDuringPress = false;
    emit pressed(mActive);
    // A press beside the handle takes the handle there; a press on the
    // handle leaves it where it is until the pointer moves.
    if (std::abs(xForPosition(mPositions[slot(VemoSliderHandle(mActive))]) - x) > kHandleRadius)
        moveActiveTo(positionForX(x));
    event->accept();
}

void VemoSliderTrack::mouseMoveEvent(QMouseEvent *event)
{
    if (!mPressed) {
        event->ignore();
        return;
    }
    moveActiveTo(positionForX(int(event->position().x())));
    event->accept();
}

void VemoSliderTrack::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !mPressed) {
        event->ignore();
        return;
    }
    moveActiveTo(positionForX(int(event->position().x())));
    finishPress();
    event->accept();
}

void VemoSliderTrack::hideEvent(QHideEvent *event)
{
    // A press cut short still ends, so the owner's gesture is closed.
    finishPress();
    QWidget::hideEvent(event);
}

void VemoSliderTrack::finishPress()
{
    if (!mPressed)
        return;
    const int handle = mActive;
    const bool movedDuringPress = mMovedDuringPress;
    mPressed = false;
    mActive = 0;
    mMovedDuringPress = false;
    update();
    emit released(handle, movedDuringPress);
}

void VemoSliderTrack::keyPressEvent(QKeyEvent *event)
{
    if (mPressed) {
        event->ignore();
        return;
    }
    const VemoSliderHandle h = keyHandle();
    const int current = mPositions[slot(h)];
    int target = current;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        target = current - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        target = current + 1;
        break;
    case Qt::Key_PageDown:
        target = current - mPageStep;
        break;
    case Qt::Key_PageUp:
        target = current + mPageStep;
        break;
    case Qt::Key_Home:
        target = mMinimum;
        break;
    case Qt::Key_End:
        target = mMaximum;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    setPosition(h, target);
    if (mPositions[slot(h)] != current)
        emit stepped(h, mPositions[slot(h)]);
    event->accept();
}

void VemoSliderTrack::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

QSize VemoSliderTrack::sizeHint() const
{
    return QSize(120, 2 * kHandleRadius + 6);
}

QSize VemoSliderTrack::minimumSizeHint() const
{
    return QSize(40, 2 * kHandleRadius + 6);
}

void VemoSliderTrack::paintEvent(QPaintEvent *)
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    const int group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QRect groove = grooveRect();
    const qreal cy = groove.center().y() + 0.5;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (!mStops.isEmpty()) {
        QLinearGradient gradient(groove.left(), 0, groove.right(), 0);
        gradient.setStops(mStops);
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(groove).adjusted(0, -1, 0, 1), 3, 3);
    } else {
        p.setBrush(theme.sliderGrooveColor(group));
        p.drawRoundedRect(QRectF(groove), 2, 2);
        // The filled part runs from zero when the range holds it (a two-way
        // slider), else from the minimum; a range fills between its handles.
        int from;
        int to;
        if ((mHandles & VemoSliderLowerHandle) && (mHandles & VemoSliderUpperHandle)) {
            from = xForPosition(mPositions[0]);
            to = xForPosition(mPositions[2]);
        } else {
            const int origin = (mMinimum < 0 && mMaximum > 0) ? 0 : mMinimum;
            from = xForPosition(origin);
            to = xForPosition(mPositions[slot(keyHandle())]);
        }
        QRectF filled(std::min(from, to), groove.top(), std::abs(to - from), groove.height());
        p.setBrush(theme.accentColor(group));
        p.drawRoundedRect(filled, 2, 2);
    }

    QColor knob = theme.windowTextColor(group);
    p.setPen(QPen(theme.dropShadowColor(), 1));
    for (VemoSliderHandle h : kOrder) {
        if (!(mHandles & h))
            continue;
        QColor c = knob;
        if (mPressed && mActive == h)
            c = c.darker(115);
        else if (underMouse())
            c = c.lighter(110);
        p.setBrush(c);
        const qreal x = xForPosition(mPositions[slot(h)]) + 0.5;
        if (h == VemoSliderValueHandle) {
            p.drawEllipse(QPointF(x, cy), kHandleRadius, kHandleRadius);
        } else {
            // Range ends are half-discs facing inwards, so two handles on one
            // spot stay distinguishable.
            QPainterPath path;
            const QRectF box(x - kHandleRadius, cy - kHandleRadius, 2 * kHandleRadius, 2 * kHandleRadius);
            path.moveTo(x, cy - kHandleRadius);
            path.arcTo(box, 90, h == VemoSliderLowerHandle ? 180 : -180);
            path.closeSubpath();
            p.drawPath(path);
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(theme.accentColor(group), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

QGradientStops VemoSliderTrack::stopsFromJson(const QJsonArray &colors)
{
    QList<QPair<double, QColor>> entries;
    bool positioned = false;
    for (const QJsonValue &entry : colors) {
        const QJsonArray c = entry.toArray();
        if (c.size() == 3) {
            entries.append({-1.0, QColor(std::clamp(c[0].toInt(), 0, 255), std::clamp(c[1].toInt(), 0, 255),
                                         std::clamp(c[2].toInt(), 0, 255))});
        } else if (c.size() == 4) {
            positioned = true;
            entries.append({std::clamp(c[0].toDouble(), 0.0, 1.0),
                            QColor(std::clamp(c[1].toInt(), 0, 255), std::clamp(c[2].toInt(), 0, 255),
                                   std::clamp(c[3].toInt(), 0, 255))});
        }
    }
    QGradientStops stops;
    if (entries.isEmpty())
        return stops;
    const qsizetype n = entries.size();
    for (qsizetype i = 0; i < n; ++i) {
        double pos = entries[i].first;
        if (pos < 0.0 || !positioned)
            pos = n == 1 ? 0.0 : double(i) / double(n - 1);
        stops.append({pos, entries[i].second});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const QGradientStop &a, const QGradientStop &b) { return a.first < b.first; });
    if (stops.size() == 1)
        stops.append({1.0, stops.first().second});
    return stops;
}

QGradientStops VemoSliderTrack::hueStops(int variant)
{
    // Red, yellow, green, cyan, blue, magenta and back to red; the highlight
    // spectrum is paler, the shadow spectrum darker.
    QGradientStops stops;
    for (int i = 0; i <= 6; ++i) {
        const int hue = (i * 60) % 360;
        QColor c;
        switch (variant) {
        case 1:
            c = QColor::fromHsv(hue, 110, 255);
            break;
        case 2:
            c = QColor::fromHsv(hue, 255, 140);
            break;
        default:
            c = QColor::fromHsv(hue, 255, 255);
            break;
        }
        stops.append({i / 6.0, c});
    }
    return stops;
}

QHBoxLayout *VemoSliderTrack::buildRow(QWidget *owner, VemoLabel *label, VemoSliderTrack *track,
                                       VemoIntLineEditBase *edit)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(60);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(label);
    layout->addWidget(track, 1);
    layout->addWidget(edit);
    owner->setFocusProxy(edit);
    return layout;
}
