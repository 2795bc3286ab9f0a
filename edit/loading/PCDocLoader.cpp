#include "edit/loading/PCDocLoader.h"

#include "platform/core/CBaseCore.h"
#include "edit/loading/ELStackDocBuilder.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

namespace {

constexpr int kErrCancelled = 1007;
constexpr int kCancelPollMilliseconds = 50;

// The builder's own cancel progress, hooked to the loader's for one load:
// the hook is removed when the guard goes, on every path.
class CancelHook
{
public:
    CancelHook(ZNProgressRef loaderProgress, ZNProgressCancelCB callback, void *builder)
        : mProgress(loaderProgress), mCallback(callback), mBuilder(builder)
    {
        if (mProgress)
            ZNProgressAddCancelCB(mProgress, mCallback, mBuilder);
    }
    ~CancelHook()
    {
        if (mProgress)
            ZNProgressRemoveCancelCB(mProgress, mCallback, mBuilder);
    }
    CancelHook(const CancelHook &) = delete;
    CancelHook &operator=(const CancelHook &) = delete;

private:
    ZNProgressRef mProgress;
    ZNProgressCancelCB mCallback;
    void *mBuilder;
};

} // namespace

// ---------------------------------------------------------------------------

PCDocLoadInfo::~PCDocLoadInfo()
{
    setDocCtrlr(nullptr);
    setDoc(nullptr);
    setLocation(nullptr);
}

void PCDocLoadInfo::setDocCtrlr(PCStackDocCtrlr *docCtrlr)
{
    ZNReplaceReference(mDocCtrlr, docCtrlr);
}

void PCDocLoadInfo::setDoc(ZNDocRef doc)
{
    ZNReplaceHandle(mDoc, doc, ZNDocRetain, ZNDocRelease);
}

void PCDocLoadInfo::setLocation(ZNPhotoLocation *location)
{
    if (location)
        location->addRef();
    if (mLocation)
        mLocation->release();
    mLocation = location;
}

QString PCDocLoadInfo::displayPath() const
{
    if (mLocation)
        return mLocation->path().toString();
    if (mDoc) {
        if (CFURLRef url = ZNDocGetPath(mDoc)) {
            if (CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)) {
                const QString text = ZNCFStringToQString(path);
                CFRelease(path);
                return text;
            }
        }
        if (CFStringRef name = ZNDocGetName(mDoc))
            return ZNCFStringToQString(name);
    }
    return QString();
}

// ---------------------------------------------------------------------------

PCDocLoader::PCDocLoader()
    : QThread(nullptr)
{
    setObjectName(QStringLiteral("PCDocLoader"));
}

PCDocLoader::~PCDocLoader()
{
    wait();
    mInfos.clear();
    ZNProgressRelease(mProgress);
}

int PCDocLoader::addLocation(ZNPhotoLocation *location)
{
    PCDocLoadInfoRef info(new PCDocLoadInfo);
    info->setLocation(location);
    mInfos.append(info);
    return 0;
}

int PCDocLoader::addDoc(ZNDocRef doc, CFDataRef settings, int mode, bool optionB, bool optionC, bool hushline)
{
    auto builder = std::make_shared<ZNCoreStackDocBuilder>();
    builder->setDoc(doc);
    builder->threadCount = QThread::idealThreadCount();
    builder->setCancelProgress(nullptr);
    builder->useBasePixelTextures = false;
    if (settings)
        builder->setPhotoSettings(settings);
    if (doc)
        builder->setCanvasRect100(ZNDocGetBounds(doc));
    builder->optionA = true;
    builder->loadModeIsOne = mode == 1;
    builder->loadMode = mode;
    builder->optionB = optionB;
    builder->optionC = optionC;
    builder->hushlineProduct = hushline;

    PCDocLoadInfoRef info(new PCDocLoadInfo);
    info->setDoc(doc);
    info->builder = std::move(builder);
    mInfos.append(info);
    ++mDocsAdded;
    return 0;
}

QString PCDocLoader::productTitle() const
{
    if (mHostConfig)
        return mHostConfig->title();
    return QCoreApplication::applicationName();
}

