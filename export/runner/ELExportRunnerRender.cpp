// The processing stage: rendering the photo's edits, the output colour
// profile, and the steps that come after rendering.

#include "export/document/ZNCoreDocExportParams.h"
#include "export/document/ZNCoreDocExporter.h"
#include "export/outside/ELExportDocumentLibrary.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunnerPrivate.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNComponentMgr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNGPUDeviceMgr.h"
#include "platform/qtcore/services/ZNPerfMark.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

using namespace ELExportRunnerPrivate;

namespace {

// What the stack builder is given for a photo without a controller of its
// own, in the builder's order.
struct StackBuilderValues {
    int threads = 1;
    bool hasLayers = false;
    bool applyLensCorrection = false;
    bool mergeLayers = true;
    bool restoreLayerStacks = false;   // layers start with the default stack
    bool upright = true;               // layers turned upright by the orientation
    bool useBasePixelTextures = false; // this edition renders on the processor
};

int buildController(ZNDocRef document, CFDataRef settings, const StackBuilderValues &values,
                    const ZNExploreKey &key, ZNProgressRef progress, ZNCoreStackDocCtrlr *&out)
{
    out = nullptr;
    ZNCoreStackDocBuilder builder;
    builder.setDoc(document);
    builder.setPhotoSettings(settings);
    builder.setCancelProgress(progress);
    builder.threadCount = values.threads;
    // A layered photo keeps its layers unless the preset merges them.
    builder.optionA = values.hasLayers && !values.mergeLayers;
    builder.applyLensCorrection = values.applyLensCorrection;
    builder.optionB = values.restoreLayerStacks;
    builder.optionC = values.upright;
    builder.useBasePixelTextures = values.useBasePixelTextures;
    PCStackDocCtrlr *made = nullptr;
    const int code = builder.createDocCtrlr(&made);
    if (code != 0) {
        if (made)
            made->Release();
        return code;
    }
    if (!made)
        return kErrNotMade;
    made->setDocKey(key);
    out = made;
    return 0;
}

// The profile of a preset's name, set on the exporter's parameters.
int setOutputProfile(const QString &name, ZNCoreDocExportParams &exportParams)
{
    if (name.isEmpty())
        return 0;
    ZNColorProfileRef profile = nullptr;
    CFStringRef text = ZNCFStringCreateFromQString(name);
    const int code = ZNColorProfileCreateWithName(text, &profile);
    if (text)
        CFRelease(text);
    if (code != 0)
        return code;
    exportParams.setColorProfile(profile);
    ZNColorProfileRelease(profile);
    return 0;
}

QString profileName(ZNColorProfileRef profile)
{
    CFStringRef name = ZNColorProfileGetDisplayNameCopy(profile);
    const QString text = name ? ZNCFStringToQString(name) : QString();
    if (name)
        CFRelease(name);
    return text;
}

// A step this edition does not carry out yet, with its timer.
int unsupportedStep(const ELExportRunner::ResultPtr &result, const QByteArray &timer, const char *what)
{
    result->startStepTimer(timer);
    ZNLogUTF8("Export: %s is not available in this edition.\n", what);
    result->stopStepTimer(timer);
    return kErrUnsupported;
}

} // namespace

void ELExportRunner::processPhoto(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    if (!result || result->fatal || result->error != 0)
        return;
    if (result->skipped) {
        result->releaseDocuments();
        return;
    }
    ELExportParams2 &params = *session->params;
    if (params.fileType == ELExportParams2::kFileTypeOriginal)
        return;

    int code = 0;
    if (!result->hasDocument()) {
        code = EL_RUNNER_LOG(kErrNotMade);
    } else {
        // Each step logs its own failures where they arise.
        if (!result->fromEditCache)
            code = render(session, photo, result);
        if (code == 0 && params.hasResizeParams() && params.resizeParams()->enabled)
            code = resize(session, photo, result);
        if (code == 0 && !params.colorProfile.isEmpty())
            code = applyColorProfile(session, photo, result);
        if (code == 0 && params.hasWatermarkParams() && params.watermarkParams()->enabled)
            code = applyWatermark(session, photo, result);
        if (code == 0 && params.hasSharpeningParams() && params.sharpeningParams()->enabled)
            code = sharpen(session, photo, result);
        if (code == 0)
            return;
    }
    result->error = code;
    reportError(session, photo, result);
}

