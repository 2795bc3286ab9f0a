#include "platform/widgets/ZNCoreViewControllerNav.h"

#include "platform/widgets/ZNCoreView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace {
// The navigator keeps no more pixels than its view can show sharply.
constexpr int kMaxNavImageSide = 512;
} // namespace

// Lies over the navigator's view: draws the region rectangle and turns the
// mouse into pan requests.
class ZNCoreViewNavOverlay : public QWidget
{
public:
    ZNCoreViewNavOverlay(ZNCoreViewControllerNav *nav, ZNCoreView *view)
        : QWidget(view)
        , mNav(nav)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(view->rect());
        view->installEventFilter(this);
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!mNav)
            return;
        const QRectF region = mNav->regionRect();
        if (region.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(mNav->regionColor(), 1.5));
        painter.drawRect(region.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (mNav && event->button() == Qt::LeftButton)
            mNav->pressAt(event->position());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (mNav && (event->buttons() & Qt::LeftButton))
            mNav->dragTo(event->position());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (mNav && event->button() == Qt::LeftButton)
            mNav->mDragging = false;
    }

private:
    QPointer<ZNCoreViewControllerNav> mNav;
};

ZNCoreViewControllerNav::ZNCoreViewControllerNav(QObject *parent)
    : ZNCoreViewController(parent)
    , mRegionColor(Qt::white)
{
}

ZNCoreViewControllerNav::~ZNCoreViewControllerNav()
{
    delete mOverlay;
}

void ZNCoreViewControllerNav::setView(ZNCoreView *view)
{
    if (view == this->view())
        return;
    delete mOverlay;
    ZNCoreViewController::setView(view);
    // The next region report brings the photo into the new view.
    mSourceImageKey = 0;
    if (view)
        mOverlay = new ZNCoreViewNavOverlay(this, view);
}

void ZNCoreViewControllerNav::setRegionColor(const QColor &color)
{
    mRegionColor = color;
    if (mOverlay)
        mOverlay->update();
}

void ZNCoreViewControllerNav::onROIChangedRI(const QRectF &regionRI)
{
    if (auto *source = qobject_cast<const ZNCoreViewController *>(sender()))
        showPhotoOf(source);
    mRegionRI = regionRI;
    if (mOverlay)
        mOverlay->update();
}

void ZNCoreViewControllerNav::showPhotoOf(const ZNCoreViewController *source)
{
    const ZNCoreView *sourceView = source->view();
    if (!sourceView || source == this)
        return;
    const QImage &image = sourceView->image();
    if (image.isNull()) {
        // A rendered main view: the navigator renders the same document,
        // fitted, through the same data provider.
        mSourceSize = sourceView->imageSize();
        mSourceImageKey = 0;
        ZNCoreViewDataProvider *provider = source->dataProvider();
        if (provider && provider != dataProvider()) {
            if (view())
                view()->setImage(QImage());
            setDataProvider(provider, false);
            zoomToFit();
            activate();
            setNeedsImage();
        } else if (!provider && dataProvider()) {
            clearViewContents();
        } else if (mSourceSize.isEmpty() && !dataProvider() && view() && !view()->image().isNull()) {
            view()->setImage(QImage()); // the main view was emptied
        }
        return;
    }
    if (dataProvider())
        clearDataProvider();
    if (image.cacheKey() == mSourceImageKey)
        return;
    mSourceImageKey = image.cacheKey();
    mSourceSize = image.size();
    if (!view())
        return;
    if (image.width() > kMaxNavImageSide || image.height() > kMaxNavImageSide)
        view()->setImage(image.scaled(kMaxNavImageSide, kMaxNavImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        view()->setImage(image);
}

QRectF ZNCoreViewControllerNav::regionRect() const
{
    const ZNCoreView *navView = view();
    if (!navView || navView->imageSize().isEmpty() || mSourceSize.isEmpty() || mRegionRI.isEmpty())
        return QRectF();
    // Nothing to navigate when the whole photo is in view.
    const QRectF whole(QPointF(0, 0), QSizeF(mSourceSize));
    if (mRegionRI.contains(whole))
        return QRectF();
    const QRectF drawn = navView->imageRect();
    const double sx = drawn.width() / mSourceSize.width();
    const double sy = drawn.height() / mSourceSize.height();
    return QRectF(drawn.left() + mRegionRI.left() * sx, drawn.top() + mRegionRI.top() * sy, mRegionRI.width() * sx,
                  mRegionRI.height() * sy);
}

QPointF ZNCoreViewControllerNav::viewToSource(const QPointF &viewPoint) const
{
    const QRectF drawn = view()->imageRect();
    return QPointF((viewPoint.x() - drawn.left()) * mSourceSize.width() / drawn.width(),
                   (viewPoint.y() - drawn.top()) * mSourceSize.height() / drawn.height());
}

void ZNCoreViewControllerNav::pressAt(const QPointF &viewPoint)
{
    const QRectF region = regionRect();
    if (region.isEmpty())
        return;
    mDragging = true;
    const QPointF pointRI = viewToSource(viewPoint);
    if (region.contains(viewPoint)) {
        // Grabbed the rectangle: it keeps its offset to the pointer.
        mGrabOffsetRI = mRegionRI.center() - pointRI;
        return;
    }
    // Pressed beside it: the region jumps there, then follows the pointer.
    mGrabOffsetRI = QPointF();
    emit viewCenterChangedRI(pointRI);
}

void ZNCoreViewControllerNav::dragTo(const QPointF &viewPoint)
{
    if (!mDragging || regionRect().isEmpty())
        return;
    emit viewCenterChangedRI(viewToSource(viewPoint) + mGrabOffsetRI);
}