// The loader's progress feeds the progress display's stage.
int PCDocLoader::forwardProgressCB(ZNProgressRef progress, ZNProgressCmdType command, void *)
{
    VemoProgressMgr *display = VemoProgressMgr::sharedInstance();
    int result = 0;
    switch (command) {
    case kZNProgressCmdBeginStage:
        result = display->beginStage(ZNProgressGetStage(progress), ZNProgressGetStageName(progress),
                                     ZNProgressGetStageCount(progress));
        break;
    case kZNProgressCmdUpdateStage:
        result = display->updateStageAndName(ZNProgressGetStageValue(progress), ZNProgressGetStageName(progress));
        break;
    case kZNProgressCmdEndStage:
        result = display->endStage();
        break;
    default:
        break;
    }
    if (result == kErrCancelled)
        ZNProgressSetCancel(progress, true);
    return 0;
}

void PCDocLoader::cancelBuilderCB(ZNProgressRef, void *refCon, bool cancelled)
{
    auto *builder = static_cast<ZNCoreStackDocBuilder *>(refCon);
    if (cancelled && builder->cancelProgress())
        ZNProgressSetCancel(builder->cancelProgress(), true);
}

void PCDocLoader::runThread(QWidget *parent)
{
    VemoProgressMgr *display = VemoProgressMgr::sharedInstance();
    display->beginProgress(parent, mProgressId, 0);
    display->setTitle(tr("Loading Images"));
    display->setCancelEnabled(true);

    // A fresh progress for this run; the previous one (and any hook left on
    // it) is dropped.
    ZNProgressRelease(mProgress);
    mProgress = ZNProgressCreate();
    ZNProgressAddCB(mProgress, &PCDocLoader::forwardProgressCB, this);

    // The user's cancel reaches the loader's progress (and through the
    // hooks, the builders) while the GUI thread waits in the progress loop.
    QTimer poll;
    poll.setInterval(kCancelPollMilliseconds);
    ZNProgressRef progress = mProgress;
    QObject::connect(&poll, &QTimer::timeout, [progress, display] {
        if (display->canceled())
            ZNProgressSetCancel(progress, true);
    });
    poll.start();

    start(QThread::InheritPriority);
    if (display->runProgress(mProgressId) == kErrCancelled)
        ZNProgressSetCancel(mProgress, true);
    display->endProgress(mProgressId);
    wait();
    poll.stop();
    ZNProgressRemoveCB(mProgress, &PCDocLoader::forwardProgressCB, this);
}

int PCDocLoader::loadWithProgress(QWidget *parent, bool lensCorrection, QList<PCDocLoadInfoRef> &out)
{
    mLensCorrection = lensCorrection;
    mCancelled = false;
    if (!mInfos.isEmpty())
        runThread(parent);

    if (mCancelled) {
        mInfos.clear();
    } else {
        const QString title = productTitle();
        int composites = 0;
        for (auto it = mInfos.begin(); it != mInfos.end();) {
            PCDocLoadInfo *info = it->get();
            if (info->docCtrlr()) {
                ++it;
                continue;
            }
            const QString path = info->displayPath();
            const int code = info->loadResult != 0 ? info->loadResult : info->buildResult;
            if (code != 0) {
                VemoMessageBox::warning(parent, title,
                                        tr("An error (%1) occurred opening the requested photo: %2")
                                            .arg(code)
                                            .arg(path),
                                        QMessageBox::Ok);
                it = mInfos.erase(it);
            } else if (info->unsupportedColorMode) {
                VemoMessageBox::warning(
                    parent, tr("Unsupported Color Mode"),
                    tr("Your photo is in an unsupported color mode.  %1 supports 8 and 16-bit RGB photos.")
                        .arg(title),
                    QMessageBox::Ok);
                it = mInfos.erase(it);
            } else if (info->partiallyLoaded) {
                VemoMessageBox box(title,
                                   tr("The requested photo: %1 contains unsupported elements. These could "
                                      "include:")
                                       .arg(path),
                                   tr("SmartObjects\nText Layers\nAdjustment Layers and Styles\nAlpha Channels\n") +
                                       tr("Unsupported Blending Modes\nUnsupported Masks\nLayer Groups\n\n") +
                                       tr("Do you want to open a merged composite of the photo?"),
                                   QMessageBox::Ok | QMessageBox::Cancel, parent);
                box.setDefaultButton(QMessageBox::Ok);
                if (box.exec() != QMessageBox::Ok || !info->builder) {
                    it = mInfos.erase(it);
                } else {
                    // The builder holds the file already: its composite
                    // becomes the one layer.
                    info->builder->compositeOnly = true;
                    info->builder->optionA = false;
                    ++composites;
                    ++it;
                }
            } else {
                ++it;
            }
        }
        if (composites > 0) {
            mLocationMode = false;
            if (!mInfos.isEmpty())
                runThread(parent);
            if (mCancelled)
                mInfos.clear();
        }
    }

    if (&out != &mInfos)
        out = mInfos;
    mInfos.clear();
    mLocationMode = true;
    return 0;
}

