#include "platform/widgets/ZNSplitter.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>

namespace {

class ThemedHandle : public QSplitterHandle
{
public:
    ThemedHandle(Qt::Orientation orientation, QSplitter *parent)
        : QSplitterHandle(orientation, parent)
    {
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        mDragging = event->button() == Qt::LeftButton;
        update();
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        mDragging = false;
        update();
        QSplitterHandle::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const VemoStyleTheme &theme = VemoStyleTheme::instance();
        QPainter p(this);
        p.fillRect(rect(), theme.color(QPalette::Active, QPalette::Base));
        const bool active = mDragging || underMouse();
        const QColor grip = active ? theme.accentColor() : theme.color(QPalette::Active, QPalette::Mid).lighter(150);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(grip);
        const QPointF centre = QRectF(rect()).center();
        const qreal radius = std::min(width(), height()) >= 4 ? 1.2 : 0.8;
        for (int i = -1; i <= 1; ++i) {
            const QPointF offset = orientation() == Qt::Horizontal ? QPointF(0, i * 5) : QPointF(i * 5, 0);
            p.drawEllipse(centre + offset, radius, radius);
        }
    }

private:
    bool mDragging = false;
};

} // namespace

ZNSplitter::ZNSplitter(QWidget *parent)
    : QSplitter(parent)
{
}

ZNSplitter::ZNSplitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
}

QSplitterHandle *ZNSplitter::createHandle()
{
    return new ThemedHandle(orientation(), this);
}
