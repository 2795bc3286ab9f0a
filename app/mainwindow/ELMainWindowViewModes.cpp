// The main window's own display logic behind its host interface: how the
// stacks, panels and footer are arranged for the view mode a module asks
// for; the preview's display flags (mask, clipping, focus peaking, preview
// on or off, display mode, background colour, soft proofing), kept
// consistent with one another and with their buttons; and the editing mode
// with which a module disables parts of the window while one of its tools
// works.
//
// The outside view controller does not yet take the display flags, a soft
// proof or a display mode, and the modules are not yet told of display
// changes; the window keeps the state and its own widgets in step.

#include "app/mainwindow/ELMainWindow.h"

#include "app/mainwindow/ELMainWindowUi.h"
#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELSoftProof.h"
#include "app/widgets/ELFilmstrip.h"
#include "app/widgets/ELToolOptionsBarContainer.h"
#include "edit/hosting/ELProxyMgr.h"
#include "files/emitter/ELEmitter.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoMaskPreviewWidget.h"
#include "platform/widgets/VemoStyleTheme.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace {

QString feature(CFStringRef name)
{
    return ZNCFStringToQString(name);
}

} // namespace

// ---------------------------------------------------------------------------
// Module view modes

void ELMainWindow::setModuleViewMode(int mode, bool filmstripAvailable)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    mModuleViewMode = mode;
    bool browseActive = false;
    if (ELPlugin *active = ELPluginMgr::sharedInstance()->activePlugin()) {
        active->runInfo().viewMode = mode;
        if (!active->isBrowseLightPlugin())
            mUi->mPreviewBottomArea->show();
        browseActive = active->isBrowsePlugin();
    }

    mUi->mLeftPanel->show();
    mUi->mRightPanel->show();
    mUi->mToolWellStackedWidget->show();
    mUi->mFocusPeakingToolButton->setVisible(mode == kModuleViewDetail || mode == kModuleViewCompare
                                             || mode == kModuleViewEdit || mode == kModuleViewResize);

    VemoViewModeWidgetWithPopup *buttons = mUi->mViewModeWidgetWithPopup;
    const auto showButtons = [buttons](std::initializer_list<ViewMode> shown, std::initializer_list<ViewMode> hidden) {
        for (ViewMode button : shown)
            buttons->setButtonVisible(button, true);
        for (ViewMode button : hidden)
            buttons->setButtonVisible(button, false);
    };
    const auto showAllButtons = [&showButtons] {
        showButtons({kViewModeGrid, kViewModeDetail, kViewModeFilmstrip, kViewModeCompare, kViewModeMap}, {});
    };
    const auto checkDetailOrFilmstrip = [this, buttons] {
        buttons->setCurrentOrLastButton(isFilmstripExpanded() ? kViewModeFilmstrip : kViewModeDetail, false);
    };
    const auto browsePanels = [this] {
        mUi->mLeftPanelStackedWidget->setCurrentWidget(mUi->mLeftWidgetBrowseAndNDE);
        mUi->mRightPanelStackedWidget->setCurrentWidget(mUi->mRightWidgetBrowse);
    };
    const auto sizeSlider = [this](QWidget *page) {
        mUi->mSmallBigStackedWidget->show();
        mUi->mSmallBigStackedWidget->setCurrentWidget(page);
    };
    const auto browseFooter = [this](bool compareControls) {
        mUi->mMiddleFooterStackedWidget->setCurrentWidget(mUi->mMiddleFooterWidgetBrowse);
        mUi->mMiddleFooterWidgetCompareControls->setVisible(compareControls);
    };
    const auto browseTail = [this] {
        mUi->mToolWellStackedWidget->setCurrentWidget(mUi->mToolWellPageBrowse);
        if (mToolOptionsBarContainer)
            mToolOptionsBarContainer->showBrowsePage();
        if (mMaskPreviewWidget)
            mMaskPreviewWidget->hide();
    };

    switch (mode) {
    case kModuleViewGrid: {
        browsePanels();
        {
            const QSignalBlocker block(mUi->mPreviewStackedWidget);
            mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mGridViewPage);
        }
        sizeSlider(mUi->mGridViewSliderPage);
        browseFooter(false);
        const bool effects = config->isEffectsProduct();
        showButtons({kViewModeDetail, kViewModeMap}, {});
        buttons->setButtonVisible(kViewModeGrid, !effects);
        buttons->setButtonVisible(kViewModeCompare, !effects);
        buttons->setCurrentOrLastButton(effects ? kViewModeDetail : kViewModeGrid, false);
        browseTail();
        break;
    }
    case kModuleViewDetail:
        browsePanels();
        sizeSlider(mUi->mSmoothZoomSliderPage);
        browseFooter(false);
        mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mPreviewPage);
        if (browseActive)
            showAllButtons();
        checkDetailOrFilmstrip();
        browseTail();
        break;
    case kModuleViewCompare:
        browsePanels();
        sizeSlider(mUi->mSmoothZoomSliderPage);
        browseFooter(true);
        mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mCompareViewPage);
        showButtons({kViewModeGrid}, {});
        if (browseActive)
            showButtons({kViewModeDetail, kViewModeCompare, kViewModeMap}, {});
        buttons->setCurrentOrLastButton(kViewModeCompare, false);
        setFilmstripExpanded(true);
        browseTail();
        break;
    case kModuleViewMap:
        browsePanels();
        mUi->mSmallBigStackedWidget->hide();
        browseFooter(false);
        mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mMapViewPage);
        if (browseActive)
            showAllButtons();
        buttons->setCurrentOrLastButton(kViewModeMap, false);
        setFilmstripExpanded(true);
        browseTail();
        break;
    case kModuleViewEdit:
    case kModuleViewResize: {
        const bool edit = mode == kModuleViewEdit;
        mUi->mLeftPanelStackedWidget->setCurrentWidget(mUi->mLeftWidgetBrowseAndNDE);
        mUi->mRightPanelStackedWidget->setCurrentWidget(edit ? mUi->mRightWidgetNDE : mUi->mRightWidgetResize);
        mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mPreviewPage);
        sizeSlider(mUi->mSmoothZoomSliderPage);
        mUi->mMiddleFooterStackedWidget->setCurrentWidget(mUi->mMiddleFooterWidgetNDE);
        mUi->mToolWellStackedWidget->setCurrentWidget(edit ? mUi->mToolWellPageNDE : mUi->mToolWellPageResize);
        if (edit)
            showButtons({kViewModeGrid}, {kViewModeCompare, kViewModeMap});
        else
            showButtons({}, {kViewModeGrid, kViewModeCompare, kViewModeMap});
        buttons->setButtonVisible(kViewModeDetail,
                                  edit ? !config->isNoiseReductionProduct() : !config->isResizeProduct());
        checkDetailOrFilmstrip();
        mUi->mButtonResetAll->show();
        if (mToolOptionsBarContainer) {
            if (edit)
                mToolOptionsBarContainer->showEditPage();
            else
                mToolOptionsBarContainer->showResizePage();
        }
        // The mask preview's own buttons (mask mode, photo preview) come
        // with the widget library's full mask preview.
        if (mMaskPreviewWidget)
            mMaskPreviewWidget->show();
        break;
    }
    case kModuleViewHome:
        mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mHomeViewPage);
        mUi->mLeftPanel->hide();
        mUi->mRightPanel->hide();
        mUi->mPreviewBottomArea->hide();
        mUi->mToolWellStackedWidget->hide();
        break;
    default:
        break;
    }

    buttons->setButtonVisible(kViewModeFilmstrip, filmstripAvailable && !config->isNoiseReductionProduct());
    if (!filmstripAvailable)
        setFilmstripExpanded(false);
}

