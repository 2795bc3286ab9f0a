#include "platform/widgets/ZNSplashScreen.h"

#include "platform/core/ZNProduct.h"

#include "platform/corefoundation/CFQtBridge.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

namespace {
constexpr int kWidth = 560;
constexpr int kHeight = 320;

qreal pixelRatioFor(QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}
} // namespace

namespace {
// The card shows the name people know the product by, not its registry key.
QString displayNameOf(CFStringRef productName)
{
    if (ZNProductRef product = ZNProductGetProductByName(productName))
        return ZNCFStringToQString(ZNProductGetDisplayName(product));
    return ZNCFStringToQString(productName);
}
} // namespace

ZNSplashScreen::ZNSplashScreen(CFStringRef productName, QScreen *screen, const QString &editionWord)
    : ZNSplashScreen(displayNameOf(productName), screen, editionWord)
{
}

ZNSplashScreen::ZNSplashScreen(const QString &productName, QScreen *screen, const QString &editionWord)
    : QSplashScreen(renderPixmap(productName, editionWord, pixelRatioFor(screen)))
    , mProductName(productName)
    , mEditionWord(editionWord)
{
    if (screen)
        setScreen(screen);
}

ZNSplashScreen::~ZNSplashScreen() = default;

void ZNSplashScreen::setUserCloseable(bool closeable)
{
    mUserCloseable = closeable;
}

bool ZNSplashScreen::isUserCloseable() const
{
    return mUserCloseable;
}

void ZNSplashScreen::destroyWhenHidden()
{
    mDestroyWhenHidden = true;
}

void ZNSplashScreen::mousePressEvent(QMouseEvent *event)
{
    if (mUserCloseable)
        QSplashScreen::mousePressEvent(event);
    else
        event->accept();
}

void ZNSplashScreen::hideEvent(QHideEvent *event)
{
    QSplashScreen::hideEvent(event);
    if (mDestroyWhenHidden)
        deleteLater();
}

QPixmap ZNSplashScreen::renderPixmap(const QString &productName, const QString &editionWord,
                                     qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(QSize(kWidth, kHeight) * ratio);
    pixmap.setDevicePixelRatio(ratio);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, kWidth, kHeight);
    background.setColorAt(0.0, QColor(0x1d, 0x22, 0x2b));
    background.setColorAt(1.0, QColor(0x0b, 0x0d, 0x12));
    painter.fillRect(QRect(0, 0, kWidth, kHeight), background);

    // A thin accent line under the name.
    painter.fillRect(QRect(40, 176, 80, 3), QColor(0x2f, 0x7f, 0xd8));

    QFont nameFont = painter.font();
    nameFont.setPixelSize(40);
    nameFont.setWeight(QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(QColor(0xf2, 0xf2, 0xf2));
    const QRect nameRect(40, 100, kWidth - 80, 70);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, productName);

    if (!editionWord.isEmpty()) {
        QFont editionFont = nameFont;
        editionFont.setPixelSize(18);
        editionFont.setWeight(QFont::Normal);
        editionFont.setCapitalization(QFont::AllUppercase);
        editionFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        painter.setFont(editionFont);
        painter.setPen(QColor(0x9f, 0xb7, 0xd6));
        painter.drawText(QRect(40, 186, kWidth - 80, 30), Qt::AlignLeft | Qt::AlignTop, editionWord);
    }
    painter.end();
    return pixmap;
}