int ELExportRunner::render(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    const ELExportParams2 &params = *session->params;
    const Hooks hooked = hooks();
    bool lensCorrection = hooked.applyLensCorrectionToRaw ? hooked.applyLensCorrectionToRaw() : false;
    // Held for the whole render: the photo may drop its controller.
    const ZNRef<ZNCoreStackDocCtrlr> photoCtrlr = ZNRef<ZNCoreStackDocCtrlr>::retain(photo->docCtrlr());
    result->startStepTimer("Render");
    const QByteArray fileName = photo->fileName().toUtf8();
    ZNPerfMark mark(0, true, "ELExportRunner::render name: %s", fileName.constData());

    int code = 0;
    ZNDocRef document = result->document();
    if (!document) {
        code = EL_RUNNER_LOG(kErrNoDocument);
    } else if (photo->isResizePhoto(params)) {
        // The resize module's stacks and tiles come with their own release.
        ZNLogUTF8("Export: Photos of the resize module cannot be exported yet: %s.\n", result->name.constData());
        code = EL_RUNNER_LOG(kErrUnsupported);
    } else {
        const bool flatNeeded =
            photo->hasDevelopSettings(params) || ZNDocGetCompositeOrFirstLayerImage(document) == nullptr;
        if (!flatNeeded) {
            result->setOutput(document, QString());
        } else {
            // A document whose pixels already carry the lens correction
            // must not get it twice.
            if (ZNDocGetLensCorrectionBurned(document))
                lensCorrection = false;

            ZNRef<ZNCoreStackDocCtrlr> controller;
            if (dynamic_cast<PCStackDocCtrlr *>(photoCtrlr.get())) {
                controller = photoCtrlr;
            } else {
                StackBuilderValues values;
                values.threads = params.threads;
                values.hasLayers = ZNDocGetLayerCount(document) > 1;
                values.applyLensCorrection = lensCorrection;
                values.mergeLayers = params.mergeLayers;
                QByteArray pluginId;
                CFDataRef settings = nullptr;
                photo->developSettings(pluginId, settings);
                ZNCoreStackDocCtrlr *made = nullptr;
                code = EL_RUNNER_LOG(buildController(document, settings, values, photo->key, session->progress, made));
                controller = ZNRef<ZNCoreStackDocCtrlr>(made);
            }
            if (code == 0) {
                result->setDocCtrlr(controller.get());
                ZNCoreDocExportParams exportParams;
                exportParams.useGPU = true;
                exportParams.fileType = params.fileType;
                exportParams.threads = params.threads;
                exportParams.graphicsEngine = ZNGPUDeviceMgr::graphicsEngine();
                const bool keepLayers = params.fileType == ELExportParams2::kFileTypePSD
                                        || params.fileType == ELExportParams2::kFileTypePSB;
                code = EL_RUNNER_LOG(setOutputProfile(params.colorProfile, exportParams));
                if (code == 0) {
                    const QStringList assets = controller->requiredAssets();
                    if (!assets.isEmpty()) {
                        const std::shared_ptr<ZNComponentMgr> components = ZNComponentMgr::instance();
                        if (components)
                            EL_RUNNER_LOG(components->ensureAssets(assets, session->progress));
                    }
                    ZNDocRef made = nullptr;
                    code = EL_RUNNER_LOG(ZNCoreDocExporter::createDoc(controller.get(), exportParams,
                                                                      keepLayers && !params.mergeLayers,
                                                                      session->progress, &made));
                    if (code == 0 && made) {
                        result->setProcessedDocument(made);
                        result->setOutput(made, QString());
                    }
                    if (made)
                        ZNDocRelease(made);
                }
            }
        }
        if (code == 0 && result->outputCount() == 0)
            code = EL_RUNNER_LOG(kErrNothingToExport);
    }
    if (document)
        ZNDocRelease(document);

    if (code != 0)
        session->writeLogLine(userText("Failed to render %1\n").arg(QString::fromUtf8(result->name)));
    result->stopStepTimer("Render");
    return code;
}