bool ELMainWindow::isFilmstripExpanded() const
{
    const ELSettings *settings = ELSettings::sharedInstance();
    return settings && settings->filmstripExpanded();
}

void ELMainWindow::setFilmstripExpanded(bool expanded)
{
    ELSettings *settings = ELSettings::sharedInstance();
    QWidget *view = mFilmstripWidget ? mFilmstripWidget->viewWidget() : nullptr;
    const bool wasShown = view && !view->isHidden();
    if (settings) {
        // The open height is kept before the strip goes, under the open
        // layout's key.
        if (!expanded && wasShown)
            settings->setFilmstripSplitterSizes(mUi->mVertSplitter->sizes());
        settings->setFilmstripExpanded(expanded);
    }
    if (view)
        view->setVisible(expanded);
    if (expanded && settings) {
        const QList<int> sizes = settings->filmstripSplitterSizes();
        if (sizes.size() == 2)
            mUi->mVertSplitter->setSizes(sizes);
    }
    if (mFilmstrip) {
        if (expanded && !wasShown)
            mFilmstrip->horizontallyCenterSelection();
        mFilmstrip->notifyVisibilityChanged(expanded);
    }
}

// ---------------------------------------------------------------------------
// Mask, clipping and focus peaking. At most one of the three is on after any
// of their setters.

