#include "platform/widgets/VemoFilmstripItem.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>

VemoFilmstripItem::VemoFilmstripItem(const QString &path, SelectionStateFunc stateOf, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , mPath(path)
    , mStateOf(std::move(stateOf))
{
    setToolTip(path);
    if (mStateOf)
        mState = mStateOf(mPath);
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

void VemoFilmstripItem::setTheme(const VemoFilmstripTheme &theme)
{
    if (theme == mTheme)
        return;
    prepareGeometryChange();
    mTheme = theme;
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
    if (mThumbnail.isNull()) {
        painter->setPen(QPen(mTheme.captionColor.darker(200), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(thumbRect.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        // Drawn as it is: no highlight tint, whatever the selection.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(thumbRect, mThumbnail);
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
