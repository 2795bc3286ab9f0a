#include "app/mainwindow/ELMainWindowUi.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QSpacerItem>

namespace {

constexpr int kMax = 16777215;

template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// Layouts start with no margins; the few that differ set theirs after.
template <typename Layout> Layout *layout(QWidget *owner, const char *name, int spacing)
{
    auto *result = named(new Layout(owner), name);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(spacing);
    return result;
}

QVBoxLayout *vbox(QWidget *owner, const char *name, int spacing = 0)
{
    return layout<QVBoxLayout>(owner, name, spacing);
}

QHBoxLayout *hbox(QWidget *owner, const char *name, int spacing = 0)
{
    return layout<QHBoxLayout>(owner, name, spacing);
}

void setPolicy(QWidget *widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

// A page of a stack: made without parent, filled, then added to the stack.
QWidget *newPage(const char *name)
{
    return named(new QWidget, name);
}

// A page of the footer's slider stack: one slider (range 3 to 12) in a
// horizontal layout. pagePolicy applies both ways, sliderPolicy
// horizontally; sliders keep a fixed height.
template <typename Slider>
Slider *addSliderPage(QStackedWidget *stack, QWidget *&page, const char *pageName, QSizePolicy::Policy pagePolicy,
                      QHBoxLayout *&pageLayout, const char *layoutName, const char *sliderName,
                      QSizePolicy::Policy sliderPolicy)
{
    page = newPage(pageName);
    setPolicy(page, pagePolicy, pagePolicy);
    pageLayout = hbox(page, layoutName, 6);
    auto *slider = named(new Slider(page), sliderName);
    setPolicy(slider, sliderPolicy, QSizePolicy::Fixed);
    slider->setRange(3, 12);
    pageLayout->addWidget(slider);
    stack->addWidget(page);
    return slider;
}

} // namespace

void ELMainWindowUi::setupUi(QMainWindow *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("ELMainWindow"));
    window->resize(1280, 800);
    window->setMinimumSize(1280, 800);

    // ---- Top level and module area ----
    centralWidget = named(new QWidget(window), "centralWidget");
    horizontalLayout_20 = hbox(centralWidget, "horizontalLayout_20", 1);
    mVertSplitter = named(new ZNSplitter(centralWidget), "mVertSplitter");
    mVertSplitter->setOrientation(Qt::Vertical);
    mVertSplitter->setLineWidth(4);
    mVertSplitter->setHandleWidth(4);
    mTopWidget = named(new QWidget(mVertSplitter), "mTopWidget");
    verticalLayout_2 = vbox(mTopWidget, "verticalLayout_2");
    mPluginStack = named(new QStackedWidget(mTopWidget), "mPluginStack");
    mLayersPage = newPage("mLayersPage");
    horizontalLayout_3 = hbox(mLayersPage, "horizontalLayout_3");

    // ---- Left bumper ----
    mLeftBumper = named(new VemoDrawer(mLayersPage), "mLeftBumper");
    mLeftBumper->setEdge(Qt::LeftEdge);
    mLeftBumperLayout = vbox(mLeftBumper, "mLeftBumperLayout", 20);
    mLeftBumperLayout->setContentsMargins(0, 0, 0, 5);
    mLeftBumperTopSpacer = named(new QWidget(mLeftBumper), "mLeftBumperTopSpacer");
    mLeftBumperTopSpacer->setMinimumSize(0, 56);
    verticalLayout_5 = vbox(mLeftBumperTopSpacer, "verticalLayout_5");
    mAppIconContainer = named(new QWidget(mLeftBumperTopSpacer), "mAppIconContainer");
    mAppIconContainer->setMinimumSize(36, 52);
    mAppIconContainer_layout = vbox(mAppIconContainer, "mAppIconContainer_layout");
    mAppIconEditionLabel = named(new QLabel(mAppIconContainer), "mAppIconEditionLabel");
    mAppIconEditionLabel->hide();
    mAppIconEditionLabel->setAlignment(Qt::AlignCenter);
    mAppIconContainer_layout->addWidget(mAppIconEditionLabel, 0, Qt::AlignHCenter);
    verticalLayout_5->addWidget(mAppIconContainer);
    mLeftBumperLayout->addWidget(mLeftBumperTopSpacer);

