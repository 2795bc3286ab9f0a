#include "platform/widgets/VemoStackedWidget.h"

#include <QtWidgets/QLayout>

VemoStackedWidget::VemoStackedWidget(QWidget *parent)
    : QStackedWidget(parent)
{
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        if (mAdjust)
            updateGeometry();
    });
}

void VemoStackedWidget::setAdjustSizeOnCurrentChanged(bool adjust)
{
    mAdjust = adjust;
    // The stack's own layout would otherwise hold the minimum size at that
    // of the largest page.
    if (layout())
        layout()->setSizeConstraint(adjust ? QLayout::SetNoConstraint : QLayout::SetDefaultConstraint);
    updateGeometry();
}

QSize VemoStackedWidget::sizeHint() const
{
    QWidget *page = currentWidget();
    if (!mAdjust || !page)
        return QStackedWidget::sizeHint();
    const QMargins frame = contentsMargins();
    return page->sizeHint().expandedTo(page->minimumSize()).boundedTo(page->maximumSize())
        + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

QSize VemoStackedWidget::minimumSizeHint() const
{
    QWidget *page = currentWidget();
    if (!mAdjust || !page)
        return QStackedWidget::minimumSizeHint();
    const QMargins frame = contentsMargins();
    const QSize pageMinimum = page->minimumSize().isNull() ? page->minimumSizeHint() : page->minimumSize();
    return pageMinimum.expandedTo(QSize(0, 0)) + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}
