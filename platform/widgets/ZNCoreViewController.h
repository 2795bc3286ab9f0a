#pragma once

#include "platform/core/CBaseCore.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QColor>

class ZNCoreView;

// Drives one preview view: what it shows, its background, its zoom and its
// visible region. Reference counted besides being a QObject: an owner that
// holds it without a Qt parent releases it; one with a Qt parent must not.
class ZNCoreViewController : public QObject, public CBaseCore
{
    Q_OBJECT
public:
    explicit ZNCoreViewController(QObject *parent = nullptr);
    ~ZNCoreViewController() override;

    virtual void setView(ZNCoreView *view);
    ZNCoreView *view() const { return mView; }
    // Reads the photo and shows it fitted; 0, or the reader's code (1059 no
    // file, 1025 not a photo it knows, 1068 damaged).
    int showImageFile(const QString &path);
    void setDynamicQualityEnabled(bool enabled) { mDynamicQuality = enabled; }
    bool dynamicQualityEnabled() const { return mDynamicQuality; }
    void setVideoCardStrength(double strength) { mVideoCardStrength = strength; }
    double videoCardStrength() const { return mVideoCardStrength; }
    void zoomToFit();
    void setZoom(double magnification);
    // The same as setZoom: 0 fits.
    void setViewMag(double magnification) { setZoom(magnification); }
    // The magnification asked for (0 when fitted) and the one in effect.
    double viewMag() const;
    double screenMag() const;
    double calcFitMag() const;
    // The visible part of the image, in image pixels; empty without a view
    // or image.
    QRectF viewROI() const;

    // How masks are shown over the photo: 0 grey, 1 and 2 the two colour
    // overlays. Kept for the tools that draw masks.
    void setMaskToggleMode(int mode) { mMaskToggleMode = mode; }
    int maskToggleMode() const { return mMaskToggleMode; }
    // The host's view option, kept for the tools that read it.
    void setViewOption(bool option) { mViewOption = option; }
    bool viewOption() const { return mViewOption; }
    // 1 draws fast (unsmoothed) scaling, anything else smooth scaling.
    void setPreviewQuality(int quality);
    int previewQuality() const { return mPreviewQuality; }
    // The wheel and pinch gestures zoom the view about the pointer.
    void enableGestures();
    bool gesturesEnabled() const { return mGestures; }
    // While the computer sleeps the view does not draw; waking redraws it.
    void onComputerSleep();
    void onComputerWake();
    bool isAsleep() const { return mAsleep; }

public slots:
    void setBackgroundColor(const QColor &color);
    // Puts the image point (image pixels) into the middle of the view, as
    // far as the image's limits allow; no effect while the view is fitted.
    void panToRI(const QPointF &imagePoint);

signals:
    // The visible region in image pixels, after any zoom, pan, resize or new
    // image.
    void roiChangedRI(const QRectF &regionRI);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void zoomAbout(double factor, const QPointF &viewPoint);
    void applyQuality();

    QPointer<ZNCoreView> mView;
    QMetaObject::Connection mViewConnection;
    QColor mBackground;
    bool mDynamicQuality = false;
    double mVideoCardStrength = 0.0;
    int mMaskToggleMode = 0;
    bool mViewOption = false;
    int mPreviewQuality = 2;
    bool mGestures = false;
    bool mAsleep = false;
};
