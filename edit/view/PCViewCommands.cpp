// The view's commands for the main window and the editor: zoom and the zoom
// slider, the preview toggles and display modes, backgrounds, done and
// cancel, the clipping key, the mask question, the tool-options bar, the
// tool cursor, the debugging undo windows, and the settling of the noise
// reduction's region of interest.

#include "edit/view/PCView.h"

#include "edit/controller/PCController.h"
#include "edit/emitter/PCEmitter.h"
#include "edit/tools/PCToolController.h"
#include "platform/core/ZNLog.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoStyleTheme.h"
#include "platform/widgets/VemoZoomSliderWidget.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNDelayedTimer.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QUndoStack>
#include <QtWidgets/QUndoView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace {

constexpr int kErrNoHost = 1003;

// Halves away from zero, as percentages are shown.
int roundPercent(double magnification)
{
    return int(std::lround(magnification * 100.0));
}

} // namespace

// ---------------------------------------------------------------------------
// Zoom

double PCView::magnificationForZoomStop(uint32_t stop)
{
    switch (stop) {
    case kZoom100:
    case kZoomActual:
        return 1.0;
    case kZoom50:
        return 0.5;
    case kZoom25:
        return 0.25;
    default:
        return 0.0;   // 'zFit' and any stop not in the table
    }
}

void PCView::zoomFitSlot()
{
    setPreviewZoomSlot(ZNPreviewZoomStop(kZoomFit));
}

void PCView::zoomActualSizeSlot()
{
    setPreviewZoomSlot(ZNPreviewZoomStop(kZoomActual));
}

void PCView::setPreviewZoomSlot(ZNPreviewZoomStop inZoomStop)
{
    if (!mToolController) {
        ZNLogEvent(kErrNoHost, kLogSource, __LINE__);
        return;
    }
    mToolController->zoomToMagnification(mViewResizing, magnificationForZoomStop(uint32_t(inZoomStop)));
}

void PCView::zoomInSlot()
{
    if (!mToolController) {
        ZNLogEvent(kErrNoHost, kLogSource, __LINE__);
        return;
    }
    mToolController->zoomIn();
}

void PCView::zoomOutSlot()
{
    if (!mToolController) {
        ZNLogEvent(kErrNoHost, kLogSource, __LINE__);
        return;
    }
    mToolController->zoomOut();
}

void PCView::onViewWillResize(int, int)
{
    mViewResizing = true;
}

void PCView::onViewDidResize(int, int)
{
    mViewResizing = false;
}

void PCView::onZoomSliderPressed()
{
    if (ZNCoreViewController *view = viewController())
        view->smoothZoomBegin(true);
}

void PCView::onZoomSliderMoved(int inValue)
{
    if (ZNCoreViewController *view = viewController())
        view->smoothZoomChangedMag(inValue / 100.0);
}

void PCView::onZoomSliderReleased()
{
    ZNCoreViewController *view = viewController();
    VemoZoomSliderWidget *slider = mHost ? mHost->zoomSlider() : nullptr;
    if (!view || !slider)
        return;
    view->smoothZoomChangedMag(slider->value() / 100.0);
    view->smoothZoomEnd();
}

void PCView::onZoomSliderDidStep(int)
{
    // The slider reports the step's direction; where it landed is its value.
    ZNCoreViewController *view = viewController();
    VemoZoomSliderWidget *slider = mHost ? mHost->zoomSlider() : nullptr;
    if (view && slider)
        view->smoothZoomToMag(slider->value() / 100.0);
}

// ---------------------------------------------------------------------------
// Region of interest

void PCView::setZoomSyncTimer(std::unique_ptr<ZNDelayedTimer> timer)
{
    if (!timer)
        return;
    mZoomSyncTimer->stop();
    mZoomSyncTimer = std::move(timer);
    mZoomSyncTimer->setCallback([this] { return syncZoomAfterROIChange(); });
}

void PCView::beginROIChange()
{
    if (mController)
        mController->beginDenoiseROIChange();
    mZoomSyncTimer->start(kZoomSyncDelay);
}

void PCView::onROIChangedRI()
{
    beginROIChange();
}

