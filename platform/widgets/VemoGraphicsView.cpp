#include "platform/widgets/VemoGraphicsView.h"

#include "platform/widgets/VemoFilmstripItem.h"
#include "platform/widgets/VemoFilmstripTheme.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include <cstdlib>

VemoGraphicsView::VemoGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("VemoFilmstrip"));
    setScene(new QGraphicsScene(this));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setRenderHint(QPainter::SmoothPixmapTransform, true);
    setDragMode(QGraphicsView::NoDrag);
    applyTheme(VemoFilmstripTheme::createDefaultTheme());
}

void VemoGraphicsView::applyTheme(const VemoFilmstripTheme &theme)
{
    setBackgroundBrush(theme.background);
    const int rowHeight = theme.rowHeight();
    setMinimumHeight(rowHeight);
    // Room for the scroll bar that appears when the cells do not fit.
    setMaximumHeight(rowHeight + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

VemoFilmstripItem *VemoGraphicsView::itemAtViewportPos(const QPoint &pos) const
{
    for (QGraphicsItem *item : items(pos))
        if (auto *cell = qgraphicsitem_cast<VemoFilmstripItem *>(item))
            return cell;
    return nullptr;
}

void VemoGraphicsView::mousePressEvent(QMouseEvent *event)
{
    VemoFilmstripItem *item = itemAtViewportPos(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        emit itemPressed(item, event->modifiers());
        event->accept();
    } else if (event->button() == Qt::RightButton) {
        emit itemRightClicked(item, event->globalPosition().toPoint(), event->modifiers());
        event->accept();
    } else {
        QGraphicsView::mousePressEvent(event);
    }
}

void VemoGraphicsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    if (VemoFilmstripItem *item = itemAtViewportPos(event->position().toPoint()))
        emit itemDoubleClicked(item);
    event->accept();
}

void VemoGraphicsView::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
    emit keyPressed(event);
    if (!event->isAccepted())
        QGraphicsView::keyPressEvent(event);
}

void VemoGraphicsView::wheelEvent(QWheelEvent *event)
{
    // A strip has no vertical extent: the wheel scrolls it sideways.
    const QPoint delta = event->angleDelta();
    const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    QScrollBar *bar = horizontalScrollBar();
    bar->setValue(bar->value() - steps * bar->singleStep() / 40);
    event->accept();
}
