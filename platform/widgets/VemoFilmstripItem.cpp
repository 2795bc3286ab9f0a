#include "platform/widgets/VemoFilmstripItem.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/widgets/VemoBrowserItemEditHandler.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace {

constexpr int kCancelled = 1007;

} // namespace

VemoFilmstripItem::VemoFilmstripItem(const QString &path, SelectionStateFunc stateOf, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , mPath(path)
    , mStateOf(std::move(stateOf))
{
    setToolTip(path);
    setAcceptHoverEvents(true);
    if (mStateOf)
        mState = mStateOf(mPath);
}

VemoFilmstripItem::~VemoFilmstripItem()
{
    if (mEditHandler)
        mEditHandler->Release();
}

void VemoFilmstripItem::setName(const QString &name)
{
    if (name == mName)
        return;
    mName = name;
    update();
}

void VemoFilmstripItem::setThumbnail(const QImage &thumbnail)
{
    mThumbnail = thumbnail;
    update();
}

void VemoFilmstripItem::setThumbnailFailed(bool failed)
{
    if (failed == mFailed)
        return;
    mFailed = failed;
    update();
}

void VemoFilmstripItem::setTheme(const VemoFilmstripTheme &theme)
{
    if (theme == mTheme)
        return;
    prepareGeometryChange();
    mTheme = theme;
    update();
}

void VemoFilmstripItem::setEditHandler(VemoBrowserItemEditHandler *handler)
{
    if (handler == mEditHandler)
        return;
    ZNReplaceReference(mEditHandler, handler);
    update();
}

void VemoFilmstripItem::onSelectionChanged()
{
    const EZNSelectionState state = mStateOf ? mStateOf(mPath) : kZNSelectionStateNone;
    if (state == mState)
        return;
    mState = state;
    update();
}

void VemoFilmstripItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    mHovered = true;
    update();
    QGraphicsObject::hoverEnterEvent(event);
}

void VemoFilmstripItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    mHovered = false;
    update();
    QGraphicsObject::hoverLeaveEvent(event);
}

QRectF VemoFilmstripItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), mTheme.cellSize());
}

QRectF VemoFilmstripItem::thumbnailRect() const
{
    const qreal box = mTheme.thumbnailSize;
    QSizeF size(box, box);
    if (!mThumbnail.isNull())
        size = QSizeF(mThumbnail.size()).scaled(size, Qt::KeepAspectRatio);
    const QPointF origin(mTheme.padding + (box - size.width()) / 2, mTheme.padding + (box - size.height()) / 2);
    return QRectF(origin, size);
}

QRectF VemoFilmstripItem::rotateControlRect(bool clockwise) const
{
    if (!mEditHandler)
        return QRectF();
    // In the top corners of the thumbnail's square, small enough to leave
    // most of the photo visible on small cells.
    const qreal side = std::clamp(mTheme.thumbnailSize / 5.0, 12.0, 22.0);
    const qreal inset = 3;
    const qreal top = mTheme.padding + inset;
    const qreal left = clockwise ? mTheme.padding + mTheme.thumbnailSize - inset - side : mTheme.padding + inset;
    return QRectF(left, top, side, side);
}

bool VemoFilmstripItem::handleControlPress(const QPointF &pos)
{
    if (!mEditHandler || !mKey.isValid())
        return false;
    for (const bool clockwise : {false, true}) {
        if (!rotateControlRect(clockwise).contains(pos))
            continue;
        // The handler may drop the cell (the strip reloads): keep both
        // alive for the call.
        VemoBrowserItemEditHandler *handler = mEditHandler;
        handler->AddRef();
        const int result = handler->rotate({mKey}, clockwise);
        handler->Release();
        if (result != 0 && result != kCancelled)
            ZNLogEvent(result, __FILE__, __LINE__);
        return true;
    }
    return false;
}

QImage VemoFilmstripItem::unavailableImage(const QSize &size)
{
    // The last size asked for is kept: every failed cell of a strip has the
    // same one. Painting happens on the GUI thread only.
    static QImage cached;
    if (cached.isNull() || cached.size() != size)
        cached = ZNPreviewSvc::unavailableThumbnail(size);
    return cached;
}

void VemoFilmstripItem::paintRotateControl(QPainter *painter, bool clockwise) const
{
    const QRectF rect = rotateControlRect(clockwise);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 150));
    painter->drawEllipse(rect);

    // Three quarters of a circle with the arrow head at its open end,
    // mirrored for the clockwise turn.
    const QRectF arc = rect.adjusted(rect.width() * 0.28, rect.height() * 0.28, -rect.width() * 0.28,
                                     -rect.height() * 0.28);
    painter->save();
    painter->translate(rect.center());
    if (clockwise)
        painter->scale(-1, 1);
    painter->translate(-rect.center());
    QPen pen(Qt::white, std::max(1.2, rect.width() / 12));
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawArc(arc, 90 * 16, 270 * 16);
    // The arc ends at the top, heading left.
    const QPointF tip(arc.center().x(), arc.top());
    const qreal head = rect.width() * 0.22;
    QPainterPath arrow;
    arrow.moveTo(tip + QPointF(head, -head));
    arrow.lineTo(tip);
    arrow.lineTo(tip + QPointF(head, head));
    painter->drawPath(arrow);
    painter->restore();
}

void VemoFilmstripItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF cell = boundingRect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(mTheme.cellBackground);
    painter->drawRoundedRect(cell, 3, 3);

    if (mState != kZNSelectionStateNone) {
        const bool primary = mState == kZNSelectionStatePrimary;
        const qreal width = primary ? 3.0 : 2.0;
        painter->setPen(QPen(primary ? mTheme.primarySelectionColor : mTheme.selectionColor, width));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(cell.adjusted(width / 2, width / 2, -width / 2, -width / 2), 3, 3);
    }

    const QRectF thumbRect = thumbnailRect();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (mThumbnail.isNull() && mFailed) {
        painter->drawImage(thumbRect, unavailableImage(thumbRect.size().toSize()));
    } else if (mThumbnail.isNull()) {
        painter->setPen(QPen(mTheme.captionColor.darker(200), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(thumbRect.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        // Drawn as it is: no highlight tint, whatever the selection.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(thumbRect, mThumbnail);
    }

    if (mHovered && mEditHandler && mKey.isValid()) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        paintRotateControl(painter, false);
        paintRotateControl(painter, true);
    }

    if (mTheme.showCaption && !mName.isEmpty()) {
        const QRectF captionRect(mTheme.padding, mTheme.padding * 1.5 + mTheme.thumbnailSize,
                                 cell.width() - 2 * mTheme.padding, mTheme.captionHeight);
        const QFontMetrics metrics(painter->font());
        painter->setPen(mTheme.captionColor);
        painter->drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter,
                          metrics.elidedText(mName, Qt::ElideMiddle, int(captionRect.width())));
    }
    painter->restore();
}
