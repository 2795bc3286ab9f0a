#include "platform/widgets/VemoFramePane.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLayout>

namespace {
constexpr qreal kRadius = 4.0;
} // namespace

VemoFramePane::VemoFramePane(QWidget *parent)
    : VemoWidget(parent)
{
}

void VemoFramePane::setPaneStyle(int style)
{
    mPaneStyle = style;
    update();
}

void VemoFramePane::setPaneBorderStyle(int style)
{
    mBorderStyle = style;
    update();
}

void VemoFramePane::setPanePart(int part)
{
    mPanePart = part;
    update();
}

void VemoFramePane::setBackgroundPaneRole(int role)
{
    mBackgroundRole = role;
    update();
}

void VemoFramePane::setPaneExpanded(bool expanded)
{
    mExpanded = expanded;
    update();
}

void VemoFramePane::setPaneSelectionState(int state)
{
    if (state == mSelectionState)
        return;
    mSelectionState = state;
    update();
    emit paneSelectionStateChanged(state);
}

void VemoFramePane::setPaneSelected(bool selected)
{
    setPaneSelectionState(selected ? SelectionTarget : SelectionNone);
}

void VemoFramePane::setPaneSelectionVisible(bool visible)
{
    mSelectionVisible = visible;
    update();
}

void VemoFramePane::setPaneHovered(bool hovered)
{
    mHovered = hovered;
    update();
}

void VemoFramePane::setPaneIsFirst(bool first)
{
    mFirst = first;
    update();
}

void VemoFramePane::setPaneIsLast(bool last)
{
    mLast = last;
    update();
}

void VemoFramePane::updatePaneStates(QLayout *layout)
{
    if (!layout)
        return;
    QList<VemoFramePane *> panes;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *pane = qobject_cast<VemoFramePane *>(layout->itemAt(i)->widget()))
            if (!pane->isHidden())
                panes.append(pane);
    for (int i = 0; i < panes.size(); ++i) {
        panes[i]->setPaneIsFirst(i == 0);
        panes[i]->setPaneIsLast(i == panes.size() - 1);
    }
}

QColor VemoFramePane::frameBackground() const
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    QColor base = theme.paneBackgroundColor(isEnabled() ? QPalette::Active : QPalette::Disabled);
    switch (mPaneStyle) {
    case 1:
        base = base.darker(115);
        break;
    case 2:
        base = base.lighter(112);
        break;
    default:
        break;
    }
    if (mHovered && mPanePart != PartContent)
        base = base.lighter(106);
    return base;
}

void VemoFramePane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (mPanePart == PartContent) {
        p.fillRect(rect(), frameBackground());
        return;
    }
    // Only the outer corners of a group are rounded.
    const qreal top = mFirst || mPanePart == PartHeader ? kRadius : 0;
    const qreal bottom = mLast || mPanePart == PartBody ? kRadius : 0;
    QPainterPath path;
    path.moveTo(r.left(), r.top() + top);
    path.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
    path.lineTo(r.right() - top, r.top());
    path.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottom);
    path.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    path.lineTo(r.left() + bottom, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    path.closeSubpath();
    p.fillPath(path, frameBackground());

    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    if (mSelectionVisible && mSelectionState != SelectionNone) {
        QColor accent = theme.accentColor();
        qreal width = 2.0;
        if (mSelectionState == SelectionContainsTarget) {
            // The weaker look: the pane only holds the target.
            accent.setAlphaF(0.55);
            width = 1.0;
        }
        p.setPen(QPen(accent, width));
        p.drawPath(path);
    } else if (mBorderStyle == 1) {
        p.setPen(QPen(theme.color(QPalette::Active, QPalette::Shadow), 1.0));
        p.drawPath(path);
    }
}
