#include "app/mainwindow/ELMainWindowUi.h"

#include "platform/widgets/VemoTabbedWidget.h"
#include "platform/widgets/ZNCoreView.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace {

constexpr int kMax = 16777215;

template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QVBoxLayout *vbox(QWidget *owner, const char *name, int spacing = 0)
{
    auto *layout = named(new QVBoxLayout(owner), name);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *hbox(QWidget *owner, const char *name, int spacing = 0)
{
    auto *layout = named(new QHBoxLayout(owner), name);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QToolBar *toolbar(QWidget *parent, const char *name, Qt::Orientation orientation)
{
    auto *bar = named(new QToolBar(parent), name);
    bar->setOrientation(orientation);
    bar->setMovable(false);
    bar->setFloatable(false);
    return bar;
}

// A page of a stack: made without parent, reparented by the stack.
QWidget *page(QStackedWidget *stack, const char *name)
{
    auto *widget = named(new QWidget, name);
    stack->addWidget(widget);
    return widget;
}

} // namespace

void ELMainWindowUi::setupUi(QMainWindow *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("ELMainWindow"));
    window->resize(1280, 800);
    window->setMinimumSize(1280, 800);

    centralWidget = named(new QWidget(window), "centralWidget");
    auto *horizontalLayout_20 = hbox(centralWidget, "horizontalLayout_20", 1);
    mVertSplitter = named(new QSplitter(Qt::Vertical, centralWidget), "mVertSplitter");
    mVertSplitter->setLineWidth(4);
    mVertSplitter->setHandleWidth(4);
    horizontalLayout_20->addWidget(mVertSplitter);

    mTopWidget = named(new QWidget(mVertSplitter), "mTopWidget");
    mVertSplitter->addWidget(mTopWidget);
    auto *verticalLayout_2 = vbox(mTopWidget, "verticalLayout_2");
    mPluginStack = named(new QStackedWidget(mTopWidget), "mPluginStack");
    verticalLayout_2->addWidget(mPluginStack, 100);
    mLayersPage = page(mPluginStack, "mLayersPage");
    auto *horizontalLayout_3 = hbox(mLayersPage, "horizontalLayout_3");

    // Left bumper: the module well above the tool wells.
    mLeftBumper = named(new QWidget(mLayersPage), "mLeftBumper");
    mLeftBumperLayout = vbox(mLeftBumper, "mLeftBumperLayout", 20);
    mLeftBumperLayout->setContentsMargins(0, 0, 0, 5);
    mLeftBumperTopSpacer = named(new QWidget(mLeftBumper), "mLeftBumperTopSpacer");
    mLeftBumperTopSpacer->setMinimumSize(0, 56);
    auto *verticalLayout_5 = vbox(mLeftBumperTopSpacer, "verticalLayout_5");
    auto *appIconContainer = named(new QWidget(mLeftBumperTopSpacer), "mAppIconContainer");
    appIconContainer->setMinimumSize(36, 52);
    verticalLayout_5->addWidget(appIconContainer);
    auto *iconLayout = vbox(appIconContainer, "mAppIconContainer_layout");
    mAppIconEditionLabel = named(new QLabel(appIconContainer), "mAppIconEditionLabel");
    mAppIconEditionLabel->setAlignment(Qt::AlignCenter);
    mAppIconEditionLabel->hide();
    iconLayout->addWidget(mAppIconEditionLabel, 0, Qt::AlignHCenter);
    mLeftBumperLayout->addWidget(mLeftBumperTopSpacer);
    mPluginsWellLeftWidget = named(new QWidget(mLeftBumper), "mPluginsWellLeftWidget");
    auto *verticalLayout_17 = vbox(mPluginsWellLeftWidget, "verticalLayout_17", 2);
    mPluginsWellLeft = toolbar(mPluginsWellLeftWidget, "mPluginsWellLeft", Qt::Vertical);
    verticalLayout_17->addWidget(mPluginsWellLeft);
    mOverflowButtonLeft = named(new QToolButton(mPluginsWellLeftWidget), "mOverflowButtonLeft");
    mOverflowButtonLeft->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mOverflowButtonLeft->setMaximumSize(kMax, kMax);
    mOverflowButtonLeft->setIconSize(QSize(24, 24));
    mOverflowButtonLeft->setPopupMode(QToolButton::InstantPopup);
    mOverflowButtonLeft->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mOverflowButtonLeft->setAutoRaise(true);
    verticalLayout_17->addWidget(mOverflowButtonLeft);
    mLeftBumperLayout->addWidget(mPluginsWellLeftWidget);
    mToolWellStackedWidget = named(new QStackedWidget(mLeftBumper), "mToolWellStackedWidget");
    const char *wellPages[3][3] = {{"mToolWellPageBrowse", "verticalLayout_18", "mToolWellBrowse"},
                                   {"mToolWellPageNDE", "verticalLayout_19", "mToolWellNDE"},
                                   {"mToolWellPageResize", "verticalLayout_20", "mToolWellResize"}};
    QToolBar **wells[3] = {&mToolWellBrowse, &mToolWellNDE, &mToolWellResize};
    for (int i = 0; i < 3; ++i) {
        QWidget *wellPage = page(mToolWellStackedWidget, wellPages[i][0]);
        *wells[i] = toolbar(wellPage, wellPages[i][2], Qt::Vertical);
        vbox(wellPage, wellPages[i][1])->addWidget(*wells[i]);
    }
    mToolWellStackedWidget->setCurrentIndex(0);
    mLeftBumperLayout->addWidget(mToolWellStackedWidget, 0, Qt::AlignHCenter | Qt::AlignTop);
    mLeftBumperLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    mLeftBumperLayout->setStretch(mLeftBumperLayout->count() - 1, 100);
    mLeftBottomUtilityToolWell = toolbar(mLeftBumper, "mLeftBottomUtilityToolWell", Qt::Vertical);
    mLeftBumperLayout->addWidget(mLeftBottomUtilityToolWell);
    horizontalLayout_3->addWidget(mLeftBumper);

    // Centre: left panel, preview, right panel.
    mHorzSplitter = named(new QSplitter(Qt::Horizontal, mLayersPage), "mHorzSplitter");
    mHorzSplitter->setLineWidth(4);
    mHorzSplitter->setHandleWidth(4);
    horizontalLayout_3->addWidget(mHorzSplitter, 100);

    mLeftPanel = named(new QWidget(mHorzSplitter), "mLeftPanel");
    mLeftPanel->setMinimumSize(260, 0);
    mLeftPanel->setMaximumSize(700, kMax);
    auto *verticalLayout_4 = vbox(mLeftPanel, "verticalLayout_4");
    mLeftPanelStackedWidget = named(new QStackedWidget(mLeftPanel), "mLeftPanelStackedWidget");
    verticalLayout_4->addWidget(mLeftPanelStackedWidget);
    mLeftWidgetLayersAndResize = page(mLeftPanelStackedWidget, "mLeftWidgetLayersAndResize");
    vbox(mLeftWidgetLayersAndResize, "verticalLayout_11");
    mLeftWidgetBrowseAndNDE = page(mLeftPanelStackedWidget, "mLeftWidgetBrowseAndNDE");
    mLeftTabbedWidgetBrowseAndNDE = named(new VemoTabbedWidget(mLeftWidgetBrowseAndNDE), "mLeftTabbedWidgetBrowseAndNDE");
    mLeftTabbedWidgetBrowseAndNDE->setTabAlignment(1);
    vbox(mLeftWidgetBrowseAndNDE, "verticalLayout_13")->addWidget(mLeftTabbedWidgetBrowseAndNDE);
    mHorzSplitter->addWidget(mLeftPanel);

    mMiddlePanel = named(new QWidget(mHorzSplitter), "mMiddlePanel");
    QSizePolicy middlePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    middlePolicy.setHorizontalStretch(100);
    mMiddlePanel->setSizePolicy(middlePolicy);
    mMiddlePanel->setMinimumSize(400, 0);
    mMainPanel = named(new QWidget(mMiddlePanel), "mMainPanel");
    vbox(mMiddlePanel, "verticalLayout_3")->addWidget(mMainPanel);
    mPreviewStackedWidget = named(new QStackedWidget(mMainPanel), "mPreviewStackedWidget");
    vbox(mMainPanel, "verticalLayout_9")->addWidget(mPreviewStackedWidget, 100);
    mPreviewPage = page(mPreviewStackedWidget, "mPreviewPage");
    mPreviewNew = named(new ZNCoreView(mPreviewPage), "mPreviewNew");
    vbox(mPreviewPage, "mPreviewPageLayout")->addWidget(mPreviewNew);
    mMapViewPage = page(mPreviewStackedWidget, "mMapViewPage");
    hbox(mMapViewPage, "mMapViewPageLayout");
    mGridViewPage = page(mPreviewStackedWidget, "mGridViewPage");
    vbox(mGridViewPage, "verticalLayout_15");
    mCompareViewPage = page(mPreviewStackedWidget, "mCompareViewPage");
    mPreviewCompareView = named(new ZNCoreView(mCompareViewPage), "mPreviewCompareView");
    vbox(mCompareViewPage, "verticalLayout")->addWidget(mPreviewCompareView);
    mHomeViewPage = page(mPreviewStackedWidget, "mHomeViewPage");
    vbox(mHomeViewPage, "verticalLayout1");
    mPreviewStackedWidget->setCurrentIndex(3);
    mHorzSplitter->addWidget(mMiddlePanel);

    mRightPanel = named(new QWidget(mHorzSplitter), "mRightPanel");
    mRightPanel->setMinimumSize(278, 0);
    mRightPanel->setMaximumSize(700, kMax);
    auto *mRightPanelLayout = vbox(mRightPanel, "mRightPanelLayout", 3);
    mNavigatorPanes = named(new QWidget(mRightPanel), "mNavigatorPanes");
    mNavigatorPanes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    vbox(mNavigatorPanes, "mNavigatorPanesLayout");
    mRightPanelLayout->addWidget(mNavigatorPanes);
    mRightPanelStackedWidget = named(new QStackedWidget(mRightPanel), "mRightPanelStackedWidget");
    mRightPanelLayout->addWidget(mRightPanelStackedWidget, 100);
    mRightWidgetBrowse = page(mRightPanelStackedWidget, "mRightWidgetBrowse");
    vbox(mRightWidgetBrowse, "mRightWidgetBrowse_layout");
    mRightWidgetNDE = page(mRightPanelStackedWidget, "mRightWidgetNDE");
    vbox(mRightWidgetNDE, "verticalLayout_14");
    mRightWidgetResize = page(mRightPanelStackedWidget, "mRightWidgetResize");
    vbox(mRightWidgetResize, "verticalLayout_16");
    mHorzSplitter->addWidget(mRightPanel);

    // Right bumper: the utility wells.
    mRightBumper = named(new QWidget(mLayersPage), "mRightBumper");
    auto *verticalLayout_8 = vbox(mRightBumper, "verticalLayout_8", 20);
    verticalLayout_8->setContentsMargins(0, 0, 0, 5);
    verticalLayout_8->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    verticalLayout_8->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    mUtilityToolWell = toolbar(mRightBumper, "mUtilityToolWell", Qt::Vertical);
    verticalLayout_8->addWidget(mUtilityToolWell);
    verticalLayout_8->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_8->setStretch(verticalLayout_8->count() - 1, 100);
    mRightBottomUtilityToolWell = toolbar(mRightBumper, "mRightBottomUtilityToolWell", Qt::Vertical);
    verticalLayout_8->addWidget(mRightBottomUtilityToolWell);
    horizontalLayout_3->addWidget(mRightBumper);

    // Footer bar under the module area.
    mPreviewBottomArea = named(new QWidget(mTopWidget), "mPreviewBottomArea");
    verticalLayout_2->addWidget(mPreviewBottomArea);
    auto *horizontalLayout = hbox(mPreviewBottomArea, "horizontalLayout", 6);
    horizontalLayout->setContentsMargins(0, 4, 0, 4);
    mLeftFooterWidget = named(new QWidget(mPreviewBottomArea), "mLeftFooterWidget");
    auto *horizontalLayout_8 = hbox(mLeftFooterWidget, "horizontalLayout_8", 6);
    mLeftFooterUtilityToolWell = toolbar(mLeftFooterWidget, "mLeftFooterUtilityToolWell", Qt::Horizontal);
    mLeftFooterUtilityToolWell->setMinimumSize(24, 0);
    horizontalLayout_8->addWidget(mLeftFooterUtilityToolWell);
    mDualModeToolButton = named(new QToolButton(mLeftFooterWidget), "mDualModeToolButton");
    horizontalLayout_8->addWidget(mDualModeToolButton);
    mViewModeWidgetWithPopup = named(new QWidget(mLeftFooterWidget), "mViewModeWidgetWithPopup");
    horizontalLayout_8->addWidget(mViewModeWidgetWithPopup);
    horizontalLayout->addWidget(mLeftFooterWidget);

    mMiddleFooterWidget = named(new QWidget(mPreviewBottomArea), "mMiddleFooterWidget");
    auto *horizontalLayout_9 = hbox(mMiddleFooterWidget, "horizontalLayout_9", 6);
    mSmallBigStackedWidget = named(new QStackedWidget(mMiddleFooterWidget), "mSmallBigStackedWidget");
    mSmallBigStackedWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QWidget *gridSliderPage = page(mSmallBigStackedWidget, "mGridViewSliderPage");
    gridSliderPage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *gridSlider = named(new QSlider(Qt::Horizontal, gridSliderPage), "mGridViewSlider");
    gridSlider->setRange(3, 12);
    hbox(gridSliderPage, "horizontalLayout_10", 6)->addWidget(gridSlider);
    QWidget *zoomSliderPage = page(mSmallBigStackedWidget, "mSmoothZoomSliderPage");
    auto *zoomSlider = named(new QSlider(Qt::Horizontal, zoomSliderPage), "mSmoothZoomSlider");
    zoomSlider->setRange(3, 12);
    zoomSlider->setMinimumWidth(160);
    mSmoothZoomSlider = zoomSlider;
    hbox(zoomSliderPage, "horizontalLayout_11", 6)->addWidget(zoomSlider);
    mSmallBigStackedWidget->setCurrentIndex(1);
    horizontalLayout_9->addWidget(mSmallBigStackedWidget);
    breadcrumbHolder = named(new QWidget(mMiddleFooterWidget), "breadcrumbHolder");
    hbox(breadcrumbHolder, "horizontalLayout_5", 1);
    horizontalLayout_9->addWidget(breadcrumbHolder);
    mMaskingOptionsHolder = named(new QWidget(mMiddleFooterWidget), "mMaskingOptionsHolder");
    hbox(mMaskingOptionsHolder, "horizontalLayout_51", 1);
    horizontalLayout_9->addWidget(mMaskingOptionsHolder);
    mMiddleFooterStackedWidget = named(new QStackedWidget(mMiddleFooterWidget), "mMiddleFooterStackedWidget");
    QWidget *footerBrowse = page(mMiddleFooterStackedWidget, "mMiddleFooterWidgetBrowse");
    footerBrowse->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    hbox(footerBrowse, "horizontalLayout_12", 6);
    QWidget *footerNDE = page(mMiddleFooterStackedWidget, "mMiddleFooterWidgetNDE");
    mSoftProofButton = named(new QToolButton(footerNDE), "mSoftProofButton");
    hbox(footerNDE, "horizontalLayout_13", 6)->addWidget(mSoftProofButton);
    mMiddleFooterStackedWidget->setCurrentIndex(1);
    horizontalLayout_9->addWidget(mMiddleFooterStackedWidget);
    mFocusPeakingToolButton = named(new QToolButton(mMiddleFooterWidget), "mFocusPeakingToolButton");
    mFocusPeakingToolButton->setCheckable(true);
    horizontalLayout_9->addWidget(mFocusPeakingToolButton);
    horizontalLayout->addWidget(mMiddleFooterWidget);
    horizontalLayout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout->setStretch(horizontalLayout->count() - 1, 1);

    mRightFooterWidget = named(new QWidget(mPreviewBottomArea), "mRightFooterWidget");
    auto *horizontalLayout_7 = hbox(mRightFooterWidget, "horizontalLayout_7", 6);
    horizontalLayout_7->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_7->setStretch(0, 1);
    mBackgroundProgressControls = named(new QWidget(mRightFooterWidget), "mBackgroundProgressControls");
    horizontalLayout_7->addWidget(mBackgroundProgressControls);
    mButtonSyncAll = named(new QPushButton(mRightFooterWidget), "mButtonSyncAll");
    horizontalLayout_7->addWidget(mButtonSyncAll);
    mButtonResetAll = named(new QPushButton(mRightFooterWidget), "mButtonResetAll");
    horizontalLayout_7->addWidget(mButtonResetAll);
    mCloseSaveButtonsWidget = named(new QWidget(mRightFooterWidget), "mCloseSaveButtonsWidget");
    mCloseSaveButtonsWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *horizontalLayout_2 = hbox(mCloseSaveButtonsWidget, "horizontalLayout_2", 6);
    mButtonClose = named(new QPushButton(mCloseSaveButtonsWidget), "mButtonClose");
    mButtonSave = named(new QPushButton(mCloseSaveButtonsWidget), "mButtonSave");
    horizontalLayout_2->addWidget(mButtonClose);
    horizontalLayout_2->addWidget(mButtonSave);
    horizontalLayout_7->addWidget(mCloseSaveButtonsWidget);
    mRightFooterUtilityToolWell = toolbar(mRightFooterWidget, "mRightFooterUtilityToolWell", Qt::Horizontal);
    mRightFooterUtilityToolWell->setMinimumSize(24, 0);
    horizontalLayout_7->addWidget(mRightFooterUtilityToolWell);
    horizontalLayout->addWidget(mRightFooterWidget);

    window->setCentralWidget(centralWidget);
    retranslateUi(window);
}

void ELMainWindowUi::retranslateUi(QMainWindow *)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("ELMainWindow", text); };
    mOverflowButtonLeft->setText(tr("More"));
    mDualModeToolButton->setToolTip(tr("Show/hide dual mode"));
    mButtonSyncAll->setText(tr("Sync All"));
    mButtonResetAll->setText(tr("Reset All"));
    mButtonClose->setText(tr("Cancel"));
    mButtonSave->setText(tr("Save"));
    mSoftProofButton->setText(tr("Soft Proof"));
    mFocusPeakingToolButton->setText(tr("Focus"));
}
