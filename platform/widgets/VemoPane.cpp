#include "platform/widgets/VemoPane.h"

#include "platform/widgets/VemoCheckBox.h"
#include "platform/widgets/VemoPaneControlsWidget.h"
#include "platform/widgets/VemoPaneHeader.h"
#include "platform/widgets/VemoPanes.h"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>

#include <atomic>

namespace {
// Panes whose body is not a controls widget count down from -1, so their
// ids never meet those of controls widgets.
std::atomic<int> gNextOwnID{-1};
} // namespace

VemoPane::VemoPane(QWidget *parent)
    : VemoFramePane(parent)
    , mLayout(new QVBoxLayout(this))
    , mOwnHeader(new VemoPaneHeader(this))
    , mOwnID(gNextOwnID--)
{
    mLayout->setContentsMargins(0, 0, 0, 1);
    mLayout->setSpacing(0);
    setPaneBorderStyle(1);
    setAttribute(Qt::WA_Hover);
    useHeader(mOwnHeader);
}

VemoPane::~VemoPane()
{
    // Borrowed headers die with this pane's children; no fallback then.
    disconnect(mHeaderWatch);
}

void VemoPane::useHeader(VemoPaneHeader *header)
{
    if (mHeader && mHeader != header) {
        mHeader->removeEventFilter(this);
        disconnect(mHeader, nullptr, this, nullptr);
        mLayout->removeWidget(mHeader);
        if (mHeader == mOwnHeader)
            mHeader->hide();
    }
    disconnect(mHeaderWatch);
    mHeader = header;
    if (header != mOwnHeader) {
        // A controls widget deletes its header with itself, also while it is
        // still this pane's body: the pane goes back to its own header
        // rather than keep a dead one.
        mHeaderWatch = connect(header, &QObject::destroyed, this, [this] {
            mHeaderWatch = {};
            useHeader(mOwnHeader);
        });
    }
    header->setParent(this);
    mLayout->insertWidget(0, header);
    header->setExpanded(mExpanded);
    header->installEventFilter(this);
    header->show();
    connect(header, &QAbstractButton::clicked, this, [this](bool checked) {
        if (!mDragging)
            setExpanded(checked);
    });
}

void VemoPane::setBody(QWidget *body)
{
    if (body == mBody)
        return;
    if (QWidget *old = takeBody())
        delete old;
    if (!body)
        return;
    mBody = body;
    body->setParent(this);
    mLayout->addWidget(body);
    body->installEventFilter(this);
    if (auto *controls = qobject_cast<VemoPaneControlsWidget *>(body)) {
        // The body's header replaces the pane's own and keeps the left and
        // right widgets already given to the pane.
        VemoPaneHeader *header = controls->header();
        if (mOwnHeader->leftWidget() && !header->leftWidget())
            header->setLeftWidget(mOwnHeader->leftWidget());
        if (mOwnHeader->rightWidget() && !header->rightWidget())
            header->setRightWidget(mOwnHeader->rightWidget());
        if (header->headerName().isEmpty())
            header->setHeaderName(mOwnHeader->headerName());
        mExpanded = controls->isExpanded();
        useHeader(header);
        if (QWidget *footer = controls->footer()) {
            mFooter = footer;
            footer->setParent(this);
            mLayout->addWidget(footer);
            footer->show();
        }
    }
    body->show();
    showExpanded(mExpanded);
}

QWidget *VemoPane::takeBody()
{
    QWidget *body = mBody;
    if (!body)
        return nullptr;
    body->removeEventFilter(this);
    mLayout->removeWidget(body);
    if (auto *controls = qobject_cast<VemoPaneControlsWidget *>(body)) {
        useHeader(mOwnHeader);
        // The controls widget's header and footer go back with it, out of
        // sight until another pane shows them.
        if (VemoPaneHeader *header = controls->mHeader) {
            header->setParent(nullptr);
            header->hide();
        }
        if (mFooter) {
            mLayout->removeWidget(mFooter);
            mFooter->setParent(nullptr);
            mFooter->hide();
            mFooter = nullptr;
        }
    }
    mBody = nullptr;
    body->setParent(nullptr);
    return body;
}

VemoPaneControlsWidget *VemoPane::controlsWidget() const
{
    return qobject_cast<VemoPaneControlsWidget *>(mBody.data());
}

int VemoPane::paneID() const
{
    if (auto *controls = controlsWidget())
        return controls->paneID();
    return mOwnID;
}

void VemoPane::setLeftHeaderWidget(QWidget *widget)
{
    mHeader->setLeftWidget(widget);
}

QWidget *VemoPane::leftHeaderWidget() const
{
    return mHeader->leftWidget();
}

