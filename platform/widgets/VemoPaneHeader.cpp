#include "platform/widgets/VemoPaneHeader.h"

#include "platform/widgets/VemoCheckBox.h"
#include "platform/widgets/VemoGlyphs.h"
#include "platform/widgets/VemoStyleTheme.h"
#include "platform/widgets/VemoToolButton.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

namespace {

constexpr int kHeaderHeight = 26;
constexpr int kDisclosureWidth = 20;

// Layout positions of the header's slots.
enum Slot { SlotOnOff = 0, SlotLeft = 1, SlotName = 2, SlotRight = 3, SlotExtra = 4, SlotOverflow = 5 };

} // namespace

VemoPaneHeader::VemoPaneHeader(QWidget *parent)
    : QAbstractButton(parent)
    , mLayout(new QHBoxLayout(this))
    , mOnOff(new VemoCheckBox(this))
    , mNameSpace(new QWidget(this))
    , mOverflow(new VemoToolButton(this))
{
    setObjectName(QStringLiteral("paneHeader"));
    setCheckable(true);
    setChecked(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    mOnOff->setObjectName(QStringLiteral("onOffCheckbox"));
    mOnOff->setChecked(true);
    mOnOff->setToolTip(tr("Turn on or off"));
    mOnOff->hide();
    mNameSpace->setAttribute(Qt::WA_TransparentForMouseEvents);
    mNameSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mOverflow->setObjectName(QStringLiteral("overflowButton"));
    mOverflow->setIcon(VemoGlyphIcon(VemoGlyph::More));
    mOverflow->setIconSize(QSize(14, 14));
    mOverflow->setToolTip(tr("More"));
    mOverflow->setFocusPolicy(Qt::NoFocus);
    mOverflow->hide();

    mLayout->setContentsMargins(kDisclosureWidth, 0, 4, 0);
    mLayout->setSpacing(4);
    mLayout->addWidget(mOnOff);      // SlotOnOff
    mLayout->addSpacing(0);          // SlotLeft, until a widget takes it
    mLayout->addWidget(mNameSpace, 1);
    mLayout->addSpacing(0);          // SlotRight
    mLayout->addSpacing(0);          // SlotExtra
    mLayout->addWidget(mOverflow);   // SlotOverflow

    connect(mOnOff, &QAbstractButton::toggled, this, &VemoPaneHeader::onOffToggled);
    connect(mOverflow, &QAbstractButton::clicked, this,
            [this] { emit overflowRequested(mOverflow->mapToGlobal(mOverflow->rect().bottomLeft())); });
}

VemoPaneHeader::~VemoPaneHeader() = default;

void VemoPaneHeader::setHeaderName(const QString &name)
{
    setText(name);
    setAccessibleName(name);
    update();
}

void VemoPaneHeader::setHeaderNameEditable(bool editable)
{
    mEditable = editable;
    if (!editable && mEditor)
        endEditName(false);
}

void VemoPaneHeader::beginEditName()
{
    if (!mEditable || mEditor)
        return;
    mEditor = new QLineEdit(text(), this);
    mEditor->setObjectName(QStringLiteral("headerNameEditor"));
    mEditor->setGeometry(nameRect());
    mEditor->selectAll();
    mEditor->installEventFilter(this);
    mEditor->show();
    mEditor->setFocus(Qt::OtherFocusReason);
    connect(mEditor, &QLineEdit::returnPressed, this, [this] { endEditName(true); });
}

void VemoPaneHeader::endEditName(bool commit)
{
    if (!mEditor)
        return;
    QLineEdit *editor = mEditor;
    mEditor = nullptr;
    const QString name = editor->text().trimmed();
    editor->removeEventFilter(this);
    editor->deleteLater();
    // An empty name would leave the pane without a title.
    if (commit && !name.isEmpty() && name != text()) {
        setHeaderName(name);
        emit headerNameEdited(name);
    }
}

bool VemoPaneHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mEditor) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            endEditName(false);
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            endEditName(true);
            return false;
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

void VemoPaneHeader::setOnOffVisible(bool visible)
{
    mOnOff->setVisible(visible);
}

bool VemoPaneHeader::isOnOffVisible() const
{
    return mOnOff->isVisibleTo(this);
}

void VemoPaneHeader::setOnOffRetainSizeWhenHidden(bool retain)
{
    QSizePolicy policy = mOnOff->sizePolicy();
    policy.setRetainSizeWhenHidden(retain);
    mOnOff->setSizePolicy(policy);
}

void VemoPaneHeader::placeWidget(QPointer<QWidget> &slot, QWidget *widget, int layoutIndex)
{
    if (slot == widget)
        return;
    QLayoutItem *old = mLayout->takeAt(layoutIndex);
    delete old;
    if (slot)
        delete slot.data();
    slot = widget;
    if (widget) {
        widget->setParent(this);
        mLayout->insertWidget(layoutIndex, widget);
        widget->show();
    } else {
        mLayout->insertSpacing(layoutIndex, 0);
    }
}

void VemoPaneHeader::setLeftWidget(QWidget *widget)
{
    placeWidget(mLeft, widget, SlotLeft);
}

void VemoPaneHeader::setRightWidget(QWidget *widget)
{
    placeWidget(mRight, widget, SlotRight);
}

void VemoPaneHeader::setExtraWidget(QWidget *widget)
{
    placeWidget(mExtra, widget, SlotExtra);
}

void VemoPaneHeader::setOverflowVisible(bool visible)
{
    mOverflow->setVisible(visible);
}

bool VemoPaneHeader::isOverflowVisible() const
{
    return mOverflow->isVisibleTo(this);
}

QSize VemoPaneHeader::sizeHint() const
{
    const QSize laidOut = mLayout->sizeHint();
    return QSize(std::max(120, laidOut.width()), std::max(kHeaderHeight, laidOut.height()));
}

QSize VemoPaneHeader::minimumSizeHint() const
{
    return QSize(60, sizeHint().height());
}

QRect VemoPaneHeader::nameRect() const
{
    return mNameSpace->geometry();
}

void VemoPaneHeader::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (mEditor)
        mEditor->setGeometry(nameRect());
}

bool VemoPaneHeader::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void VemoPaneHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (mEditable && nameRect().contains(event->position().toPoint())) {
        beginEditName();
        event->accept();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void VemoPaneHeader::paintEvent(QPaintEvent *)
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    const int group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    QPainter p(this);
    if (underMouse())
        p.fillRect(rect(), QColor(255, 255, 255, 10));
    const QColor ink = theme.windowTextColor(group);
    VemoDrawGlyph(p, isChecked() ? VemoGlyph::DisclosureOpen : VemoGlyph::DisclosureClosed,
                  QRectF(5, (height() - 11) / 2.0, 11, 11), ink);
    if (mEditor)
        return;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(ink);
    const QRect textRect = nameRect();
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(bold).elidedText(text(), Qt::ElideRight, textRect.width()));
}