void ELMainWindow::setMaskModeButtonChecked(bool checked)
{
    if (!mMaskPreviewWidget)
        return;
    mMaskPreviewWidget->setMaskVisible(checked);
    if (mModuleMaskPreviewWidget)
        mModuleMaskPreviewWidget->setMaskVisible(checked);
}

void ELMainWindow::setMaskModeButtonEnabled(bool enabled)
{
    if (!mMaskPreviewWidget)
        return;
    mMaskPreviewWidget->setEnabled(enabled);
    if (mModuleMaskPreviewWidget)
        mModuleMaskPreviewWidget->setEnabled(enabled);
}

void ELMainWindow::connectMaskModeButton()
{
    // The mask preview has no mask-mode button of its own yet; the window's
    // toggleMaskModeButton slot is what such a button would reach.
    logUnavailable("the mask preview's mask-mode button");
}

void ELMainWindow::toggleMaskModeButton()
{
    setShowMask(!showMask(), true);
}

void ELMainWindow::toggleMaskMode()
{
    setShowMask(!showMask(), true);
}

void ELMainWindow::showDisplayFlags()
{
    setMaskModeButtonChecked(mShowMask);
    VemoToolButton *focus = mUi->mFocusPeakingToolButton;
    const QSignalBlocker block(focus);
    focus->setChecked(mFocusPeakingEnabled);
    focus->setBackgroundStyle(mFocusPeakingEnabled ? 2 : 1);
    // The view controller redraws with the flags once it takes them.
    if (mViewCtrlr && ELPluginMgr::sharedInstance()->activePluginHasDocument())
        logUnavailable("display flags of the view controller");
}

void ELMainWindow::setShowMask(bool show, bool record)
{
    mShowMask = show;
    emit showMaskChanged(show);
    mClippingEnabled = mClippingEnabled && !show;
    mFocusPeakingEnabled = mFocusPeakingEnabled && !show;
    showDisplayFlags();
    if (isSoftProofEnabled())
        setSoftProofEnabled(false);
    if (record) {
        if (ELSettings *settings = ELSettings::sharedInstance())
            settings->setValue("ShowMaskView", show);
        trackFeature(feature(show ? kZNAnalyticsEnableShowMask : kZNAnalyticsDisableShowMask));
    }
}

void ELMainWindow::setClippingEnabled(bool enabled)
{
    mClippingEnabled = enabled;
    mShowMask = mShowMask && !enabled;
    mFocusPeakingEnabled = mFocusPeakingEnabled && !enabled;
    showDisplayFlags();
    trackFeature(feature(enabled ? kZNAnalyticsEnableClipping : kZNAnalyticsDisableClipping));
}

void ELMainWindow::setFocusPeakingEnabled(bool enabled)
{
    mFocusPeakingEnabled = enabled;
    mShowMask = mShowMask && !enabled;
    emit showMaskChanged(mShowMask);
    mClippingEnabled = mClippingEnabled && !enabled;
    showDisplayFlags();
    trackFeature(feature(enabled ? kZNAnalyticsEnableFocusPeaking : kZNAnalyticsDisableFocusPeaking));
}

void ELMainWindow::enableClippingMask(bool enabled)
{
    if (ELPluginMgr::sharedInstance()->activePluginHasDocument())
        setClippingEnabled(enabled);
}

void ELMainWindow::setTemporaryClipping(bool on)
{
    // Held down, not chosen: the other flags give way but nothing is
    // counted.
    if (!ELPluginMgr::sharedInstance()->activePluginHasDocument())
        return;
    mClippingEnabled = on;
    mShowMask = mShowMask && !on;
    mFocusPeakingEnabled = mFocusPeakingEnabled && !on;
    showDisplayFlags();
}

