// The editor controller's work around the stack it edits: heal maps and
// live healing, the configurations a change asks for (noise reduction and
// chroma, pixel masks, depth lighting, double exposure, crop), the
// reactions to finished deferred jobs, and the generative-AI messages.

#include "edit/controller/PCController.h"

#include "edit/commands/PCStackConfig.h"
#include "edit/controller/PCControllerProgressRun.h"
#include "edit/controller/PCDeferredJobs.h"
#include "edit/module/PCPlugin.h"
#include "edit/tools/PCToolController.h"

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/PCStackSettings.h"
#include "platform/qtcore/services/ZNCoreMLImageGenerationResult.h"
#include "platform/qtcore/services/ZNCoreStackCmd.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/qtcore/services/ZNCoreStackConfigJobHealMap.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackChangeMsg.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewUpdateInfo.h"

#include <QtGui/QDesktopServices>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kErrMissing = 1026;

// Tools during which healing groups are not flattened and pixels no
// longer needed are kept: the retouch tools and the crop tool.
bool toolHoldsBackFlattening(const PCToolController *tools)
{
    if (!tools)
        return false;
    switch (tools->currentToolID()) {
    case 15:
    case 16:
    case 18:
    case 25:
    case 26:
        return true;
    default:
        return false;
    }
}

bool isClass(const ZNCoreStackNode *node, const char *classID)
{
    return node && node->classID() == QLatin1String(classID);
}

} // namespace

// ---------------------------------------------------------------------------
// Heal maps

int PCController::updateMaps()
{
    if (!mStackCtrlr)
        return fail(kErrMissing, __LINE__);
    auto *job = new ZNCoreStackConfigJobHealMap;
    if (const int result = job->initialize(mDocCtrlr, mStackCtrlr)) {
        delete job;
        return fail(result, __LINE__);
    }
    QPointer<PCController> self(this);
    const ZNRef<PCStackCtrlr> captured = ZNRef<PCStackCtrlr>::retain(mStackCtrlr);
    job->setCompletion([self, captured](ZNCoreStackConfigJobHealMap *done) {
        if (!self || !done->canProcessMainThread())
            return;
        // The job itself still counts as running here: at most one means
        // no other configuration needs the maps made on the fly.
        if (done->targetStackCtrlr() == captured.get() && ZNCoreStackConfig2::sharedInstance()->runningJobsCount() <= 1)
            captured->setCreateMapAndEdgeMapDynamically(false);
        if (done->docCtrlr() && done->docCtrlr() == self->mDocCtrlr) {
            PCStackCtrlr *target = done->targetStackCtrlr();
            PCStackCtrlr *source = done->sourceStackCtrlr();
            if (source->rawPackage())
                self->fail(target->updateMaps(source->rawPackage()), __LINE__);
            self->fail(target->mergeHealingGroupMesh(source), __LINE__);
            self->refreshPluginState(true, false);
        }
        ZNCoreViewUpdateInfo info;
        info.scope = -1;
        ZNCoreViewUpdate::request(self->mainViewController(), info);
    });
    // The queue owns the job from here on, whatever the result.
    return fail(ZNCoreStackConfig2::sharedInstance()->addJob(job), __LINE__);
}

int PCController::primeTargetHeal()
{
    if (!mStackCtrlr)
        return fail(kErrMissing, __LINE__);
    const double scale = zoomScale();
    ZNCoreStackCtrlr *copy = nullptr;
    if (const int result = mStackCtrlr->createCopy(&copy))
        return fail(result, __LINE__);
    const ZNRef<ZNCoreStackCtrlr> copyRef(copy);
    auto *stackCopy = dynamic_cast<PCStackCtrlr *>(copy);
    if (!stackCopy)
        return fail(kErrMissing, __LINE__);
    QList<double> scales{1.0};
    if (scale > 0 && scale != 1.0)
        scales.append(scale);
    // The healed images are made on the copy; the stack edited is touched
    // only after the work has finished.
    PCControllerRunUnderProgress(mHost ? mHost->mainWindow() : nullptr, tr("Preparing to edit"),
                                 [stackCopy, scales] { stackCopy->primeHealedImages(scales); });
    if (const int result = mStackCtrlr->mergeHealingGroupMesh(stackCopy))
        return fail(result, __LINE__);
    return 0;
}

void PCController::setLiveEditHeal(bool on)
{
    if (!mStackCtrlr || mStackCtrlr->liveEditHeal() == on)
        return;
    mStackCtrlr->setLiveEditHeal(on);
    if (on) {
        primeTargetHeal();
        ZNCoreViewUpdate::request(mainViewController(), ZNCoreViewUpdateInfo());
    } else {
        PCDeferredJobScheduleFlatten::scheduleJob(mDocCtrlr);
    }
}

