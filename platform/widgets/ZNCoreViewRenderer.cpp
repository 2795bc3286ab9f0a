#include "platform/widgets/ZNCoreViewRenderer.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/ZNQtImageUtils.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"

#include <QtCore/QThread>

namespace {

// What one render holds while it waits for and runs on the render thread.
// Dropping it (also when the thread ends before running it) gives every
// reference back.
struct RenderWork {
    ZNCoreViewRenderRequest request;
    ZNProgressRef progress = nullptr;
    quint64 serial = 0;

    ~RenderWork()
    {
        if (request.after)
            request.after->Release();
        if (request.before)
            request.before->Release();
        if (request.profile)
            ZNColorProfileRelease(request.profile);
        if (progress)
            ZNProgressRelease(progress);
    }
};

const int kResultMetaType = qRegisterMetaType<ZNCoreViewRenderResult>();

} // namespace

ZNCoreViewRenderer::ZNCoreViewRenderer(QObject *parent)
    : QObject(parent)
{
    Q_UNUSED(kResultMetaType);
}

ZNCoreViewRenderer::~ZNCoreViewRenderer()
{
    stop();
    if (mProgress)
        ZNProgressRelease(mProgress);
}

void ZNCoreViewRenderer::ensureThread()
{
    if (mThread)
        return;
    mThread = new QThread;
    mThread->setObjectName(QStringLiteral("ZNCoreViewRenderer"));
    mWorker = new QObject;
    mWorker->moveToThread(mThread);
    mThread->start();
}

void ZNCoreViewRenderer::cancel()
{
    if (mBusy && mProgress)
        ZNProgressSetCancel(mProgress, true);
}

void ZNCoreViewRenderer::stop()
{
    cancel();
    // A result already on its way back is ignored from here on.
    ++mSerial;
    mBusy = false;
    if (!mThread)
        return;
    mThread->quit();
    mThread->wait();
    // Renders still queued for the worker go with it, dropping their
    // references.
    delete mWorker;
    mWorker = nullptr;
    delete mThread;
    mThread = nullptr;
}

bool ZNCoreViewRenderer::start(ZNCoreViewRenderRequest request)
{
    auto work = std::make_shared<RenderWork>();
    work->request = request;
    if (mBusy)
        return false;
    ensureThread();
    if (mProgress)
        ZNProgressRelease(mProgress);
    mProgress = ZNProgressCreate();
    work->progress = ZNProgressRetain(mProgress);
    work->serial = ++mSerial;
    mBusy = true;

    QMetaObject::invokeMethod(
        mWorker,
        [this, work] {
            const ZNCoreViewRenderRequest &r = work->request;
            ZNCoreViewRenderResult result;
            result.generation = r.generation;
            result.rectAt100 = r.rectAt100;
            result.error = renderToQImage(r.after, r.drawRect, r.profile, work->progress, &result.after);
            if (result.error == 0 && r.before)
                result.error = renderToQImage(r.before, r.drawRect, r.profile, work->progress, &result.before);
            const quint64 serial = work->serial;
            // The renderer outlives this call: its destructor waits for the
            // thread, and a posted call dies with it.
            QMetaObject::invokeMethod(
                this,
                [this, serial, result] {
                    if (serial != mSerial)
                        return;
                    mBusy = false;
                    emit finished(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

int ZNCoreViewRenderer::renderToQImage(ZNCoreImage *image, const ZNRect &drawRect, ZNColorProfileRef profile,
                                       ZNProgressRef progress, QImage *outImage)
{
    if (!outImage)
        return 1026;
    *outImage = QImage();
    if (!image)
        return 1026;
    ZNCorePixelJob *job = ZNCorePixelJob::create(image, 1);
    job->setDrawRect(drawRect);
    job->setOutputDepth(8);
    job->setOutputProfile(profile);
    job->setOutputTransparency(true);
    job->setProgress(progress);
    int result = ZNCorePixelCreator::sharedInstance()->renderJobSync(job);
    if (result == 0) {
        const QImage pixels = ZNQtImageUtils::createQImageFromZNImage(job->pixels());
        if (pixels.isNull())
            result = 1025;
        else
            *outImage = pixels.convertToFormat(QImage::Format_RGBA8888);
    }
    job->Release();
    return result;
}