bool PCView::syncZoomAfterROIChange()
{
    bool synced = false;
    if (!mouseButtonsHeld()) {
        ZNCoreViewController *view = viewController();
        VemoZoomSliderWidget *slider = mHost ? mHost->zoomSlider() : nullptr;
        if (view && slider) {
            const QSignalBlocker blocker(slider);
            const int minimum = roundPercent(view->calcFitMag());
            if (minimum != slider->minimum())
                slider->setRange(minimum, 400);
            slider->setValue(roundPercent(view->screenMag()));
        }
        if (mHost)
            mHost->updateWindowTitle();
        synced = true;
    }
    if (mController)
        mController->endDenoiseROIChange();
    return synced;
}

// ---------------------------------------------------------------------------
// Preview

void PCView::setHostDisplayMode(uint32_t mode)
{
    if (requireHost(__LINE__))
        mHost->setDisplayMode(mode, true);
}

void PCView::onPreviewToggle()
{
    if (requireHost(__LINE__))
        mHost->setPreviewOn(!mHost->isPreviewOn());
}

void PCView::onPreviewButtonSlot()
{
    if (requireHost(__LINE__))
        setPreviewEnabled(mHost->isPreviewOn(), true);
}

void PCView::setPreviewEnabled(bool inEnabled, bool inShowPopup)
{
    if (requireHost(__LINE__))
        mHost->setPreviewButtonState(inEnabled, inShowPopup);
}

void PCView::onTogglePreviewCompareMode()
{
    if (!requireHost(__LINE__))
        return;
    if (mToolController && mToolController->currentToolID() == PCToolController::kToolCrop) {
        QApplication::beep();
        return;
    }
    mHost->setDisplayMode(mHost->displayMode() == kDisplaySingle ? kDisplaySplitH : kDisplaySingle, true);
}

void PCView::onTogglePreviewMapMode()
{
    // The editor has no map mode.
    requireHost(__LINE__);
}

void PCView::onPreviewModeSingle()
{
    setHostDisplayMode(kDisplaySingle);
}

void PCView::onPreviewModeLeftRight()
{
    setHostDisplayMode(kDisplaySideBySideH);
}

void PCView::onPreviewModeLeftRightSplit()
{
    setHostDisplayMode(kDisplaySplitH);
}

void PCView::onPreviewModeTopBottom()
{
    setHostDisplayMode(kDisplaySideBySideV);
}

void PCView::onPreviewModeTopBottomSplit()
{
    setHostDisplayMode(kDisplaySplitV);
}

int PCView::previewRegion()
{
    return regionOfDisplayMode(8, 16);
}

int PCView::comparisonRegion()
{
    return regionOfDisplayMode(2, 4);
}

// The region of a two-part display: horizontal for the left/right modes,
// vertical for the top/bottom ones, 1 (the whole view) otherwise.
int PCView::regionOfDisplayMode(int horizontal, int vertical)
{
    if (!mController || !mHost) {
        ZNLogEvent(kErrNoHost, kLogSource, __LINE__);
        return 1;
    }
    switch (mHost->displayMode()) {
    case kDisplaySideBySideH:
    case kDisplaySplitH:
        return horizontal;
    case kDisplaySideBySideV:
    case kDisplaySplitV:
        return vertical;
    default:
        return 1;
    }
}

void PCView::onMaskModeAltered(int inMode)
{
    if (!requireHost(__LINE__))
        return;
    mHost->setPreviewOn(inMode == kMaskModeGrey || inMode == kMaskModeOverlay ? true : mHost->isPreviewOn());
}

// ---------------------------------------------------------------------------
// Backgrounds, done and cancel

void PCView::setBackground(int which, bool needsController)
{
    if ((needsController && !mController) || !mHost) {
        ZNLogEvent(kErrNoHost, kLogSource, __LINE__);
        return;
    }
    QColor color;
    switch (which) {
    case 0:
        color = VemoStyleTheme::previewBackgroundColorBlack();
        break;
    case 1:
        color = VemoStyleTheme::previewBackgroundColorDarkGray();
        break;
    case 2:
        color = VemoStyleTheme::previewBackgroundColorLightGray();
        break;
    default:
        color = VemoStyleTheme::previewBackgroundColorWhite();
        break;
    }
    mHost->setPreviewBackgroundColor(color);
}

void PCView::onBlackBackgroundSlot()
{
    setBackground(0, true);
}