void PCController::enableRetouchAndHeal()
{
    QUndoStack *undo = activeUndoStack();
    if (!mStackCtrlr || !undo || mStackCtrlr->partEnabled(PCStackSettings::kPartRetouch))
        return;
    auto *command = new ZNCoreStackUndoCmdSetEnabled;
    command->setup(mStackCtrlr, PCStackSettings::kPartRetouch, true);
    undo->push(command);
}

// ---------------------------------------------------------------------------
// Configurations after a change

int PCController::configureForEditing(const ZNCoreStackChangeMsg &msg)
{
    if (!mStackCtrlr)
        return fail(kErrMissing, __LINE__);
    auto *config = new PCStackConfig;
    config->setChangeMsg(&msg);
    // While the noise reduction is adjusted, the view's missing tiles are
    // queued; the stack applies whatever else the configuration holds.
    if (mHostConfig && mHostConfig->productIsHushline() && mStackCtrlr->denoiseAIAdjusting())
        config->setDenoiseAI(true);
    const int result = mStackCtrlr->configureForEditing(config, 1.0);
    fail(result, __LINE__);
    config->deleteLater();
    return result;
}

void PCController::configureForStackChange(const ZNCoreStackChange &change, const ZNCoreStackChangeMsg &msg,
                                           StackChangeFlags &flags)
{
    ZNCoreStackNode *node = change.node.get();
    if (change.groupID == QLatin1String(ZNCoreStackEditing::kGroupHealingBrush)) {
        flags[2] = true;
        if (flags[0] && mStackCtrlr)
            mStackCtrlr->setCreateMapAndEdgeMapDynamically(true);
        return;
    }
    if (change.kind == ZNCoreStackChange::kInserted && change.groupID == QLatin1String(PCModel::kGroupAdjustment)
        && isClass(node, ZNCoreStackEditing::kBundleAdjustmentNew) && msg.needsToBuildPixels()) {
        flags[3] = true;
    } else if (isClass(node, PCModel::kBundleCrop)) {
        flags[4] = true;
    } else if (change.kind == ZNCoreStackChange::kInserted && change.groupID == QLatin1String(PCModel::kGroupEffects)
               && !flags[1] && mStackCtrlr) {
        const bool depth = isClass(node, ZNCoreStackEditing::kBundleDepthLighting);
        const bool exposure = isClass(node, ZNCoreStackEditing::kBundleDoubleExposure);
        if (depth || exposure) {
            auto *config = new PCStackConfig;
            config->setChangeMsg(&msg);
            fail(depth ? mStackCtrlr->configureDepthLightingForEditing(config, node)
                       : mStackCtrlr->configureDoubleExposureForEditing(config, node),
                 __LINE__);
            config->deleteLater();
        }
    }
    if ((change.groupID == QLatin1String(PCModel::kGroupEffects)
         || change.groupID == QLatin1String(PCModel::kGroupOverallSettings))
        && mDocCtrlr) {
        if (auto *target = dynamic_cast<PCStackCtrlr *>(mDocCtrlr->docStackCtrlr()))
            target->setEffectsLastModified();
    }
}

// ---------------------------------------------------------------------------
// Deferred jobs

void PCController::jobCompleted(PCDeferredJob *inJob)
{
    if (!inJob || !mDocCtrlr || inJob->owner() != mDocCtrlr)
        return;
    if (PCDeferredJobCast<PCDeferredJobRemoveUnusedPixels>(inJob)) {
        if (!toolHoldsBackFlattening(mToolController))
            mDocCtrlr->removeUnusedCPUPixels();
    } else if (PCDeferredJobCast<PCDeferredJobScheduleFlatten>(inJob)) {
        scheduleFlattenJobs();
    } else if (auto *mask = PCDeferredJobCast<PCDeferredJobFlattenMask>(inJob)) {
        // A bundle that went, or whose mask was replaced, meanwhile is
        // dropped silently.
        ZNCoreStackBundle *bundle = mask->bundle();
        if (!bundle || !mDocCtrlr->containsNode(bundle) || bundle->maskGroup() != mask->maskBundle())
            return;
        if (auto *stack = dynamic_cast<PCStackCtrlr *>(bundle->stackCtrlr()))
            fail(stack->setFlattenMaskPixels(bundle, mask->maskBundle(), mask->pixels()), __LINE__);
    } else if (auto *flatten = PCDeferredJobCast<PCDeferredJobFlattenGroup>(inJob)) {
        ZNCoreStackGroup *group = flatten->group();
        if (!group || !mDocCtrlr->containsNode(group))
            return;
        if (auto *stack = dynamic_cast<PCStackCtrlr *>(group->stackCtrlr()))
            fail(stack->updateCachePixels(group, flatten->pixels()), __LINE__);
        ZNCoreViewUpdate::request(mainViewController(), ZNCoreViewUpdateInfo());
        if (mPlugin)
            PCDeferredJobSetupPresetThumbnail::scheduleJob(mPlugin);
    } else if (auto *preview = PCDeferredJobCast<PCDeferredJobSegmentAnythingPreview>(inJob)) {
        if (PCStackCtrlr *stack = preview->stackCtrlr()) {
            stack->setSegmentAnythingOverlayMaskStatePixels(preview->promptState());
            requestViewUpdate();
        }
    }
}

