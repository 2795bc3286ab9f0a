#pragma once

// The main window's widget tree as one record of pointers, one per widget,
// layout and spacer, named like the objects. It owns nothing: every widget
// belongs to its Qt parent (stack pages to their stack), so deleting the
// record frees no widget.

// Whoever holds the record works with its widgets directly, so the widget
// classes come complete with it, as with a generated form.
#include "platform/widgets/VemoBackgroundProgressWidget.h"
#include "platform/widgets/VemoButton.h"
#include "platform/widgets/VemoCheckBox.h"
#include "platform/widgets/VemoCloseCancelButton.h"
#include "platform/widgets/VemoDrawer.h"
#include "platform/widgets/VemoGridViewSliderWidget.h"
#include "platform/widgets/VemoGroupButtonsWidget.h"
#include "platform/widgets/VemoHSplitter.h"
#include "platform/widgets/VemoHToolbar.h"
#include "platform/widgets/VemoOverlayProgressWidget.h"
#include "platform/widgets/VemoPanes.h"
#include "platform/widgets/VemoResetAllButton.h"
#include "platform/widgets/VemoSaveButton.h"
#include "platform/widgets/VemoSoftProofToolButton.h"
#include "platform/widgets/VemoStackedWidget.h"
#include "platform/widgets/VemoTabbedWidget.h"
#include "platform/widgets/VemoTobIconButton.h"
#include "platform/widgets/VemoToolButton.h"
#include "platform/widgets/VemoVToolbar.h"
#include "platform/widgets/VemoViewModeWidgetWithPopup.h"
#include "platform/widgets/VemoZoomSliderWidget.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNSplitter.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>

class QMainWindow;
class QSpacerItem;

struct ELMainWindowUi
{
    // Top level and module area.
    QWidget *centralWidget = nullptr;
    QHBoxLayout *horizontalLayout_20 = nullptr;
    ZNSplitter *mVertSplitter = nullptr;
    QWidget *mTopWidget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QStackedWidget *mPluginStack = nullptr;
    QWidget *mLayersPage = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;

    // Left bumper.
    VemoDrawer *mLeftBumper = nullptr;
    QVBoxLayout *mLeftBumperLayout = nullptr;
    QWidget *mLeftBumperTopSpacer = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QWidget *mAppIconContainer = nullptr;
    QVBoxLayout *mAppIconContainer_layout = nullptr;
    QLabel *mAppIconEditionLabel = nullptr;
    QWidget *mPluginsWellLeftWidget = nullptr;
    QVBoxLayout *verticalLayout_17 = nullptr;
    VemoVToolbar *mPluginsWellLeft = nullptr;
    VemoToolButton *mOverflowButtonLeft = nullptr;
    VemoStackedWidget *mToolWellStackedWidget = nullptr;
    QWidget *mToolWellPageBrowse = nullptr;
    QVBoxLayout *verticalLayout_18 = nullptr;
    VemoVToolbar *mToolWellBrowse = nullptr;
    QWidget *mToolWellPageNDE = nullptr;
    QVBoxLayout *verticalLayout_19 = nullptr;
    VemoVToolbar *mToolWellNDE = nullptr;
    QWidget *mToolWellPageResize = nullptr;
    QVBoxLayout *verticalLayout_20 = nullptr;
    VemoVToolbar *mToolWellResize = nullptr;
    QSpacerItem *verticalSpacer = nullptr;
    VemoVToolbar *mLeftBottomUtilityToolWell = nullptr;

    // Centre: left panel, preview panel, right panel.
    VemoHSplitter *mHorzSplitter = nullptr;
    QWidget *mLeftPanel = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QStackedWidget *mLeftPanelStackedWidget = nullptr;
    QWidget *mLeftWidgetLayersAndResize = nullptr;
    QVBoxLayout *verticalLayout_11 = nullptr;
    VemoGroupButtonsWidget *mLeftGroupButtonsWidget = nullptr;
    VemoStackedWidget *mLeftGroupStackedWidget = nullptr;
    QWidget *mCOBPage = nullptr;
    QVBoxLayout *mCOBPageLayout = nullptr;
    QWidget *mLeftWidgetBrowseAndNDE = nullptr;
    QVBoxLayout *verticalLayout_13 = nullptr;
    VemoTabbedWidget *mLeftTabbedWidgetBrowseAndNDE = nullptr;
    QWidget *mMiddlePanel = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QWidget *mMainPanel = nullptr;
    QVBoxLayout *verticalLayout_9 = nullptr;
    QStackedWidget *mPreviewStackedWidget = nullptr;
    QWidget *mPreviewPage = nullptr;
    QVBoxLayout *mPreviewPageLayout = nullptr;
    ZNCoreView *mPreviewNew = nullptr;
    VemoOverlayProgressWidget *mPreviewOverlayProgressWidget = nullptr;
    QWidget *mMapViewPage = nullptr;
    QHBoxLayout *mMapViewPageLayout = nullptr;
    QWidget *mGridViewPage = nullptr;
    QVBoxLayout *verticalLayout_15 = nullptr;
    QStackedWidget *mGridViewPageStackedWidget = nullptr;
    QWidget *mCompareViewPage = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    ZNCoreView *mPreviewCompareView = nullptr;
    QWidget *mHomeViewPage = nullptr;
    QVBoxLayout *verticalLayout1 = nullptr;
    QWidget *mRightPanel = nullptr;
    QVBoxLayout *mRightPanelLayout = nullptr;
    VemoPanes *mNavigatorPanes = nullptr;
    VemoStackedWidget *mRightPanelStackedWidget = nullptr;
    QWidget *mRightWidgetBrowse = nullptr;
    QVBoxLayout *mRightWidgetBrowse_layout = nullptr;
    QWidget *mRightWidgetNDE = nullptr;
    QVBoxLayout *verticalLayout_14 = nullptr;
    QWidget *mRightWidgetResize = nullptr;
    QVBoxLayout *verticalLayout_16 = nullptr;

