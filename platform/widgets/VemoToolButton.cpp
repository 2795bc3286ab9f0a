#include "platform/widgets/VemoToolButton.h"

#include "platform/widgets/VemoGlyphs.h"
#include "platform/widgets/VemoStyleTheme.h"

#include <QtCore/QFileInfo>
#include <QtGui/QHelpEvent>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolTip>

namespace {

constexpr qreal kRadius = 4.0;
constexpr int kMenuArrowWidth = 12;
constexpr int kLargeToolTipMs = 20000;

std::function<bool()> &largeToolTipPref()
{
    static std::function<bool()> pref;
    return pref;
}

// A rounded rectangle with only some corners rounded.
QPainterPath facePath(const QRectF &r, bool topLeft, bool topRight, bool bottomRight, bool bottomLeft)
{
    const qreal d = 2 * kRadius;
    QPainterPath path;
    path.moveTo(r.left() + (topLeft ? kRadius : 0), r.top());
    if (topRight) {
        path.lineTo(r.right() - kRadius, r.top());
        path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    } else {
        path.lineTo(r.topRight());
    }
    if (bottomRight) {
        path.lineTo(r.right(), r.bottom() - kRadius);
        path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
    } else {
        path.lineTo(r.bottomRight());
    }
    if (bottomLeft) {
        path.lineTo(r.left() + kRadius, r.bottom());
        path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    } else {
        path.lineTo(r.bottomLeft());
    }
    if (topLeft) {
        path.lineTo(r.left(), r.top() + kRadius);
        path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    }
    path.closeSubpath();
    return path;
}

QPixmap tinted(const QPixmap &source, const QColor &color)
{
    QPixmap result(source.size());
    result.setDevicePixelRatio(source.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.drawPixmap(0, 0, source);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(), source.size()), color);
    return result;
}

} // namespace

VemoToolButton::VemoToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(20, 20));
}

void VemoToolButton::setIconTintingFlags(int flags)
{
    mTintFlags = flags;
    update();
}

void VemoToolButton::setIconPunchOut(bool punchOut)
{
    mPunchOut = punchOut;
    update();
}

void VemoToolButton::setBackgroundStyle(int style)
{
    mBackgroundStyle = style;
    update();
}

bool VemoToolButton::isHighlighted() const
{
    if (mBackgroundStyle == BackgroundHighlighted)
        return true;
    return mBackgroundStyle == BackgroundFollowsCheck && isChecked();
}

void VemoToolButton::setButtonImage(int image)
{
    mButtonImage = image;
    setIcon(VemoGlyphIcon(VemoButtonImageGlyph(image)));
}

void VemoToolButton::setButtonStyle(int style)
{
    mButtonStyle = style;
    update();
}

void VemoToolButton::setLargeToolTip(const QString &title, const QString &animationPath, const QString &text,
                                     const QString &helpUrl)
{
    mLargeTitle = title;
    mLargeAnimation = animationPath;
    mLargeText = text;
    mLargeHelpUrl = helpUrl;
}

QString VemoToolButton::largeToolTipHtml() const
{
    if (mLargeTitle.isEmpty())
        return QString();
    QString html = QStringLiteral("<div><p><b>%1</b></p>").arg(mLargeTitle.toHtmlEscaped());
    // The animation is only shown when it can be loaded; a missing file
    // would leave a broken-image box in the tip.
    if (!mLargeAnimation.isEmpty() && QFileInfo(mLargeAnimation).isFile())
        html += QStringLiteral("<p><img src=\"%1\"></p>").arg(mLargeAnimation.toHtmlEscaped());
    if (!mLargeText.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(mLargeText.toHtmlEscaped());
    if (!mLargeHelpUrl.isEmpty())
        html += QStringLiteral("<p><a href=\"%1\">%2</a></p>").arg(mLargeHelpUrl.toHtmlEscaped(), tr("Watch the video"));
    html += QStringLiteral("</div>");
    return html;
}

void VemoToolButton::setShowLargeToolTipPref(std::function<bool()> pref)
{
    largeToolTipPref() = std::move(pref);
}

bool VemoToolButton::showLargeToolTips()
{
    const std::function<bool()> &pref = largeToolTipPref();
    return pref ? pref() : false;
}

bool VemoToolButton::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && hasLargeToolTip()) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (showLargeToolTips()) {
            QToolTip::showText(help->globalPos(), largeToolTipHtml(), this, QRect(), kLargeToolTipMs);
            return true;
        }
        if (toolTip().isEmpty()) {
            QToolTip::showText(help->globalPos(), mLargeTitle, this);
            return true;
        }
    }
    return QToolButton::event(event);
}