    mPluginsWellLeftWidget = named(new QWidget(mLeftBumper), "mPluginsWellLeftWidget");
    verticalLayout_17 = vbox(mPluginsWellLeftWidget, "verticalLayout_17", 2);
    mPluginsWellLeft = named(new VemoVToolbar(mPluginsWellLeftWidget), "mPluginsWellLeft");
    verticalLayout_17->addWidget(mPluginsWellLeft);
    mOverflowButtonLeft = named(new VemoToolButton(mPluginsWellLeftWidget), "mOverflowButtonLeft");
    setPolicy(mOverflowButtonLeft, QSizePolicy::Preferred, QSizePolicy::Fixed);
    mOverflowButtonLeft->setMaximumSize(kMax, kMax);
    mOverflowButtonLeft->setIconSize(QSize(24, 24));
    mOverflowButtonLeft->setPopupMode(QToolButton::InstantPopup);
    mOverflowButtonLeft->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mOverflowButtonLeft->setAutoRaise(true);
    mOverflowButtonLeft->setButtonImage(48);
    mOverflowButtonLeft->setButtonStyle(1);
    verticalLayout_17->addWidget(mOverflowButtonLeft);
    mLeftBumperLayout->addWidget(mPluginsWellLeftWidget);

    mToolWellStackedWidget = named(new VemoStackedWidget(mLeftBumper), "mToolWellStackedWidget");
    mToolWellStackedWidget->setAdjustSizeOnCurrentChanged(true);
    const struct
    {
        QWidget **page;
        const char *pageName;
        QVBoxLayout **layout;
        const char *layoutName;
        VemoVToolbar **well;
        const char *wellName;
    } wellPages[] = {
        {&mToolWellPageBrowse, "mToolWellPageBrowse", &verticalLayout_18, "verticalLayout_18", &mToolWellBrowse,
         "mToolWellBrowse"},
        {&mToolWellPageNDE, "mToolWellPageNDE", &verticalLayout_19, "verticalLayout_19", &mToolWellNDE, "mToolWellNDE"},
        {&mToolWellPageResize, "mToolWellPageResize", &verticalLayout_20, "verticalLayout_20", &mToolWellResize,
         "mToolWellResize"},
    };
    for (const auto &entry : wellPages) {
        *entry.page = newPage(entry.pageName);
        *entry.layout = vbox(*entry.page, entry.layoutName, 1);
        *entry.well = named(new VemoVToolbar(*entry.page), entry.wellName);
        (*entry.layout)->addWidget(*entry.well);
        mToolWellStackedWidget->addWidget(*entry.page);
    }
    mLeftBumperLayout->addWidget(mToolWellStackedWidget, 0, Qt::AlignHCenter | Qt::AlignTop);
    verticalSpacer = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding);
    mLeftBumperLayout->addItem(verticalSpacer);
    mLeftBumperLayout->setStretch(mLeftBumperLayout->count() - 1, 100);
    mLeftBottomUtilityToolWell = named(new VemoVToolbar(mLeftBumper), "mLeftBottomUtilityToolWell");
    mLeftBumperLayout->addWidget(mLeftBottomUtilityToolWell);
    horizontalLayout_3->addWidget(mLeftBumper);

    // ---- Centre ----
    mHorzSplitter = named(new VemoHSplitter(mLayersPage), "mHorzSplitter");
    mHorzSplitter->setLineWidth(4);
    mHorzSplitter->setHandleWidth(4);

    mLeftPanel = named(new QWidget(mHorzSplitter), "mLeftPanel");
    mLeftPanel->setMinimumSize(260, 0);
    mLeftPanel->setMaximumSize(700, kMax);
    verticalLayout_4 = vbox(mLeftPanel, "verticalLayout_4");
    mLeftPanelStackedWidget = named(new QStackedWidget(mLeftPanel), "mLeftPanelStackedWidget");
    mLeftWidgetLayersAndResize = newPage("mLeftWidgetLayersAndResize");
    verticalLayout_11 = vbox(mLeftWidgetLayersAndResize, "verticalLayout_11");
    mLeftGroupButtonsWidget = named(new VemoGroupButtonsWidget(mLeftWidgetLayersAndResize), "mLeftGroupButtonsWidget");
    verticalLayout_11->addWidget(mLeftGroupButtonsWidget);
    mLeftGroupStackedWidget = named(new VemoStackedWidget(mLeftWidgetLayersAndResize), "mLeftGroupStackedWidget");
    mCOBPage = newPage("mCOBPage");
    mCOBPageLayout = vbox(mCOBPage, "mCOBPageLayout");
    mLeftGroupStackedWidget->addWidget(mCOBPage);
    verticalLayout_11->addWidget(mLeftGroupStackedWidget);
    mLeftPanelStackedWidget->addWidget(mLeftWidgetLayersAndResize);
    mLeftWidgetBrowseAndNDE = newPage("mLeftWidgetBrowseAndNDE");
    verticalLayout_13 = vbox(mLeftWidgetBrowseAndNDE, "verticalLayout_13");
    mLeftTabbedWidgetBrowseAndNDE =
        named(new VemoTabbedWidget(mLeftWidgetBrowseAndNDE), "mLeftTabbedWidgetBrowseAndNDE");
    mLeftTabbedWidgetBrowseAndNDE->setTabAlignment(1);
    verticalLayout_13->addWidget(mLeftTabbedWidgetBrowseAndNDE);
    mLeftPanelStackedWidget->addWidget(mLeftWidgetBrowseAndNDE);
    verticalLayout_4->addWidget(mLeftPanelStackedWidget);
    mHorzSplitter->addWidget(mLeftPanel);

    mMiddlePanel = named(new QWidget(mHorzSplitter), "mMiddlePanel");
    QSizePolicy middlePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    middlePolicy.setHorizontalStretch(100);
    mMiddlePanel->setSizePolicy(middlePolicy);
    mMiddlePanel->setMinimumSize(400, 0);
    verticalLayout_3 = vbox(mMiddlePanel, "verticalLayout_3");
    mMainPanel = named(new QWidget(mMiddlePanel), "mMainPanel");
    verticalLayout_9 = vbox(mMainPanel, "verticalLayout_9");
    mPreviewStackedWidget = named(new QStackedWidget(mMainPanel), "mPreviewStackedWidget");
    mPreviewPage = newPage("mPreviewPage");
    mPreviewPageLayout = vbox(mPreviewPage, "mPreviewPageLayout");
    mPreviewNew = named(new ZNCoreView(mPreviewPage), "mPreviewNew");
    // Lies over the preview outside any layout; it follows the view's size.
    mPreviewOverlayProgressWidget = named(new VemoOverlayProgressWidget(mPreviewNew), "mPreviewOverlayProgressWidget");
    mPreviewPageLayout->addWidget(mPreviewNew);
    mPreviewStackedWidget->addWidget(mPreviewPage);
    mMapViewPage = newPage("mMapViewPage");
    mMapViewPageLayout = hbox(mMapViewPage, "mMapViewPageLayout");
    mPreviewStackedWidget->addWidget(mMapViewPage);
    mGridViewPage = newPage("mGridViewPage");
    verticalLayout_15 = vbox(mGridViewPage, "verticalLayout_15");
    mGridViewPageStackedWidget = named(new QStackedWidget(mGridViewPage), "mGridViewPageStackedWidget");
    verticalLayout_15->addWidget(mGridViewPageStackedWidget);
    mPreviewStackedWidget->addWidget(mGridViewPage);
    mCompareViewPage = newPage("mCompareViewPage");
    verticalLayout = vbox(mCompareViewPage, "verticalLayout");
    mPreviewCompareView = named(new ZNCoreView(mCompareViewPage), "mPreviewCompareView");
    verticalLayout->addWidget(mPreviewCompareView);
    mPreviewStackedWidget->addWidget(mCompareViewPage);
    mHomeViewPage = newPage("mHomeViewPage");
    verticalLayout1 = vbox(mHomeViewPage, "verticalLayout1");
    mPreviewStackedWidget->addWidget(mHomeViewPage);
    verticalLayout_9->addWidget(mPreviewStackedWidget, 100);
    verticalLayout_3->addWidget(mMainPanel);
    mHorzSplitter->addWidget(mMiddlePanel);

    mRightPanel = named(new QWidget(mHorzSplitter), "mRightPanel");
    mRightPanel->setMinimumSize(278, 0);
    mRightPanel->setMaximumSize(700, kMax);
    mRightPanelLayout = vbox(mRightPanel, "mRightPanelLayout", 3);
    mRightPanelLayout->setSizeConstraint(QLayout::SetNoConstraint);
    mNavigatorPanes = named(new VemoPanes(mRightPanel), "mNavigatorPanes");
    setPolicy(mNavigatorPanes, QSizePolicy::Preferred, QSizePolicy::Fixed);
    mNavigatorPanes->setMinimumSize(0, 0);
    mRightPanelLayout->addWidget(mNavigatorPanes);
    mRightPanelStackedWidget = named(new VemoStackedWidget(mRightPanel), "mRightPanelStackedWidget");
    mRightWidgetBrowse = newPage("mRightWidgetBrowse");
    mRightWidgetBrowse_layout = vbox(mRightWidgetBrowse, "mRightWidgetBrowse_layout");
    mRightWidgetBrowse_layout->setStretch(0, 100);
    mRightPanelStackedWidget->addWidget(mRightWidgetBrowse);
    mRightWidgetNDE = newPage("mRightWidgetNDE");
    verticalLayout_14 = vbox(mRightWidgetNDE, "verticalLayout_14");
    mRightPanelStackedWidget->addWidget(mRightWidgetNDE);
    mRightWidgetResize = newPage("mRightWidgetResize");
    verticalLayout_16 = vbox(mRightWidgetResize, "verticalLayout_16");
    mRightPanelStackedWidget->addWidget(mRightWidgetResize);
    mRightPanelLayout->addWidget(mRightPanelStackedWidget, 100);
    mHorzSplitter->addWidget(mRightPanel);
    horizontalLayout_3->addWidget(mHorzSplitter, 100);

    // ---- Right bumper ----
    mRightBumper = named(new VemoDrawer(mLayersPage), "mRightBumper");
    mRightBumper->setEdge(Qt::RightEdge);
    verticalLayout_8 = vbox(mRightBumper, "verticalLayout_8", 20);
    verticalLayout_8->setContentsMargins(0, 0, 0, 5);
    verticalSpacer_2 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
    verticalLayout_8->addItem(verticalSpacer_2);
    verticalSpacer_3 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
    verticalLayout_8->addItem(verticalSpacer_3);
    mUtilityToolWell = named(new VemoVToolbar(mRightBumper), "mUtilityToolWell");
    verticalLayout_8->addWidget(mUtilityToolWell);
    verticalSpacer_4 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_8->addItem(verticalSpacer_4);
    verticalLayout_8->setStretch(verticalLayout_8->count() - 1, 100);
    mRightBottomUtilityToolWell = named(new VemoVToolbar(mRightBumper), "mRightBottomUtilityToolWell");
    verticalLayout_8->addWidget(mRightBottomUtilityToolWell);
    horizontalLayout_3->addWidget(mRightBumper);

    mPluginStack->addWidget(mLayersPage);
    verticalLayout_2->addWidget(mPluginStack, 100);

    // ---- Preview footer bar ----
    mPreviewBottomArea = named(new QWidget(mTopWidget), "mPreviewBottomArea");
    horizontalLayout = hbox(mPreviewBottomArea, "horizontalLayout", 6);
    horizontalLayout->setContentsMargins(0, 4, 0, 4);

    mLeftFooterWidget = named(new QWidget(mPreviewBottomArea), "mLeftFooterWidget");
    mLeftFooterWidget->setMinimumSize(0, 0);
    horizontalLayout_8 = hbox(mLeftFooterWidget, "horizontalLayout_8", 6);
    mLeftFooterUtilityToolWell = named(new VemoHToolbar(mLeftFooterWidget), "mLeftFooterUtilityToolWell");
    mLeftFooterUtilityToolWell->setMinimumSize(24, 0);
    horizontalLayout_8->addWidget(mLeftFooterUtilityToolWell);
    mDualModeToolButton = named(new VemoToolButton(mLeftFooterWidget), "mDualModeToolButton");
    mDualModeToolButton->setButtonImage(1);
    horizontalLayout_8->addWidget(mDualModeToolButton);
    mViewModeWidgetWithPopup = named(new VemoViewModeWidgetWithPopup(mLeftFooterWidget), "mViewModeWidgetWithPopup");
    mViewModeWidgetWithPopup->setMinimumSize(0, 0);
    mViewModeWidgetWithPopup->setMaximumSize(kMax, kMax);
    horizontalLayout_8->addWidget(mViewModeWidgetWithPopup);
    horizontalLayout->addWidget(mLeftFooterWidget);

    mMiddleFooterWidget = named(new QWidget(mPreviewBottomArea), "mMiddleFooterWidget");
    mMiddleFooterWidget->setMinimumSize(0, 0);
    horizontalLayout_9 = hbox(mMiddleFooterWidget, "horizontalLayout_9", 6);
    mSmallBigStackedWidget = named(new VemoStackedWidget(mMiddleFooterWidget), "mSmallBigStackedWidget");
    setPolicy(mSmallBigStackedWidget, QSizePolicy::Preferred, QSizePolicy::Fixed);
    mSmallBigStackedWidget->setMinimumSize(0, 0);
    mSmallBigStackedWidget->setAdjustSizeOnCurrentChanged(true);
    mGridViewSlider = addSliderPage<VemoGridViewSliderWidget>(
        mSmallBigStackedWidget, mGridViewSliderPage, "mGridViewSliderPage", QSizePolicy::Ignored, horizontalLayout_10,
        "horizontalLayout_10", "mGridViewSlider", QSizePolicy::Minimum);
    mSmoothZoomSlider = addSliderPage<VemoZoomSliderWidget>(
        mSmallBigStackedWidget, mSmoothZoomSliderPage, "mSmoothZoomSliderPage", QSizePolicy::Preferred,
        horizontalLayout_11, "horizontalLayout_11", "mSmoothZoomSlider", QSizePolicy::Preferred);
    horizontalLayout_9->addWidget(mSmallBigStackedWidget);

    breadcrumbHolder = named(new QWidget(mMiddleFooterWidget), "breadcrumbHolder");
    setPolicy(breadcrumbHolder, QSizePolicy::Preferred, QSizePolicy::Preferred);
    horizontalLayout_5 = hbox(breadcrumbHolder, "horizontalLayout_5", 1);
    horizontalLayout_9->addWidget(breadcrumbHolder);
    mMaskingOptionsHolder = named(new QWidget(mMiddleFooterWidget), "mMaskingOptionsHolder");
    setPolicy(mMaskingOptionsHolder, QSizePolicy::Preferred, QSizePolicy::Preferred);
    horizontalLayout_51 = hbox(mMaskingOptionsHolder, "horizontalLayout_51", 1);
    horizontalLayout_9->addWidget(mMaskingOptionsHolder);

    mMiddleFooterStackedWidget = named(new VemoStackedWidget(mMiddleFooterWidget), "mMiddleFooterStackedWidget");
    setPolicy(mMiddleFooterStackedWidget, QSizePolicy::Preferred, QSizePolicy::Preferred);
    mMiddleFooterStackedWidget->setMinimumSize(0, 0);
    mMiddleFooterStackedWidget->setAdjustSizeOnCurrentChanged(true);
    mMiddleFooterWidgetBrowse = newPage("mMiddleFooterWidgetBrowse");
    setPolicy(mMiddleFooterWidgetBrowse, QSizePolicy::Ignored, QSizePolicy::Ignored);
    horizontalLayout_12 = hbox(mMiddleFooterWidgetBrowse, "horizontalLayout_12", 6);
    mMiddleFooterWidgetCompareControls =
        named(new QWidget(mMiddleFooterWidgetBrowse), "mMiddleFooterWidgetCompareControls");
    setPolicy(mMiddleFooterWidgetCompareControls, QSizePolicy::Minimum, QSizePolicy::Preferred);
    mMiddleFooterWidgetCompareControls->setMinimumSize(0, 0);
    horizontalLayout_6 = hbox(mMiddleFooterWidgetCompareControls, "horizontalLayout_6", 6);
    mCompareViewLockPanZoomCheckbox =
        named(new VemoCheckBox(mMiddleFooterWidgetCompareControls), "mCompareViewLockPanZoomCheckbox");
    setPolicy(mCompareViewLockPanZoomCheckbox, QSizePolicy::Minimum, QSizePolicy::Fixed);
    mCompareViewLockPanZoomCheckbox->setFocusPolicy(Qt::ClickFocus);
    horizontalLayout_6->addWidget(mCompareViewLockPanZoomCheckbox);
    mCompareViewSyncButton = named(new VemoButton(mMiddleFooterWidgetCompareControls), "mCompareViewSyncButton");
    mCompareViewAlignButton = named(new VemoButton(mMiddleFooterWidgetCompareControls), "mCompareViewAlignButton");
    for (VemoButton *button : {mCompareViewSyncButton, mCompareViewAlignButton}) {
        setPolicy(button, QSizePolicy::Minimum, QSizePolicy::Fixed);
        button->setMinimumSize(0, 20);
        button->setTextOnlyStyle(false);
        horizontalLayout_6->addWidget(button);
    }
    mCompareViewFocusMeterButton =
        named(new VemoTobIconButton(mMiddleFooterWidgetCompareControls), "mCompareViewFocusMeterButton");
    mCompareViewFocusMeterButton->setButtonImage(70);
    horizontalLayout_6->addWidget(mCompareViewFocusMeterButton);
    horizontalLayout_12->addWidget(mMiddleFooterWidgetCompareControls);
    mMiddleFooterStackedWidget->addWidget(mMiddleFooterWidgetBrowse);
    mMiddleFooterWidgetNDE = newPage("mMiddleFooterWidgetNDE");
    setPolicy(mMiddleFooterWidgetNDE, QSizePolicy::Preferred, QSizePolicy::Preferred);
    horizontalLayout_13 = hbox(mMiddleFooterWidgetNDE, "horizontalLayout_13", 6);
    mSoftProofButton = named(new VemoSoftProofToolButton(mMiddleFooterWidgetNDE), "mSoftProofButton");
    setPolicy(mSoftProofButton, QSizePolicy::Minimum, QSizePolicy::Fixed);
    horizontalLayout_13->addWidget(mSoftProofButton);
    mMiddleFooterStackedWidget->addWidget(mMiddleFooterWidgetNDE);
    horizontalLayout_9->addWidget(mMiddleFooterStackedWidget);
    mFocusPeakingToolButton = named(new VemoTobIconButton(mMiddleFooterWidget), "mFocusPeakingToolButton");
    mFocusPeakingToolButton->setButtonImage(71);
    horizontalLayout_9->addWidget(mFocusPeakingToolButton);
    horizontalLayout->addWidget(mMiddleFooterWidget);

    horizontalSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    horizontalLayout->setStretch(horizontalLayout->count() - 1, 1);

    mRightFooterWidget = named(new QWidget(mPreviewBottomArea), "mRightFooterWidget");
    mRightFooterWidget->setMinimumSize(0, 0);
    horizontalLayout_7 = hbox(mRightFooterWidget, "horizontalLayout_7", 6);
    horizontalSpacer_2 = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_7->addItem(horizontalSpacer_2);
    horizontalLayout_7->setStretch(0, 1);
    mBackgroundProgressControls =
        named(new VemoBackgroundProgressWidget(mRightFooterWidget), "mBackgroundProgressControls");
    setPolicy(mBackgroundProgressControls, QSizePolicy::Preferred, QSizePolicy::Preferred);
    mBackgroundProgressControls->setMinimumSize(0, 0);
    mBackgroundProgressControls->setMaximumSize(kMax, kMax);
    horizontalLayout_7->addWidget(mBackgroundProgressControls);
    mButtonSyncAll = named(new VemoResetAllButton(mRightFooterWidget), "mButtonSyncAll");
    horizontalLayout_7->addWidget(mButtonSyncAll);
    mButtonResetAll = named(new VemoResetAllButton(mRightFooterWidget), "mButtonResetAll");
    horizontalLayout_7->addWidget(mButtonResetAll);
    mCloseSaveButtonsWidget = named(new QWidget(mRightFooterWidget), "mCloseSaveButtonsWidget");
    setPolicy(mCloseSaveButtonsWidget, QSizePolicy::Fixed, QSizePolicy::Fixed);
    horizontalLayout_2 = hbox(mCloseSaveButtonsWidget, "horizontalLayout_2", 6);
    mButtonClose = named(new VemoCloseCancelButton(mCloseSaveButtonsWidget), "mButtonClose");
    horizontalLayout_2->addWidget(mButtonClose);
    mButtonSave = named(new VemoSaveButton(mCloseSaveButtonsWidget), "mButtonSave");
    horizontalLayout_2->addWidget(mButtonSave);
    horizontalLayout_7->addWidget(mCloseSaveButtonsWidget);
    mRightFooterUtilityToolWell = named(new VemoHToolbar(mRightFooterWidget), "mRightFooterUtilityToolWell");
    mRightFooterUtilityToolWell->setMinimumSize(24, 0);
    horizontalLayout_7->addWidget(mRightFooterUtilityToolWell);
    horizontalLayout->addWidget(mRightFooterWidget);
    verticalLayout_2->addWidget(mPreviewBottomArea);

    mVertSplitter->addWidget(mTopWidget);
    horizontalLayout_20->addWidget(mVertSplitter);

    window->setCentralWidget(centralWidget);
    retranslateUi(window);

    mToolWellStackedWidget->setCurrentIndex(0);
    mPreviewStackedWidget->setCurrentIndex(3);
    mSmallBigStackedWidget->setCurrentIndex(1);
    mMiddleFooterStackedWidget->setCurrentIndex(1);

    QMetaObject::connectSlotsByName(window);
}

void ELMainWindowUi::retranslateUi(QMainWindow *window)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("ELMainWindow", text); };
    window->setWindowTitle(tr("Corvel Layers"));
    mAppIconEditionLabel->setText(tr("SUITE"));
    mOverflowButtonLeft->setText(tr("More"));
    mDualModeToolButton->setToolTip(tr("Show/hide dual mode"));
    mCompareViewLockPanZoomCheckbox->setText(tr("Lock Pan && Zoom"));
    mCompareViewSyncButton->setToolTip(tr("Match all images to the Pan & Zoom setting of the super-selected item."));
    mCompareViewSyncButton->setText(tr("Match All"));
    mCompareViewAlignButton->setToolTip(tr("Align all images currently displayed in Compare."));
    mCompareViewAlignButton->setText(tr("Align All"));
    mCompareViewFocusMeterButton->setToolTip(
        tr("Focus Meter: compare relative focus in a 64 x 64 pixel area across the images."));
}
