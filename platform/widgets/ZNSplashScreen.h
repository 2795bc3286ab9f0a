#pragma once

// The start-up splash screen: a dark card with the product name and the
// edition word, drawn in code, that start-up steps write their progress on
// (QSplashScreen::showMessage).

#include "platform/corefoundation/CFBase.h"

#include <QtWidgets/QSplashScreen>

class QScreen;

class ZNSplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    // screen may be null (the primary screen's pixel ratio is used).
    ZNSplashScreen(CFStringRef productName, QScreen *screen, const QString &editionWord);
    ZNSplashScreen(const QString &productName, QScreen *screen, const QString &editionWord);
    ~ZNSplashScreen() override;

    // When false, clicks do not dismiss the screen. True by default.
    void setUserCloseable(bool closeable);
    bool isUserCloseable() const;

    // The screen deletes itself once it is hidden or closed.
    void destroyWhenHidden();

    QString productName() const { return mProductName; }
    QString editionWord() const { return mEditionWord; }

    // The card as drawn for the screen, at the given device pixel ratio.
    static QPixmap renderPixmap(const QString &productName, const QString &editionWord,
                                qreal devicePixelRatio = 1.0);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString mProductName;
    QString mEditionWord;
    bool mUserCloseable = true;
    bool mDestroyWhenHidden = false;
};
