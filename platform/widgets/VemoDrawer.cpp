#include "platform/widgets/VemoDrawer.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

#include <algorithm>

namespace {
constexpr int kMaxWidth = 16777215;
constexpr int kSlideMs = 160;
} // namespace

VemoDrawer::VemoDrawer(QWidget *parent)
    : QWidget(parent)
{
}

void VemoDrawer::setEdge(Qt::Edge edge)
{
    mEdge = edge;
    update();
}

void VemoDrawer::setOpen(bool open, bool animated)
{
    if (open == mOpen)
        return;
    mOpen = open;
    if (mSlide)
        mSlide->stop();
    const int fullWidth = std::max(sizeHint().width(), minimumSizeHint().width());
    if (open)
        show();
    if (!animated) {
        setMaximumWidth(kMaxWidth);
        setVisible(open);
    } else {
        if (!mSlide) {
            mSlide = new QVariantAnimation(this);
            mSlide->setDuration(kSlideMs);
            connect(mSlide, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant &value) { setMaximumWidth(value.toInt()); });
            connect(mSlide, &QVariantAnimation::finished, this, [this] {
                setMaximumWidth(kMaxWidth);
                setVisible(mOpen);
            });
        }
        mSlide->setStartValue(open ? 0 : width());
        mSlide->setEndValue(open ? fullWidth : 0);
        mSlide->start();
    }
    emit openChanged(open);
}

void VemoDrawer::paintEvent(QPaintEvent *)
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    QPainter p(this);
    p.fillRect(rect(), theme.windowBackgroundColor().darker(112));
    p.setPen(theme.color(QPalette::Active, QPalette::Shadow));
    switch (mEdge) {
    case Qt::LeftEdge:
        p.drawLine(width() - 1, 0, width() - 1, height());
        break;
    case Qt::RightEdge:
        p.drawLine(0, 0, 0, height());
        break;
    case Qt::TopEdge:
        p.drawLine(0, height() - 1, width(), height() - 1);
        break;
    case Qt::BottomEdge:
        p.drawLine(0, 0, width(), 0);
        break;
    }
}
