#pragma once

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QColor>

#include <cstdint>
#include <optional>

class QKeyEvent;
class QVariantAnimation;
class ZNCoreView;
class ZNCoreViewDataProvider;
class ZNCoreViewRenderer;
struct ZNCoreViewRenderResult;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;

// Drives one preview view: what it shows, its background, its zoom and its
// visible region. Reference counted besides being a QObject: an owner that
// holds it without a Qt parent releases it; one with a Qt parent must not.
//
// A view shows either a photo file (showImageFile) or what a data provider
// renders. With a provider, each image request builds the render graph on
// the GUI thread (the provider's createImage, for the visible region at the
// view's scale) and renders it on the controller's own render thread; the
// view keeps the last result until the next one arrives. Requests are
// coalesced: at most one render is in flight, and requests made meanwhile
// become one render, made when it ends, with the state as it is then.
class ZNCoreViewController : public QObject, public CBaseCore
{
    Q_OBJECT
public:
    explicit ZNCoreViewController(QObject *parent = nullptr);
    ~ZNCoreViewController() override;

    virtual void setView(ZNCoreView *view);
    ZNCoreView *view() const { return mView; }
    // Reads the photo and shows it fitted: as the stack document of its
    // pixels (which becomes the data provider), or, for a colour model the
    // stack does not edit (CMYK), as the reader draws it. 0, or the reader's
    // code (1059 no file, 1025 not a photo it knows, 1068 damaged).
    int showImageFile(const QString &path);
    void setDynamicQualityEnabled(bool enabled) { mDynamicQuality = enabled; }
    bool dynamicQualityEnabled() const { return mDynamicQuality; }
    void setVideoCardStrength(double strength) { mVideoCardStrength = strength; }
    double videoCardStrength() const { return mVideoCardStrength; }

    // --- Rendered content ---------------------------------------------
    // Shows what the provider renders (retained; null clears). Results of
    // the previous provider still on their way are dropped. renderNow false
    // leaves the first request to the caller (setNeedsImage).
    void setDataProvider(ZNCoreViewDataProvider *provider, bool renderNow);
    ZNCoreViewDataProvider *dataProvider() const { return mProvider; }
    void clearDataProvider() { setDataProvider(nullptr, false); }
    // Empties the view (no photo, no patch) and drops the provider.
    void clearViewContents();
    // Asks for a new image; requests in one pass of the event loop, and all
    // those made while a render runs, become one render.
    void setNeedsImage();
    // A deactivated controller renders nothing (a render in flight is
    // cancelled and its result dropped); activating asks for an image. A
    // new controller is active.
    void activate();
    void deactivate();
    bool isActive() const { return mActive; }
    // Deactivates and ends the render thread (waiting for it briefly).
    void shutdown();
    // Between these (nested calls count) renders are made at half the
    // scale: interactive zooming and panning stay fluid.
    void beginDownSampleMode();
    void endDownSampleMode();
    bool inDownSampleMode() const { return mDownSample > 0; }
    // The display's colour profile (a name for ZNColorProfileCreateDeviceNamed;
    // empty: sRGB); renders are converted to it.
    void setDisplayProfileName(const QString &name);
    QString displayProfileName() const { return mDisplayProfileName; }
    // A ZNCoreViewDisplayMode ('dSin' single, 'dSBH'/'dSBV' before and after
    // side by side, 'dSpH'/'dSpV' split); comparisons render the "before"
    // as well, in the same render pass.
    void setDisplayMode(uint32_t mode);
    uint32_t displayMode() const;
    // The id under which this controller's renders are cached.
    QString renderID() const { return mRenderID; }
    // Renders started and results shown since the controller was made.
    int renderCount() const { return mRenderCount; }
    int shownRenderCount() const { return mShownCount; }
    // Whether a render is in flight.
    bool isRendering() const;
    // The request the controller would make now (for tests and logs); empty
    // without view, provider or visible region.
    std::optional<ZNCoreStackCreateImageParams> currentParams(bool before) const;

    // --- Zoom ------------------------------------------------------------
    // A magnification (0 fits); animated true zooms smoothly.
    void zoomToMag(double magnification, bool animated = false);
    void zoomToFit(bool animated = false);
    void setZoom(double magnification);
    // The same as setZoom: 0 fits.
    void setViewMag(double magnification) { setZoom(magnification); }
    // To the next larger or smaller zoom stop (1/16 to 32, and fit).
    void zoomIn(bool animated = false);
    void zoomOut(bool animated = false);
    void smoothZoomToMag(double magnification);
    void smoothZoomIn() { zoomIn(true); }
    void smoothZoomOut() { zoomOut(true); }
    // A zoom the user drives (a slider): begin (downSample true renders at
    // half the scale until the end), any number of magnifications, end.
    void smoothZoomBegin(bool downSample);
    void smoothZoomChangedMag(double magnification);
    void smoothZoomEnd();
    bool isSmoothZooming() const;
    // The stop zoomIn or zoomOut would go to from the current scale; 0
    // stands for fit, a negative value for none.
    double nextZoomStop(bool in) const;
    // The magnification asked for (0 when fitted) and the one in effect.
    double viewMag() const;
    double screenMag() const;
    double calcFitMag() const;
    // The visible part of the image, in image pixels; empty without a view
    // or image.
    QRectF viewROI() const;
    // Puts the image point in the middle of the view. While fitted it is
    // kept for the next zoom to a magnification.
    void setViewCenterRI(const QPointF &imagePoint);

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
    // Around a resize of the view, with its new size.
    void viewWillResizeSignal(int width, int height);
    void viewDidResizeSignal(int width, int height);
    // Keys on the view; the event lives for the emission only.
    void keyPressEventSignal(QKeyEvent *event);
    void keyReleaseEventSignal(QKeyEvent *event);
    // A render's result was handed to the view.
    void imageShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void zoomAbout(double factor, const QPointF &viewPoint);
    void applyQuality();
    void applyZoom(double magnification);
    void onViewChanged();
    void startRenderIfNeeded();
    void onRenderFinished(const ZNCoreViewRenderResult &result);
    void stopAnimation();
    void dropRenders();

    QPointer<ZNCoreView> mView;
    QList<QMetaObject::Connection> mViewConnections;
    ZNCoreViewDataProvider *mProvider = nullptr;
    ZNCoreViewRenderer *mRenderer = nullptr;
    ZNColorProfileRef mDisplayProfile = nullptr;
    QString mDisplayProfileName;
    QString mRenderID;
    uint32_t mDisplayMode;
    quint64 mGeneration = 0;
    int mDownSample = 0;
    int mRenderCount = 0;
    int mShownCount = 0;
    bool mActive = true;
    bool mNeedsImage = false;
    bool mKickQueued = false;
    bool mQuietView = false;   // view changes that ask for no image
    std::optional<QPointF> mPendingCenter;
    QVariantAnimation *mZoomAnimation = nullptr;
    bool mSliderZoom = false;
    bool mSliderDownSample = false;
    QColor mBackground;
    bool mDynamicQuality = false;
    double mVideoCardStrength = 0.0;
    int mMaskToggleMode = 0;
    bool mViewOption = false;
    int mPreviewQuality = 2;
    bool mGestures = false;
    bool mAsleep = false;
};