void PCView::onDarkGrayBackgroundSlot()
{
    setBackground(1, false);
}

void PCView::onLightGrayBackgroundSlot()
{
    setBackground(2, true);
}

void PCView::onWhiteBackgroundSlot()
{
    setBackground(3, true);
}

void PCView::applySlot()
{
    if (requireHost(__LINE__))
        mHost->finishEditing(TYLHost::kFinishDone);
}

void PCView::cancelSlot()
{
    if (requireHost(__LINE__))
        mHost->finishEditing(TYLHost::kFinishCancel);
}

// ---------------------------------------------------------------------------
// Clipping key, masks, tool options, cursor, main window

namespace {

bool isPlainJ(const QKeyEvent *event)
{
    return event && event->key() == Qt::Key_J && !event->isAutoRepeat()
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void PCView::onKeyPressedEvent(QKeyEvent *inKeyEvent)
{
    if (isPlainJ(inKeyEvent) && requireHost(__LINE__))
        mHost->setClippingShown(true);
}

void PCView::onKeyReleaseEvent(QKeyEvent *inKeyEvent)
{
    if (isPlainJ(inKeyEvent) && requireHost(__LINE__))
        mHost->setClippingShown(false);
}

void PCView::showMask()
{
    if (!mEmitter) {
        ZNLogEvent(kErrNoHost, kLogSource, __LINE__);
        return;
    }
    emit mEmitter->showHideMaskSignal(true);
}

bool PCView::askKeepMask()
{
    VemoMessageBox box(tr("Layer Masks"),
                       tr("You have a mask applied to the current filter. Would you like to keep or replace it?"),
                       tr("Replacing the mask will use the mask stored in the preset you have selected. If the "
                          "preset contains no mask, the mask will be reset."),
                       QMessageBox::NoButton, mainWindow());
    QPushButton *keep = box.addButton(tr("Keep"), QMessageBox::AcceptRole);
    box.addButton(tr("Replace"), QMessageBox::AcceptRole);
    box.exec();
    return box.clickedButton() == keep;
}

void PCView::toggleAutoHideToolOptionsBar()
{
    if (requireHost(__LINE__))
        mHost->setToolOptionsBarAutoHide(!mHost->isToolOptionsBarAutoHide());
}

bool PCView::toolOptionsBarAutoHidden()
{
    return requireHost(__LINE__) && mHost->isToolOptionsBarAutoHide();
}

QCursor PCView::toolCursor()
{
    if (!requireHost(__LINE__))
        return QCursor();
    // The current tool's cursor is the one it set on the preview.
    QWidget *preview = previewWidget();
    return preview ? preview->cursor() : QCursor();
}

void PCView::setToolCursor(const QCursor &cursor)
{
    if (!requireHost(__LINE__))
        return;
    if (QWidget *preview = previewWidget())
        preview->setCursor(cursor);
}

QWidget *PCView::mainWindow()
{
    return mHost ? mHost->mainWidget() : nullptr;
}

// ---------------------------------------------------------------------------
// Debugging windows

namespace {

QDockWidget *makeUndoWindow(QWidget *mainWindow, const QString &title, QUndoStack *stack)
{
    auto *dock = new QDockWidget(title, mainWindow);
    dock->setObjectName(title);
    dock->setWidget(new QUndoView(stack, dock));
    if (auto *window = qobject_cast<QMainWindow *>(mainWindow))
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
    else
        dock->setFloating(true);
    dock->show();
    return dock;
}

} // namespace

void PCView::debugCreateUndoDockWidget()
{
    delete mUndoDockWidget.data();
    mUndoDockWidget = nullptr;
    if (!mController) {
        ZNLogEvent(kErrNoHost, kLogSource, __LINE__);
        return;
    }
    if (mController->overrideUndoStack())
        return;
    mUndoDockWidget = makeUndoWindow(mainWindow(), QStringLiteral("UndoStack"), mController->activeUndoStack());
}

void PCView::debugCreateOverrideUndoDockWidget()
{
    QUndoStack *stack = mController ? mController->overrideUndoStack() : nullptr;
    if (!stack)
        return;
    delete mOverrideUndoDockWidget.data();
    mOverrideUndoDockWidget = makeUndoWindow(mainWindow(), QStringLiteral("Override UndoStack"), stack);
}
