#include "platform/widgets/VemoSubPane.h"

#include "platform/widgets/VemoCheckBox.h"
#include "platform/widgets/VemoGlyphs.h"
#include "platform/widgets/VemoStyleTheme.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

namespace {

constexpr int kHeaderHeight = 22;
constexpr int kIndentStep = 12;

// The header line: the whole line folds and unfolds; the switch inside it
// takes its own clicks.
class SubPaneHeader : public QAbstractButton
{
public:
    explicit SubPaneHeader(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("subPaneHeader"));
        setCheckable(true);
        setChecked(true);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(100, kHeaderHeight); }
    QSize minimumSizeHint() const override { return QSize(40, kHeaderHeight); }
    int textLeft = 20;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VemoStyleTheme &theme = VemoStyleTheme::instance();
        QPainter p(this);
        const int group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        QColor ink = theme.windowTextColor(group);
        if (underMouse())
            ink = theme.accentColor(group);
        VemoDrawGlyph(p, isChecked() ? VemoGlyph::DisclosureOpen : VemoGlyph::DisclosureClosed,
                      QRectF(4, (height() - 10) / 2.0, 10, 10), ink);
        p.setPen(theme.windowTextColor(group));
        const QRect textRect(textLeft, 0, width() - textLeft - 4, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    }
};

} // namespace

VemoSubPane::VemoSubPane(QWidget *parent)
    : VemoFramePane(parent)
    , mHeader(new SubPaneHeader(this))
    , mHeaderLayout(new QHBoxLayout(mHeader))
    , mOnOff(new VemoCheckBox(mHeader))
    , mBody(new QWidget(this))
    , mBodyLayout(new QVBoxLayout(mBody))
{
    mOnOff->setObjectName(QStringLiteral("subPaneOnOffCheckbox"));
    mOnOff->setChecked(true);
    mOnOff->hide();
    mOnOff->setFocusPolicy(Qt::TabFocus);
    mHeaderLayout->setContentsMargins(18, 0, 4, 0);
    mHeaderLayout->setSpacing(2);
    mHeaderLayout->addWidget(mOnOff);
    mHeaderLayout->addStretch(1);
    mBody->setObjectName(QStringLiteral("subPaneBody"));
    mBodyLayout->setSpacing(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mHeader);
    layout->addWidget(mBody);
    mHeader->hide();
    updateBodyMargins();

    connect(mHeader, &QAbstractButton::clicked, this, [this](bool checked) { setPaneExpanded(checked); });
    connect(mOnOff, &QAbstractButton::toggled, this, &VemoSubPane::headerOnOffCheckedChanged);
}

VemoSubPane::VemoSubPane(const QString &title, QWidget *parent)
    : VemoSubPane(parent)
{
    setHeaderTitle(title);
}

VemoSubPane::~VemoSubPane() = default;

void VemoSubPane::setHeaderTitle(const QString &title)
{
    mHeader->setText(title);
    mHeader->setVisible(!title.isEmpty() || mOnOff->isVisibleTo(mHeader));
    // Without a header line nothing could unfold the body again.
    if (mHeader->isHidden())
        mBody->setVisible(true);
    else
        mBody->setVisible(isPaneExpanded());
}

QString VemoSubPane::headerTitle() const
{
    return mHeader->text();
}

void VemoSubPane::setControls(QWidget *controls)
{
    if (controls == mControls)
        return;
    delete mControls;
    mControls = controls;
    if (controls) {
        controls->setParent(mBody);
        mBodyLayout->addWidget(controls);
        controls->show();
    }
}

QWidget *VemoSubPane::controls() const
{
    return mControls;
}

QWidget *VemoSubPane::body() const
{
    return mBody;
}

void VemoSubPane::setBodyIndentationLevel(int level)
{
    mIndentation = std::max(0, level);
    updateBodyMargins();
}

void VemoSubPane::updateBodyMargins()
{
    mBodyLayout->setContentsMargins(kSubPaneMargin / 2 + mIndentation * kIndentStep, 0, kSubPaneMargin / 2,
                                    kSubPaneMargin / 2);
}

void VemoSubPane::setPaneExpanded(bool expanded)
{
    const bool changed = expanded != isPaneExpanded();
    VemoFramePane::setPaneExpanded(expanded);
    mHeader->setChecked(expanded);
    mBody->setVisible(expanded || mHeader->isHidden());
    if (changed) {
        updateGeometry();
        emit paneExpandedChanged(expanded);
    }
}

void VemoSubPane::setHeaderOnOffVisible(bool visible)
{
    mOnOff->setVisible(visible);
    static_cast<SubPaneHeader *>(mHeader)->textLeft = visible ? 40 : 20;
    setHeaderTitle(headerTitle());
    mHeader->update();
}

bool VemoSubPane::isHeaderOnOffVisible() const
{
    return mOnOff->isVisibleTo(mHeader);
}

void VemoSubPane::setHeaderOnOffChecked(bool checked)
{
    mOnOff->setChecked(checked);
}

bool VemoSubPane::headerOnOffChecked() const
{
    return mOnOff->isChecked();
}

void VemoSubPane::setHeaderOnOffCheckedAndBlockSignals(bool checked)
{
    const QSignalBlocker blocker(mOnOff);
    mOnOff->setChecked(checked);
}

void VemoSubPane::setHeaderOnOffEnabled(bool enabled)
{
    mOnOff->setEnabled(enabled);
}

bool VemoSubPane::isHeaderOnOffEnabled() const
{
    return mOnOff->isEnabled();
}

QAbstractButton *VemoSubPane::headerButton() const
{
    return mHeader;
}
