#include "platform/widgets/VemoPanes.h"

#include "platform/core/CBaseCore.h"
#include "platform/widgets/IVemoPanePreferences.h"
#include "platform/widgets/VemoGlyphs.h"
#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

namespace {

constexpr int kHeaderHeight = 24;

class PaneHeader : public QAbstractButton
{
public:
    explicit PaneHeader(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("paneHeader"));
        setText(title);
        setCheckable(true);
        setChecked(true);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(120, kHeaderHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VemoStyleTheme &theme = VemoStyleTheme::instance();
        QPainter p(this);
        QColor band = theme.paneBackgroundColor().lighter(108);
        if (underMouse())
            band = band.lighter(108);
        p.fillRect(rect(), band);
        p.setPen(theme.color(QPalette::Active, QPalette::Shadow));
        p.drawLine(0, height() - 1, width(), height() - 1);
        const QColor ink = theme.windowTextColor();
        VemoDrawGlyph(p, isChecked() ? VemoGlyph::DisclosureOpen : VemoGlyph::DisclosureClosed,
                      QRectF(6, (height() - 12) / 2.0, 12, 12), ink);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(ink);
        const QRect textRect(24, 0, width() - 30, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(bold).elidedText(text(), Qt::ElideRight, textRect.width()));
    }
};

class PaneFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), VemoStyleTheme::instance().paneBackgroundColor());
    }
};

} // namespace

VemoPanes::VemoPanes(QWidget *parent)
    : QWidget(parent)
    , mLayout(new QVBoxLayout(this))
{
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(1);
    mLayout->addStretch(1);
}

VemoPanes::~VemoPanes()
{
    if (mPreferences)
        mPreferences->Release();
}

void VemoPanes::setPreferences(IVemoPanePreferences *preferences)
{
    ZNReplaceReference(mPreferences, preferences);
    for (Pane &pane : mPanes)
        applyStoredState(pane);
}

void VemoPanes::setPreferencesGroup(const QString &group)
{
    mGroup = group;
    for (Pane &pane : mPanes)
        applyStoredState(pane);
}

QString VemoPanes::preferencesGroup() const
{
    return mGroup.isEmpty() ? objectName() : mGroup;
}

int VemoPanes::addPane(const QString &title, QWidget *body)
{
    return insertPane(paneCount(), title, body);
}

int VemoPanes::insertPane(int index, const QString &title, QWidget *body)
{
    if (!body)
        return -1;
    index = std::clamp(index, 0, paneCount());
    auto *frame = new PaneFrame(this);
    frame->setObjectName(QStringLiteral("pane_") + title);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    auto *header = new PaneHeader(title, frame);
    frameLayout->addWidget(header);
    frameLayout->addWidget(body);
    mPanes.insert(index, Pane{title, frame, header, body});
    mLayout->insertWidget(index, frame);
    connect(header, &QAbstractButton::clicked, this, [this, body](bool checked) {
        const int at = indexOfBody(body);
        if (at >= 0)
            setPaneExpanded(at, checked);
    });
    applyStoredState(mPanes[index]);
    return index;
}

void VemoPanes::removePane(QWidget *body)
{
    const int index = indexOfBody(body);
    if (index < 0)
        return;
    Pane pane = mPanes.takeAt(index);
    body->setParent(nullptr);
    delete pane.frame;
}

int VemoPanes::indexOfPane(const QString &title) const
{
    for (int i = 0; i < paneCount(); ++i)
        if (mPanes[i].title == title)
            return i;
    return -1;
}

int VemoPanes::indexOfBody(const QWidget *body) const
{
    for (int i = 0; i < paneCount(); ++i)
        if (mPanes[i].body == body)
            return i;
    return -1;
}

QWidget *VemoPanes::paneBody(int index) const
{
    return index >= 0 && index < paneCount() ? mPanes[index].body : nullptr;
}

QString VemoPanes::paneTitle(int index) const
{
    return index >= 0 && index < paneCount() ? mPanes[index].title : QString();
}

void VemoPanes::setPaneExpanded(int index, bool expanded)
{
    if (index < 0 || index >= paneCount())
        return;
    Pane &pane = mPanes[index];
    if (mPreferences)
        mPreferences->setPaneExpanded(preferencesGroup(), pane.title, expanded);
    if (pane.expanded == expanded) {
        showState(pane);
        return;
    }
    pane.expanded = expanded;
    showState(pane);
    emit paneExpandedChanged(index, expanded);
}

bool VemoPanes::isPaneExpanded(int index) const
{
    return index >= 0 && index < paneCount() && mPanes[index].expanded;
}

void VemoPanes::setPaneUserHidden(int index, bool hidden)
{
    if (index < 0 || index >= paneCount())
        return;
    Pane &pane = mPanes[index];
    pane.userHidden = hidden;
    if (mPreferences)
        mPreferences->setPaneUserHidden(pane.title, hidden);
    showState(pane);
}

bool VemoPanes::isPaneUserHidden(int index) const
{
    return index >= 0 && index < paneCount() && mPanes[index].userHidden;
}

void VemoPanes::applyStoredState(Pane &pane)
{
    if (mPreferences) {
        bool expanded = pane.expanded;
        if (mPreferences->paneExpanded(preferencesGroup(), pane.title, expanded))
            pane.expanded = expanded;
        pane.userHidden = mPreferences->isPaneUserHidden(pane.title);
    }
    showState(pane);
}

void VemoPanes::showState(Pane &pane)
{
    pane.header->setChecked(pane.expanded);
    pane.body->setVisible(pane.expanded);
    pane.frame->setVisible(!pane.userHidden);
    updateGeometry();
}
