#include "platform/widgets/VemoButton.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace {
constexpr int kPadding = 12;
constexpr int kIconTextGap = 6;
constexpr int kMinHeight = 22;
constexpr qreal kRadius = 4.0;
} // namespace

VemoButton::VemoButton(QWidget *parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(16, 16));
}

VemoButton::VemoButton(const QString &text, QWidget *parent)
    : VemoButton(parent)
{
    setText(text);
}

void VemoButton::setButtonStyle(int style)
{
    mStyle = style;
    updateGeometry();
    update();
}

void VemoButton::setTextOnlyStyle(bool textOnly)
{
    mTextOnly = textOnly;
    update();
}

QSize VemoButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const bool hasIcon = !icon().isNull() || hasFallbackIcon();
    int width = 2 * kPadding;
    if (!text().isEmpty())
        width += metrics.size(Qt::TextShowMnemonic, text()).width();
    if (hasIcon)
        width += iconSize().width() + (text().isEmpty() ? 0 : kIconTextGap);
    if (text().isEmpty() && hasIcon)
        width = iconSize().width() + 2 * 6;
    const int height = std::max({kMinHeight, metrics.height() + 8, hasIcon ? iconSize().height() + 6 : 0});
    return QSize(width, height);
}

QSize VemoButton::minimumSizeHint() const
{
    return sizeHint();
}

void VemoButton::paintFallbackIcon(QPainter &, const QRectF &, const QColor &) {}

void VemoButton::paintEvent(QPaintEvent *)
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    const int group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const int look = mStyle & 0xFF;
    const bool pressed = isDown() || isChecked();
    const bool hovered = underMouse() && isEnabled();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QColor ink = theme.color(group, QPalette::ButtonText);
    if (mTextOnly) {
        ink = isEnabled() ? theme.accentColor(group) : ink;
        if (hovered)
            ink = ink.lighter(120);
    } else {
        QColor fill;
        QColor border;
        if (look == StylePrimary) {
            fill = theme.accentColor(group);
            ink = theme.highlightedTextColor(group);
        } else if (look != StyleFlat || hovered || pressed) {
            fill = theme.color(group, QPalette::Button);
            border = theme.color(group, QPalette::Mid);
        }
        if (fill.isValid()) {
            if (pressed)
                fill = fill.darker(125);
            else if (hovered)
                fill = fill.lighter(115);
            p.setPen(border.isValid() ? QPen(border) : Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(face, kRadius, kRadius);
        }
    }
    // The ring marks keyboard focus only, not the focus a click leaves.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(theme.accentColor(group), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(face.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }

    // Icon and text side by side, centred together.
    const QString label = text();
    const int textWidth = label.isEmpty() ? 0 : fontMetrics().size(Qt::TextShowMnemonic, label).width();
    const bool drawIcon = !icon().isNull() || hasFallbackIcon();
    const QSize iconExtent = drawIcon ? iconSize() : QSize();
    const int total = iconExtent.width() + (drawIcon && textWidth ? kIconTextGap : 0) + textWidth;
    int x = (width() - total) / 2;
    if (drawIcon) {
        const QRect iconRect(QPoint(x, (height() - iconExtent.height()) / 2), iconExtent);
        if (!icon().isNull())
            icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled,
                         isChecked() ? QIcon::On : QIcon::Off);
        else
            paintFallbackIcon(p, iconRect, ink);
        x += iconExtent.width() + (textWidth ? kIconTextGap : 0);
    }
    if (!label.isEmpty()) {
        p.setPen(ink);
        p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, label);
    }
}