void VemoPane::setRightHeaderWidget(QWidget *widget)
{
    mHeader->setRightWidget(widget);
}

QWidget *VemoPane::rightHeaderWidget() const
{
    return mHeader->rightWidget();
}

void VemoPane::setHeaderName(const QString &name)
{
    if (auto *controls = controlsWidget())
        controls->setHeaderName(name);
    else
        mHeader->setHeaderName(name);
}

QString VemoPane::headerName() const
{
    return mHeader->headerName();
}

void VemoPane::setHeaderNameEditable(bool editable)
{
    mHeader->setHeaderNameEditable(editable);
}

void VemoPane::setOnOffEnabled(bool enabled)
{
    mHeader->onOffCheckbox()->setEnabled(enabled);
}

void VemoPane::setOnOffVisible(bool visible)
{
    mHeader->setOnOffVisible(visible);
}

void VemoPane::setExpanded(bool expanded)
{
    if (expanded == mExpanded) {
        mHeader->setExpanded(expanded);
        return;
    }
    showExpanded(expanded);
    emit expandedChanged(expanded);
}

void VemoPane::showExpanded(bool expanded)
{
    mExpanded = expanded;
    VemoFramePane::setPaneExpanded(expanded);
    mHeader->setExpanded(expanded);
    if (mBody)
        mBody->setVisible(expanded);
    if (mFooter)
        mFooter->setVisible(expanded);
    if (auto *controls = controlsWidget()) {
        if (controls->mExpanded != expanded) {
            controls->mExpanded = expanded;
            emit controls->expandedChanged(expanded);
        }
    }
    updateGeometry();
}

bool VemoPane::isExpanded() const
{
    return mExpanded;
}

void VemoPane::setSelectable(bool selectable)
{
    mSelectable = selectable;
    if (!selectable)
        if (VemoPanes *column = container(); column && column->selectedPane() == this)
            column->clearSelection();
}

void VemoPane::setMoveable(bool moveable)
{
    mMoveable = moveable;
}

void VemoPane::setAcceptableMimeTypes(const QStringList &types)
{
    mMimeTypes = types;
    if (!types.isEmpty())
        setAcceptDrops(true);
}

VemoPanes *VemoPane::container() const
{
    return qobject_cast<VemoPanes *>(parentWidget());
}

bool VemoPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mHeader || watched == mBody) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                emit selectionRequested();
                if (watched == mHeader) {
                    mPressPos = mouse->globalPosition().toPoint();
                    mDragging = false;
                }
            }
            break;
        }
        case QEvent::MouseMove:
            if (watched == mHeader && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
                VemoPanes *column = container();
                const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
                if (!mDragging && mMoveable && column && column->panesMoveable()
                    && (at - mPressPos).manhattanLength() >= QApplication::startDragDistance()) {
                    mDragging = true;
                    mHeader->setCursor(Qt::ClosedHandCursor);
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            if (watched == mHeader && mDragging) {
                mHeader->unsetCursor();
                mHeader->setDown(false);
                const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
                if (VemoPanes *column = container()) {
                    const int from = column->indexOfPane(this);
                    const int to = column->gapAt(column->mapFromGlobal(at).y());
                    // Dropping a pane next to itself leaves the order as it is.
                    if (from >= 0 && to != from && to != from + 1)
                        emit paneMoved(from, to);
                }
                mDragging = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return VemoFramePane::eventFilter(watched, event);
}

bool VemoPane::accepts(const QDropEvent *event) const
{
    if (!event->mimeData())
        return false;
    for (const QString &type : mMimeTypes)
        if (event->mimeData()->hasFormat(type))
            return true;
    return false;
}

int VemoPane::dropIndex(const QPoint &pos) const
{
    VemoPanes *column = container();
    if (!column)
        return 0;
    const int index = column->indexOfPane(this);
    // The upper half of the pane is the gap before it, the lower half the
    // gap after it.
    return pos.y() < height() / 2 ? index : index + 1;
}

void VemoPane::dragEnterEvent(QDragEnterEvent *event)
{
    if (accepts(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VemoPane::dragMoveEvent(QDragMoveEvent *event)
{
    if (accepts(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VemoPane::dropEvent(QDropEvent *event)
{
    if (!accepts(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit dropAtIndex(event, dropIndex(event->position().toPoint()));
}

void VemoPane::enterEvent(QEnterEvent *event)
{
    VemoFramePane::enterEvent(event);
    setPaneHovered(true);
}

void VemoPane::leaveEvent(QEvent *event)
{
    VemoFramePane::leaveEvent(event);
    setPaneHovered(false);
}