    // Right bumper.
    VemoDrawer *mRightBumper = nullptr;
    QVBoxLayout *verticalLayout_8 = nullptr;
    QSpacerItem *verticalSpacer_2 = nullptr;
    QSpacerItem *verticalSpacer_3 = nullptr;
    VemoVToolbar *mUtilityToolWell = nullptr;
    QSpacerItem *verticalSpacer_4 = nullptr;
    VemoVToolbar *mRightBottomUtilityToolWell = nullptr;

    // Preview footer bar.
    QWidget *mPreviewBottomArea = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QWidget *mLeftFooterWidget = nullptr;
    QHBoxLayout *horizontalLayout_8 = nullptr;
    VemoHToolbar *mLeftFooterUtilityToolWell = nullptr;
    VemoToolButton *mDualModeToolButton = nullptr;
    VemoViewModeWidgetWithPopup *mViewModeWidgetWithPopup = nullptr;
    QWidget *mMiddleFooterWidget = nullptr;
    QHBoxLayout *horizontalLayout_9 = nullptr;
    VemoStackedWidget *mSmallBigStackedWidget = nullptr;
    QWidget *mGridViewSliderPage = nullptr;
    QHBoxLayout *horizontalLayout_10 = nullptr;
    VemoGridViewSliderWidget *mGridViewSlider = nullptr;
    QWidget *mSmoothZoomSliderPage = nullptr;
    QHBoxLayout *horizontalLayout_11 = nullptr;
    VemoZoomSliderWidget *mSmoothZoomSlider = nullptr;
    QWidget *breadcrumbHolder = nullptr;
    QHBoxLayout *horizontalLayout_5 = nullptr;
    QWidget *mMaskingOptionsHolder = nullptr;
    QHBoxLayout *horizontalLayout_51 = nullptr;
    VemoStackedWidget *mMiddleFooterStackedWidget = nullptr;
    QWidget *mMiddleFooterWidgetBrowse = nullptr;
    QHBoxLayout *horizontalLayout_12 = nullptr;
    QWidget *mMiddleFooterWidgetCompareControls = nullptr;
    QHBoxLayout *horizontalLayout_6 = nullptr;
    VemoCheckBox *mCompareViewLockPanZoomCheckbox = nullptr;
    VemoButton *mCompareViewSyncButton = nullptr;
    VemoButton *mCompareViewAlignButton = nullptr;
    VemoTobIconButton *mCompareViewFocusMeterButton = nullptr;
    QWidget *mMiddleFooterWidgetNDE = nullptr;
    QHBoxLayout *horizontalLayout_13 = nullptr;
    VemoSoftProofToolButton *mSoftProofButton = nullptr;
    VemoTobIconButton *mFocusPeakingToolButton = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QWidget *mRightFooterWidget = nullptr;
    QHBoxLayout *horizontalLayout_7 = nullptr;
    QSpacerItem *horizontalSpacer_2 = nullptr;
    VemoBackgroundProgressWidget *mBackgroundProgressControls = nullptr;
    VemoResetAllButton *mButtonSyncAll = nullptr;
    VemoResetAllButton *mButtonResetAll = nullptr;
    QWidget *mCloseSaveButtonsWidget = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    VemoCloseCancelButton *mButtonClose = nullptr;
    VemoSaveButton *mButtonSave = nullptr;
    VemoHToolbar *mRightFooterUtilityToolWell = nullptr;

    // Builds the tree on window, sets it as the central widget, sets the
    // texts and the current pages.
    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};