int ELExportRunner::applyColorProfile(const SessionPtr &session, const PhotoPtr &, const ResultPtr &result)
{
    const ELExportParams2 &params = *session->params;
    CFStringRef name = ZNCFStringCreateFromQString(params.colorProfile);
    result->startStepTimer("Apply Color Profile");

    // References of our own: the outputs may be replaced while we work.
    QList<ELExportResult::Output> outputs = result->outputs();
    for (const ELExportResult::Output &output : std::as_const(outputs)) {
        if (output.document)
            ZNDocRetain(output.document);
    }

    int code = 0;
    for (const ELExportResult::Output &output : std::as_const(outputs)) {
        ZNDocRef doc = output.document;
        if (!doc)
            continue;
        ZNColorProfileRef source = ZNDocGetColorProfile(doc);   // owned by the document
        ZNColorProfileRef target = nullptr;
        code = EL_RUNNER_LOG(ZNColorProfileCreateWithName(name, &target));
        if (code != 0)
            break;
        if (!source || !target) {
            if (target)
                ZNColorProfileRelease(target);
            continue;
        }
        const QString targetName = profileName(target);
        if (profileName(source).compare(targetName, Qt::CaseInsensitive) == 0) {
            // The outputs of one photo share their profile: when the first
            // already has the target, none needs converting.
            ZNColorProfileRelease(target);
            break;
        }
        if (session->verbosity != 0)
            ZNLogUTF8("Export: Transforming image to color profile %s.\n", targetName.toUtf8().constData());

        // Held: setting the target profile releases the document's own.
        ZNColorProfileRetain(source);
        ZNImageRef composite = ZNDocGetCompositeImage(doc);
        if (composite) {
            code = EL_RUNNER_LOG(ZNColorProfileConvertProfile2(source, target, composite, composite,
                                                               ZNImageGetBounds(composite), params.threads,
                                                               kZNColorProfileIntentRelative));
        }
        const CFIndex layers = ZNDocGetLayerCount(doc);
        for (CFIndex i = 0; code == 0 && i < layers; ++i) {
            ZNImageRef image = ZNLayerGetImage(ZNDocGetLayerAtIndex(doc, i));
            if (!image || image == composite)
                continue;
            code = EL_RUNNER_LOG(ZNColorProfileConvertProfile2(source, target, image, image, ZNImageGetBounds(image),
                                                               params.threads, kZNColorProfileIntentRelative));
        }
        if (code == 0)
            ZNDocSetColorProfile(doc, target);
        ZNColorProfileRelease(source);
        ZNColorProfileRelease(target);
        if (code != 0)
            break;
    }

    for (const ELExportResult::Output &output : std::as_const(outputs)) {
        if (output.document)
            ZNDocRelease(output.document);
    }
    if (name)
        CFRelease(name);
    result->stopStepTimer("Apply Color Profile");
    return code;
}

int ELExportRunner::resize(const SessionPtr &, const PhotoPtr &, const ResultPtr &result)
{
    return EL_RUNNER_LOG(unsupportedStep(result, "Resize", "Resizing"));
}

int ELExportRunner::applyWatermark(const SessionPtr &, const PhotoPtr &, const ResultPtr &result)
{
    return EL_RUNNER_LOG(unsupportedStep(result, "Watermark", "Watermarking"));
}

int ELExportRunner::sharpen(const SessionPtr &, const PhotoPtr &, const ResultPtr &result)
{
    return EL_RUNNER_LOG(unsupportedStep(result, "Sharpen", "Output sharpening"));
}

int ELExportRunner::detachControllers(const QList<PhotoPtr> &photos)
{
    for (const PhotoPtr &photo : photos) {
        ZNCoreStackDocCtrlr *live = photo ? photo->docCtrlr() : nullptr;
        if (!live)
            continue;
        ZNCoreStackDocCtrlr *copy = nullptr;
        if (const int code = live->createCopy(&copy))
            return EL_RUNNER_LOG(code);
        photo->setDocCtrlr(copy);
        copy->Release();
    }
    return 0;
}