void VemoToolButton::paintEvent(QPaintEvent *)
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    const int group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const bool highlighted = isHighlighted();
    const bool pressed = isDown();
    const bool hovered = underMouse() && isEnabled();

    QColor face;
    if (highlighted) {
        face = theme.accentColor(group);
        if (pressed)
            face = face.darker(115);
        else if (hovered)
            face = face.lighter(110);
    } else if (pressed) {
        face = theme.color(group, QPalette::Button).darker(110);
    } else if (hovered || !autoRaise()) {
        face = theme.color(group, QPalette::Button);
    }

    // Corners: a grouped button joins its neighbours along the tool well.
    bool vertical = true;
    if (auto *bar = qobject_cast<QToolBar *>(parentWidget()))
        vertical = bar->orientation() == Qt::Vertical;
    bool tl = true, tr = true, br = true, bl = true;
    if (mButtonStyle == ButtonFirst) {
        (vertical ? bl : tr) = false;
        br = false;
    } else if (mButtonStyle == ButtonLast) {
        tl = false;
        (vertical ? tr : bl) = false;
    } else if (mButtonStyle == ButtonMiddle) {
        tl = tr = br = bl = false;
    }
    const QPainterPath path = facePath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tl, tr, br, bl);

    const QColor ink = highlighted ? theme.highlightedTextColor(group) : theme.windowTextColor(group);
    const bool splitMenu = popupMode() == QToolButton::MenuButtonPopup;
    const QRect content = splitMenu ? rect().adjusted(0, 0, -kMenuArrowWidth, 0) : rect();

    // The icon, tinted when the flags ask for it in the present state.
    QPixmap pixmap;
    if (!icon().isNull()) {
        const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : (hovered ? QIcon::Active : QIcon::Normal);
        pixmap = icon().pixmap(iconSize(), devicePixelRatioF(), mode, isChecked() ? QIcon::On : QIcon::Off);
        int state = TintNormal;
        if (!isEnabled())
            state = TintDisabled;
        else if (pressed)
            state = TintPressed;
        else if (isChecked() || highlighted)
            state = TintChecked;
        else if (hovered)
            state = TintHover;
        if (mTintFlags & state)
            pixmap = tinted(pixmap, ink);
    }
    const QSize iconExtent = pixmap.isNull() ? QSize() : pixmap.deviceIndependentSize().toSize();
    const Qt::ToolButtonStyle style = text().isEmpty() ? Qt::ToolButtonIconOnly
                                      : pixmap.isNull() ? Qt::ToolButtonTextOnly
                                                        : toolButtonStyle();
    QRect iconRect;
    QRect textRect;
    const int textHeight = fontMetrics().height();
    switch (style) {
    case Qt::ToolButtonTextOnly:
        textRect = content;
        break;
    case Qt::ToolButtonTextBesideIcon:
        iconRect = QRect(QPoint(content.left() + 4, content.center().y() - iconExtent.height() / 2 + 1), iconExtent);
        textRect = QRect(iconRect.right() + 5, content.top(), content.right() - iconRect.right() - 6, content.height());
        break;
    case Qt::ToolButtonTextUnderIcon: {
        const int top = content.top() + std::max(2, (content.height() - iconExtent.height() - textHeight - 2) / 2);
        iconRect = QRect(QPoint(content.center().x() - iconExtent.width() / 2 + 1, top), iconExtent);
        textRect = QRect(content.left(), iconRect.bottom() + 2, content.width(), textHeight);
        break;
    }
    default:
        iconRect = QRect(QPoint(content.center().x() - iconExtent.width() / 2 + 1,
                                content.center().y() - iconExtent.height() / 2 + 1),
                         iconExtent);
        break;
    }

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (face.isValid() && mPunchOut && highlighted && !pixmap.isNull()) {
        // The icon becomes a hole in the face, through which the bar behind
        // shows.
        QPixmap layer(size() * devicePixelRatioF());
        layer.setDevicePixelRatio(devicePixelRatioF());
        layer.fill(Qt::transparent);
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.fillPath(path, face);
        lp.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        lp.drawPixmap(iconRect, pixmap);
        lp.end();
        p.drawPixmap(0, 0, layer);
        pixmap = QPixmap();
    } else if (face.isValid()) {
        p.fillPath(path, face);
    }
    if (!pixmap.isNull())
        p.drawPixmap(iconRect, pixmap);
    if (textRect.isValid()) {
        p.setPen(ink);
        p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic,
                   fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width(), Qt::TextShowMnemonic));
    }
    if (splitMenu) {
        const QRect arrow(width() - kMenuArrowWidth, 0, kMenuArrowWidth, height());
        p.setPen(QPen(theme.color(group, QPalette::Mid), 1));
        p.drawLine(QPointF(arrow.left() + 0.5, 4), QPointF(arrow.left() + 0.5, height() - 4));
        VemoDrawGlyph(p, VemoGlyph::MenuArrow, arrow.adjusted(1, 0, 0, 0), ink);
    } else if (menu() && popupMode() == QToolButton::DelayedPopup) {
        VemoDrawGlyph(p, VemoGlyph::MenuArrow, QRectF(width() - 9, height() - 9, 8, 8), ink);
    }
    // The ring marks keyboard focus only, not the focus a click leaves.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(theme.accentColor(group), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}