// ---------------------------------------------------------------------------
// Preview on and off

void ELMainWindow::connectPreviewButtons()
{
    if (!mPreviewOffOverlay) {
        QWidget *view = mViewCtrlr && mViewCtrlr->view() ? static_cast<QWidget *>(mViewCtrlr->view())
                                                         : static_cast<QWidget *>(mUi->mPreviewNew);
        mPreviewOffOverlay = new QLabel(tr("Original"), view);
        mPreviewOffOverlay->setObjectName(QStringLiteral("mPreviewOffOverlay"));
        mPreviewOffOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        mPreviewOffOverlay->hide();
    }
    // The photo preview and split-screen buttons come with the widget
    // library's full mask preview; previewButtonOff and previewButtonOn are
    // what its press and release reach.
    logUnavailable("the mask preview's photo preview button");
}

void ELMainWindow::disconnectPreviewButtons()
{
    delete mPreviewOffOverlay.data();
    mPreviewOffOverlay = nullptr;
}

void ELMainWindow::previewButtonOff()
{
    if (previewMode())
        setPreviewMode(false);
}

void ELMainWindow::previewButtonOn()
{
    if (!previewMode())
        setPreviewMode(true);
}

void ELMainWindow::updatePreviewButton(bool on, bool updateOverlay)
{
    if (updateOverlay && mPreviewOffOverlay)
        mPreviewOffOverlay->setVisible(!on);
}

void ELMainWindow::setPreviewButtonEnabled(bool)
{
}

void ELMainWindow::setPreviewMode(bool on)
{
    mPreviewOn = on;
    updatePreviewButton(on, true);
    if (mViewCtrlr && on && isSoftProofEnabled())
        setSoftProofEnabled(false);
}

void ELMainWindow::setDisplayMode(uint32_t mode, bool)
{
    if (!mViewCtrlr)
        return;
    mViewMode = mode;
    mViewCtrlr->setDisplayMode(mode);
}

void ELMainWindow::setPreviewBackgroundColor(const QColor &color)
{
    if (ELSettings *settings = ELSettings::sharedInstance())
        settings->setPreviewBackgroundColor(color);
    emit ELEmitter::sharedInstance()->previewBackgroundColorChanged(color);
    if (isSoftProofEnabled())
        setSoftProofEnabled(false);
    if (mViewCtrlr && ELPluginMgr::sharedInstance()->activePluginHasDocument())
        mViewCtrlr->setBackgroundColor(previewBackgroundColor());
}

QColor ELMainWindow::previewBackgroundColor() const
{
    const ELSettings *settings = ELSettings::sharedInstance();
    const QColor stored = settings ? settings->previewBackgroundColor() : QColor();
    return stored.isValid() ? stored : VemoStyleTheme::instance().windowBackgroundColor();
}

bool ELMainWindow::applyLensCorrectionToRaw() const
{
    const ELSettings *settings = ELSettings::sharedInstance();
    return settings && settings->applyLensCorrectionToRaw();
}

// ---------------------------------------------------------------------------
// Soft proofing

bool ELMainWindow::isSoftProofEnabled() const
{
    return mSoftProof && mSoftProof->isEnabled();
}

void ELMainWindow::setSoftProofEnabled(bool enabled)
{
    if (!mSoftProof)
        return;
    if (enabled != mSoftProof->isEnabled())
        trackFeature(feature(enabled ? kZNAnalyticsEnableSoftProofing : kZNAnalyticsDisableSoftProofing));
    mSoftProof->setEnabled(enabled);
    applySoftProof();
}

void ELMainWindow::toggleSoftProof()
{
    if (isSoftProofEnabled()) {
        setSoftProofEnabled(false);
        return;
    }
    setShowMask(false, true);
    setPreviewMode(true);
    setSoftProofEnabled(true);
}

void ELMainWindow::setSoftProofProfile(const QString &profileName)
{
    if (!mSoftProof)
        return;
    trackFeature(feature(kZNAnalyticsChangeSoftProofingProfile));
    mSoftProof->setProfileName(profileName);
    applySoftProof();
}