void PCController::scheduleFlattenJobs()
{
    if (!mDocCtrlr)
        return;
    ZNCoreStackFlattenInfo info;
    if (fail(mDocCtrlr->shouldFlatten(info), __LINE__))
        return;
    for (const ZNRef<ZNCoreStackBundle> &bundle : info.bundles)
        PCDeferredJobFlattenMask::scheduleJob(mDocCtrlr, bundle.get());
    const bool holdBack = toolHoldsBackFlattening(mToolController);
    for (const ZNRef<ZNCoreStackGroup> &group : info.groups) {
        auto *stack = dynamic_cast<PCStackCtrlr *>(group->stackCtrlr());
        ZNCoreStackLayer *layer = stack ? mDocCtrlr->layerWithStackCtrlr(stack) : nullptr;
        if (!layer)
            continue;
        if (isClass(group.get(), ZNCoreStackEditing::kGroupHealingBrush) && !holdBack)
            PCDeferredJobFlattenGroup::scheduleJob(mDocCtrlr, layer);
    }
}

// ---------------------------------------------------------------------------
// Generative AI

bool PCController::showGenerativeAIError(const ZNCoreMLImageGenerationResult &result)
{
    using R = ZNCoreMLImageGenerationResult;
    const QString provider = result.providerName;
    QString title = provider;
    QString text;
    QString informative;
    bool offersRetry = true;
    switch (result.status) {
    case R::kModerated:
        title = tr("Generative AI");
        text = tr("Invalid Results");
        informative = tr("Our content moderation system has flagged and discarded the generated results due to "
                         "potentially unacceptable content or photo elements. While this can be frustrating, "
                         "ensuring a safe experience for all users is essential. You may try using the Retry button "
                         "or adjust your mask and try again.");
        break;
    case R::kNoConnection:
        text = tr("A connection to %1 could not be established; check your network connection and try again.")
                   .arg(provider);
        break;
    case R::kUnauthorized:
        text = tr("Unauthorized access, check your %1 key and try again.").arg(provider);
        offersRetry = false;
        break;
    case R::kNoCredits:
        text = tr("Insufficient %1 credits to make this request. Please purchase more credits and try again.")
                   .arg(provider);
        break;
    case R::kBadImage:
        text = tr("%1 has returned a corrupt or unsupported image, try again.").arg(provider);
        break;
    default:
        if (result.status < R::kProviderErrorBase)
            return false;   // success, or nothing the user can act on
        title = tr("%1 - Unknown Error [%2]").arg(provider, QString::number(result.status - R::kProviderErrorBase));
        text = tr("%1 has run into an unexpected error, try again.").arg(provider);
        break;
    }
    const QMessageBox::StandardButtons buttons =
        offersRetry ? QMessageBox::StandardButtons(QMessageBox::Cancel | QMessageBox::Retry) : QMessageBox::Ok;
    VemoMessageBox box(title, text, informative, buttons, mHost ? mHost->mainWidget() : nullptr);
    box.setIcon(QMessageBox::Warning);
    if (offersRetry)
        box.setDefaultButton(QMessageBox::Retry);
    box.exec();
    return offersRetry && box.standardButton(box.clickedButton()) == QMessageBox::Retry;
}

void PCController::showLocalGenerativeAIUnavailable()
{
    VemoMessageBox box(tr("Generative AI"), tr("Local Gen AI is Not Available"),
                       tr("To use local Generative AI, your system needs a dedicated NVIDIA or AMD GPU with at least "
                          "4GB of VRAM, which your current computer does not meet. However, you can still use the "
                          "Stability AI option within this tool. Please refer to the User Guide or click the 'Learn "
                          "More' button for more details."),
                       QMessageBox::Ok, mHost ? mHost->mainWidget() : nullptr);
    box.setIcon(QMessageBox::Information);
    QPushButton *learnMore = box.addButton(tr("Learn More"), QMessageBox::HelpRole);
    box.exec();
    if (box.clickedButton() == learnMore)
        QDesktopServices::openUrl(ZNCoreMLStabilityAI::learnMoreUrl());
}
