#pragma once

// The render thread of one view controller. It takes one render at a time:
// the graphs it is handed were made on the GUI thread and hold copies of
// everything they read, so the thread never touches the model. The result
// comes back on the thread that owns the renderer (the GUI thread) through
// finished(); a renderer destroyed before then cancels the render, waits
// for the thread and never reports.

#include "platform/core/ZNGeometry.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtGui/QImage>

#include <memory>

class QThread;
class ZNCoreImage;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;

// One render pass: the graph to show and, for a comparison, the graph of
// the "before" (both cover the same region at the same scale).
struct ZNCoreViewRenderRequest {
    // The controller's count of content changes when the request was made;
    // a result of an older one is dropped.
    quint64 generation = 0;
    // References taken by the request (and dropped by the render thread).
    ZNCoreImage *after = nullptr;
    ZNCoreImage *before = nullptr;
    ZNColorProfileRef profile = nullptr;
    // The part of the graphs to render, in their pixels, and what it covers
    // of the image at 100 %.
    ZNRect drawRect;
    QRectF rectAt100;
};

struct ZNCoreViewRenderResult {
    quint64 generation = 0;
    // 0, or the first failing job's code (1007 when cancelled).
    int error = 0;
    // RGBA8888 in the display profile; before is null unless asked for.
    QImage after;
    QImage before;
    QRectF rectAt100;
};

class ZNCoreViewRenderer : public QObject
{
    Q_OBJECT
public:
    explicit ZNCoreViewRenderer(QObject *parent = nullptr);
    // Cancels a render in flight and waits for the thread to end.
    ~ZNCoreViewRenderer() override;

    // Starts the request on the render thread, taking over its references;
    // false (references dropped at once) while a render is in flight.
    bool start(ZNCoreViewRenderRequest request);
    bool isBusy() const { return mBusy; }
    // Asks the render in flight to stop soon (it then reports 1007).
    void cancel();
    // Cancels and ends the thread; a later start begins a new one.
    void stop();

    // Renders one graph on the calling thread into an 8-bit RGBA QImage in
    // the profile; 0 or the pixel creator's code.
    static int renderToQImage(ZNCoreImage *image, const ZNRect &drawRect, ZNColorProfileRef profile,
                              ZNProgressRef progress, QImage *outImage);

signals:
    void finished(const ZNCoreViewRenderResult &result);

private:
    void ensureThread();

    QThread *mThread = nullptr;
    QObject *mWorker = nullptr;   // lives on mThread; runs the renders
    ZNProgressRef mProgress = nullptr;   // the render in flight's
    bool mBusy = false;
    // Numbers the renders; a result whose number is no longer the last is
    // stale (the renderer was stopped since).
    quint64 mSerial = 0;
};

Q_DECLARE_METATYPE(ZNCoreViewRenderResult)