void PCDocLoader::beginRun(const QString &firstName)
{
    const int count = mInfos.size() >= 2 ? int(mInfos.size()) : 0;
    ZNProgressDoProgressBeginStage(mProgress, 0, firstName, count);
}

void PCDocLoader::nextStage(const QString &name)
{
    ZNProgressSetStageName(mProgress, name);
    ZNProgressDoProgressUpdateStage(mProgress, ZNProgressGetStageValue(mProgress) + 1);
}

void PCDocLoader::run()
{
    if (mDocsAdded > 0 || !mLocationMode)
        buildFromBuilders();
    else
        loadLocations();
    VemoProgressMgr::sharedInstance()->endProgress(mProgressId);
}

void PCDocLoader::loadLocations()
{
    ZNPhotoLocation *first = mInfos.isEmpty() ? nullptr : mInfos.first()->location();
    beginRun(first ? first->name() : QString());
    for (const PCDocLoadInfoRef &info : std::as_const(mInfos)) {
        std::shared_ptr<ELStackDocBuilder> builder =
            mBuilderFactory ? mBuilderFactory() : std::make_shared<ELStackDocBuilder>();
        builder->threadCount = QThread::idealThreadCount();
        builder->applyLensCorrection = mLensCorrection;
        builder->optionA = true;
        builder->optionC = true;
        builder->useBasePixelTextures = false;
        ZNProgressRef cancel = ZNProgressCreate();
        builder->setCancelProgress(cancel);
        ZNProgressRelease(cancel);
        info->builder = builder;
        nextStage(info->location() ? info->location()->name() : QString());

        int code = 0;
        {
            CancelHook hook(mProgress, &PCDocLoader::cancelBuilderCB, builder.get());
            info->loadResult = builder->loadDoc(info->location(), nullptr, 1);
            code = info->loadResult;
            if (code == 0) {
                info->unsupportedColorMode = !builder->isValidDepthAndColor();
                info->partiallyLoaded = builder->isPartiallyLoaded();
                if (!info->unsupportedColorMode && !info->partiallyLoaded) {
                    PCStackDocCtrlr *made = nullptr;
                    info->buildResult = builder->createDocCtrlr(&made);
                    ZNRef<PCStackDocCtrlr> docCtrlr(made);
                    info->setDocCtrlr(docCtrlr.get());
                    code = info->buildResult;
                }
            }
        }
        if (code == kErrCancelled) {
            mCancelled = true;
            break;
        }
    }
    ZNProgressDoProgressEndStage(mProgress);
}

void PCDocLoader::buildFromBuilders()
{
    beginRun(QString());
    for (const PCDocLoadInfoRef &info : std::as_const(mInfos)) {
        if (ZNPhotoLocation *location = info->location())
            nextStage(location->name());
        if (info->docCtrlr() || !info->builder)
            continue;
        ZNCoreStackDocBuilder *builder = info->builder.get();
        std::unique_ptr<CancelHook> hook;
        if (builder->cancelProgress())
            hook = std::make_unique<CancelHook>(mProgress, &PCDocLoader::cancelBuilderCB, builder);
        PCStackDocCtrlr *made = nullptr;
        info->buildResult = builder->createDocCtrlr(&made);
        ZNRef<PCStackDocCtrlr> docCtrlr(made);
        info->setDocCtrlr(docCtrlr.get());
        if (info->buildResult == kErrCancelled) {
            mCancelled = true;
            break;
        }
    }
    ZNProgressDoProgressEndStage(mProgress);
}
