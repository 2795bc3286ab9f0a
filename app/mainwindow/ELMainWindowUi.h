#pragma once

// The main window's widget tree as one record of pointers. It owns nothing:
// every widget belongs to its Qt parent, so deleting the record frees no
// widget.

class QBoxLayout;
class QLabel;
class QMainWindow;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QWidget;
class VemoTabbedWidget;
class ZNCoreView;

struct ELMainWindowUi
{
    QWidget *centralWidget = nullptr;
    QSplitter *mVertSplitter = nullptr;
    QWidget *mTopWidget = nullptr;
    QStackedWidget *mPluginStack = nullptr;
    QWidget *mLayersPage = nullptr;

    QWidget *mLeftBumper = nullptr;
    QBoxLayout *mLeftBumperLayout = nullptr;
    QWidget *mLeftBumperTopSpacer = nullptr;
    QLabel *mAppIconEditionLabel = nullptr;
    QWidget *mPluginsWellLeftWidget = nullptr;
    QToolBar *mPluginsWellLeft = nullptr;
    QToolButton *mOverflowButtonLeft = nullptr;
    QStackedWidget *mToolWellStackedWidget = nullptr;
    QToolBar *mToolWellBrowse = nullptr;
    QToolBar *mToolWellNDE = nullptr;
    QToolBar *mToolWellResize = nullptr;
    QToolBar *mLeftBottomUtilityToolWell = nullptr;

    QSplitter *mHorzSplitter = nullptr;
    QWidget *mLeftPanel = nullptr;
    QStackedWidget *mLeftPanelStackedWidget = nullptr;
    QWidget *mLeftWidgetLayersAndResize = nullptr;
    QWidget *mLeftWidgetBrowseAndNDE = nullptr;
    VemoTabbedWidget *mLeftTabbedWidgetBrowseAndNDE = nullptr;
    QWidget *mMiddlePanel = nullptr;
    QWidget *mMainPanel = nullptr;
    QStackedWidget *mPreviewStackedWidget = nullptr;
    QWidget *mPreviewPage = nullptr;
    ZNCoreView *mPreviewNew = nullptr;
    QWidget *mMapViewPage = nullptr;
    QWidget *mGridViewPage = nullptr;
    QWidget *mCompareViewPage = nullptr;
    ZNCoreView *mPreviewCompareView = nullptr;
    QWidget *mHomeViewPage = nullptr;
    QWidget *mRightPanel = nullptr;
    QWidget *mNavigatorPanes = nullptr;
    QStackedWidget *mRightPanelStackedWidget = nullptr;
    QWidget *mRightWidgetBrowse = nullptr;
    QWidget *mRightWidgetNDE = nullptr;
    QWidget *mRightWidgetResize = nullptr;

    QWidget *mRightBumper = nullptr;
    QToolBar *mUtilityToolWell = nullptr;
    QToolBar *mRightBottomUtilityToolWell = nullptr;

    QWidget *mPreviewBottomArea = nullptr;
    QWidget *mLeftFooterWidget = nullptr;
    QToolBar *mLeftFooterUtilityToolWell = nullptr;
    QToolButton *mDualModeToolButton = nullptr;
    QWidget *mViewModeWidgetWithPopup = nullptr;
    QWidget *mMiddleFooterWidget = nullptr;
    QStackedWidget *mSmallBigStackedWidget = nullptr;
    QWidget *mSmoothZoomSlider = nullptr;
    QWidget *breadcrumbHolder = nullptr;
    QWidget *mMaskingOptionsHolder = nullptr;
    QStackedWidget *mMiddleFooterStackedWidget = nullptr;
    QToolButton *mSoftProofButton = nullptr;
    QToolButton *mFocusPeakingToolButton = nullptr;
    QWidget *mRightFooterWidget = nullptr;
    QWidget *mBackgroundProgressControls = nullptr;
    QPushButton *mButtonSyncAll = nullptr;
    QPushButton *mButtonResetAll = nullptr;
    QWidget *mCloseSaveButtonsWidget = nullptr;
    QPushButton *mButtonClose = nullptr;
    QPushButton *mButtonSave = nullptr;
    QToolBar *mRightFooterUtilityToolWell = nullptr;

    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};