QString ELMainWindow::softProofProfile() const
{
    return mSoftProof ? mSoftProof->storedProfileName() : QString();
}

void ELMainWindow::setSoftProofIntent(int intent)
{
    if (!mSoftProof)
        return;
    trackFeature(feature(kZNAnalyticsChangeSoftProofingIntent));
    mSoftProof->setRenderIntent(intent);
    applySoftProof();
}

int ELMainWindow::softProofIntent() const
{
    return mSoftProof ? mSoftProof->renderIntent() : 0;
}

void ELMainWindow::setSoftProofSimulatePaperAndInk(bool simulate)
{
    if (!mSoftProof)
        return;
    mSoftProof->setSimulatePaperAndInk(simulate);
    applySoftProof();
}

bool ELMainWindow::softProofSimulatePaperAndInk() const
{
    return mSoftProof && mSoftProof->simulatePaperAndInk();
}

void ELMainWindow::setSoftProofGamutCheck(bool check)
{
    if (!mSoftProof)
        return;
    mSoftProof->setGamutCheck(check);
    applySoftProof();
}

bool ELMainWindow::softProofGamutCheck() const
{
    return mSoftProof && mSoftProof->gamutCheck();
}

void ELMainWindow::applySoftProof()
{
    if (!mViewCtrlr || !ELPluginMgr::sharedInstance()->activePluginHasDocument())
        return;
    // While proofing, the preview stands on the simulated paper.
    mViewCtrlr->setBackgroundColor(isSoftProofEnabled() ? mSoftProof->paperColor() : previewBackgroundColor());
    if (isSoftProofEnabled())
        logUnavailable("soft proofs of the view controller");
}

// ---------------------------------------------------------------------------
// Editing mode

void ELMainWindow::setEditingMode(int mode)
{
    mEditingMode = mode;
    const auto enabledFor = [mode](std::initializer_list<int> modes) {
        return std::find(modes.begin(), modes.end(), mode) != modes.end();
    };
    mUi->mLeftPanel->setEnabled(enabledFor({0, 5, 6}));
    mUi->mRightWidgetNDE->setEnabled(!enabledFor({1, 7}));
    mUi->mToolWellNDE->setEnabled(enabledFor({0, 1, 5, 6}));
    mUi->mToolWellResize->setEnabled(enabledFor({0, 1, 5, 6}));
    mUi->mRightFooterWidget->setEnabled(!enabledFor({2, 7}));
    mUi->mMiddleFooterWidget->setEnabled(mode != 2);
    const bool notLocked = mode != 7;
    if (mFilmstripWidget && mFilmstripWidget->viewWidget())
        mFilmstripWidget->viewWidget()->setEnabled(notLocked);
    mUi->mPluginsWellLeft->setEnabled(notLocked);
    mUi->breadcrumbHolder->setEnabled(notLocked);
    mUi->mLeftFooterWidget->setEnabled(notLocked);

    // The resize module's buttons switch modules only while no tool works,
    // no image-editor exchange holds the window for another module and the
    // edit module does not edit a single photo.
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    if (ELPlugin *resize = modules->pluginWithID(ZNNDService::kZNTYLPluginIDResize)) {
        ELPlugin *active = modules->activePlugin();
        const bool resizeActive = active && active->isResizePlugin();
        bool enabled = mode == 0;
        if (enabled && !resizeActive && ELProxyMgr::sharedInstance()->hasCurrentRun())
            enabled = false;
        if (enabled && active && active->isProcessPlugin() && modules->isEditingSingleImage())
            enabled = false;
        const std::string personality = resizeActive ? active->runInfo().personalityID : std::string();
        for (const ELPlugin::ModuleButton &entry : resize->moduleButtons()) {
            if (!entry.button)
                continue;
            const bool otherPersonality =
                !personality.empty() && !entry.personalityID.empty() && entry.personalityID != personality;
            entry.button->setEnabled(enabled && !otherPersonality);
        }
    }

    // The share and print buttons are not part of this window yet; the
    // overflow menu stays reachable while a tool works.
    if (mode != 0)
        mUi->mOverflowButtonLeft->setEnabled(true);
}
