// The main window as the modules' host: the widgets and members it hands
// out, the forwards to its members, the settings it reads and writes for the
// modules, the tool wells and utility toolbars, menus and title, and the
// application's dialogs. The view modes and the preview's display state are
// in ELMainWindowViewModes.cpp.
//
// A request that reaches a part of the program this build does not have
// does the least it can (nothing, or null) and says so once in the log.

#include "app/mainwindow/ELMainWindow.h"

#include "app/mainwindow/ELMainWindowUi.h"
#include "app/modules/ELModuleOverflowControl.h"
#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/settings/ELSettingsWrapper.h"
#include "app/shell/ELGettingStartedToolbox.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELToolbox.h"
#include "app/shell/ELUtils.h"
#include "app/widgets/ELBreadcrumbBar.h"
#include "app/widgets/ELFilmstrip.h"
#include "app/widgets/ELToolOptionsBarContainer.h"
#include "edit/navigator/ELNavigatorCtrlr.h"
#include "edit/toolwell/ELToolViewCtrlr.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProcessInit.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtSysInfo.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/toolbox/ZNCrashReport.h"
#include "platform/tyl/TYLExportItem.h"
#include "platform/tyl/TYLFilmstrip.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLPluginInterface.h"
#include "platform/tyl/TYLStartupGreetingContext.h"
#include "platform/widgets/VemoDoubleArrowButton.h"
#include "platform/widgets/VemoMaskPreviewWidget.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/VemoToolButton.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSysInfo>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QKeySequence>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <algorithm>

namespace {

constexpr int kMissingObject = 1026;
constexpr int kNotOffered = 1025;
constexpr int kCancelled = 1007;
// The smallest bumper width while tool buttons show their text.
constexpr int kLabelledBumperWidth = 60;

ELSettings *settingsStore()
{
    return ELSettings::sharedInstance();
}

// Text under the icon while labels are shown, the icon alone otherwise.
Qt::ToolButtonStyle toolButtonStyleFor(bool textShown)
{
    return textShown ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
}

// The navigator controller as the modules see it. The navigator's info page
// and history come with the navigator pane; until then those requests do
// nothing.
class ELNavigatorHost : public TYLNavigatorCtrlr
{
public:
    explicit ELNavigatorHost(ELNavigatorCtrlr *navigator)
        : mNavigator(navigator)
    {
    }

    void showInfoData(const ZNPhotoInfo &) override { ELMainWindow::logUnavailable("the navigator's info page"); }
    void showPhotoInfo(const ZNExploreKey &) override { ELMainWindow::logUnavailable("the navigator's info page"); }
    void showDocumentInfo(const QString &, CBaseCore *, bool) override
    {
        ELMainWindow::logUnavailable("the navigator's info page");
    }
    void toggleExpanded() override
    {
        if (mNavigator)
            mNavigator->toggleExpanded();
    }
    void setHistoryEnabled(bool) override { ELMainWindow::logUnavailable("the navigator's history"); }
    void setSnapshotsEnabled(bool) override { ELMainWindow::logUnavailable("the navigator's snapshots"); }
    void setUndoStack(QUndoStack *) override { ELMainWindow::logUnavailable("the navigator's history"); }
    void setNavigatorEnabled(bool enabled) override
    {
        if (mNavigator)
            mNavigator->setNavigatorEnabled(enabled);
    }
    void showBrowseTabs(bool infoOnly) override
    {
        if (mNavigator)
            mNavigator->showBrowseTabs(infoOnly);
    }
    void showEditTabs() override
    {
        if (mNavigator)
            mNavigator->showEditTabs();
    }
    void showResizeTabs() override
    {
        if (mNavigator)
            mNavigator->showResizeTabs();
    }
    QWidget *ratingWidget() override { return nullptr; }
    QWidget *likeDislikeWidget() override { return nullptr; }
    QWidget *colorButton() override { return nullptr; }
    void showUserMetadataWidgets(bool show) override
    {
        if (mNavigator)
            mNavigator->showUserMetadataWidgets(show);
    }
    void setUserSnapshotCtrlr(IUserSnapshotCtrlr *) override
    {
        ELMainWindow::logUnavailable("the navigator's snapshots");
    }
    bool selectTab(const QString &tabName) override { return mNavigator && mNavigator->selectTab(tabName); }

private:
    QPointer<ELNavigatorCtrlr> mNavigator;
};

} // namespace

void ELMainWindow::logUnavailable(const char *what)
{
    static QSet<QByteArray> logged;
    if (logged.contains(what))
        return;
    logged.insert(what);
    ZNLogUTF8("ELMainWindow: %s is not available in this build\n", what);
}

// ---------------------------------------------------------------------------
// The window, its title and menus

QWidget *ELMainWindow::mainWindow()
{
    return this;
}

QString ELMainWindow::productName() const
{
    return ELHostConfig::sharedInstance()->title();
}

bool ELMainWindow::isAnalyticsEnabled() const
{
    return ELHostConfig::sharedInstance()->isAnalyticsEnabled();
}

void ELMainWindow::updateWindowTitle()
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    ELPlugin *active = modules->activePlugin();
    const QString product = config->title();

    // Only the photo suite names its modules in the title; of a two-word
    // module name the second word is enough.
    QString module;
    if (active && config->isPhotoSuiteProduct()) {
        module = active->displayName();
        const std::string personality = active->runInfo().personalityID;
        for (const TYLPluginPersonality &entry : active->pluginInfo().personalities)
            if (!personality.empty() && entry.personalityID == personality && !entry.displayName.isEmpty())
                module = entry.displayName;
    }
    const QStringList words = module.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString word = words.size() >= 2 ? words.at(1) : module;

    if (active && (active->isBrowsePlugin() || active->isHomePlugin())) {
        setWindowTitle(module.isEmpty() ? product : product + tr(" - %1").arg(word));
        return;
    }

    QString document;
    if (active && active->pluginInterface())
        if (const std::optional<TYLDocumentInfo> info = active->pluginInterface()->currentDocumentInfo())
            document = info->name.isEmpty() ? QFileInfo(info->path).fileName() : info->name;

    QString title;
    if (document.isEmpty())
        title = module.isEmpty() ? product : tr("%1 - %2").arg(product, word);
    else
        title = module.isEmpty() ? tr("%1 (%2)").arg(product, document)
                                 : tr("%1 - %2 (%3)").arg(product, word, document);
    setWindowTitle(title);
}

QAction *ELMainWindow::addMenu(QMenu *menu)
{
    if (!menu)
        return nullptr;
    if (menu->title() == tr("Help") && settingsStore() && settingsStore()->value("ShowDebug", 0).toInt() != 0)
        logUnavailable("the developer options dialog");
    return menuBar()->addMenu(menu);
}

void ELMainWindow::removeMenu(QMenu *menu)
{
    if (!menu)
        return;
    const bool debug = settingsStore() && settingsStore()->value("ShowDebug", 0).toInt() != 0;
    if (debug && menu->title() == tr("Window")) {
        for (QAction *action : menu->actions()) {
            if (action->text() == tr("Styling")) {
                menu->removeAction(action);
                break;
            }
        }
    }
    menuBar()->removeAction(menu->menuAction());
}

// ---------------------------------------------------------------------------
// Widgets and members handed to the modules

QWidget *ELMainWindow::viewForModuleViewMode(int mode)
{
    switch (mode) {
    case kModuleViewGrid:
        return mUi->mGridViewPage;
    case kModuleViewDetail:
    case kModuleViewCompare:
    case kModuleViewEdit:
        return mUi->mPreviewNew;
    case kModuleViewMap:
        return mUi->mMapViewPage;
    case kModuleViewHome:
        return mUi->mHomeViewPage;
    default:
        return nullptr;
    }
}

ZNCoreView *ELMainWindow::compareView()
{
    return mUi->mPreviewCompareView;
}

TYLFilmstrip *ELMainWindow::filmstrip()
{
    // Null only before the strip is made at start-up.
    return mFilmstrip;
}

TYLBreadcrumbBar *ELMainWindow::breadcrumbBar()
{
    if (mBreadcrumbBar)
        logUnavailable("the breadcrumb bar's module interface");
    return nullptr;
}

TYLNavigatorCtrlr *ELMainWindow::navigatorCtrlr()
{
    if (!mNavigatorCtrlr)
        return nullptr;
    if (!mNavigatorHost)
        mNavigatorHost = std::make_unique<ELNavigatorHost>(mNavigatorCtrlr);
    return mNavigatorHost.get();
}

QWidget *ELMainWindow::navigatorRatingWidget()
{
    TYLNavigatorCtrlr *navigator = navigatorCtrlr();
    return navigator ? navigator->ratingWidget() : nullptr;
}

QWidget *ELMainWindow::navigatorLikeDislikeWidget()
{
    TYLNavigatorCtrlr *navigator = navigatorCtrlr();
    return navigator ? navigator->likeDislikeWidget() : nullptr;
}

QWidget *ELMainWindow::navigatorColorLabelButton()
{
    TYLNavigatorCtrlr *navigator = navigatorCtrlr();
    return navigator ? navigator->colorButton() : nullptr;
}

void ELMainWindow::setModuleOverflowContext(ITYLModuleOverflowContext *context)
{
    if (!mModuleOverflowControl)
        return;
    mModuleOverflowControl->setContext(context);
    mModuleOverflowControl->onValidateModuleOverflowMenu();
}

QStackedWidget *ELMainWindow::rightPanelStack()
{
    return mUi->mRightPanelStackedWidget;
}

QWidget *ELMainWindow::rightBrowsePage()
{
    return mUi->mRightWidgetBrowse;
}

QWidget *ELMainWindow::rightEditPage()
{
    return mUi->mRightWidgetNDE;
}

QWidget *ELMainWindow::rightResizePage()
{
    return mUi->mRightWidgetResize;
}

QWidget *ELMainWindow::leftPanel()
{
    return mUi->mLeftPanel;
}

QWidget *ELMainWindow::middlePanel()
{
    return mUi->mMiddlePanel;
}

QWidget *ELMainWindow::mainPanel()
{
    return mUi->mMainPanel;
}

VemoViewModeWidgetWithPopup *ELMainWindow::viewModeWidget()
{
    return mUi->mViewModeWidgetWithPopup;
}

VemoGridViewSliderWidget *ELMainWindow::gridViewSlider()
{
    return mUi->mGridViewSlider;
}

VemoZoomSliderWidget *ELMainWindow::smoothZoomSlider()
{
    return mUi->mSmoothZoomSlider;
}

VemoCheckBox *ELMainWindow::compareLockPanZoomCheckbox()
{
    return mUi->mCompareViewLockPanZoomCheckbox;
}

VemoButton *ELMainWindow::compareSyncButton()
{
    return mUi->mCompareViewSyncButton;
}

VemoButton *ELMainWindow::compareAlignButton()
{
    return mUi->mCompareViewAlignButton;
}

VemoTobIconButton *ELMainWindow::compareFocusMeterButton()
{
    return mUi->mCompareViewFocusMeterButton;
}

VemoBackgroundProgressWidget *ELMainWindow::backgroundProgressControls()
{
    return mUi->mBackgroundProgressControls;
}

VemoOverlayProgressWidget *ELMainWindow::previewOverlayProgressWidget()
{
    return mUi->mPreviewOverlayProgressWidget;
}

VemoVToolbar *ELMainWindow::editToolWell()
{
    return mUi->mToolWellNDE;
}

IZNPreferences *ELMainWindow::settingsWrapper()
{
    return mSettingsWrapper;
}

void ELMainWindow::setModuleObject(CBaseCore *object)
{
    ZNReplaceReference(mModuleObject, object);
}

void ELMainWindow::setModuleMaskPreviewWidget(VemoMaskPreviewWidget *widget)
{
    mModuleMaskPreviewWidget = widget;
}

TYLAssetMgr *ELMainWindow::assetManager()
{
    logUnavailable("the asset manager's module interface");
    return nullptr;
}

TYLToolManager *ELMainWindow::activeToolManager()
{
    if (ELPluginMgr::sharedInstance()->activePlugin())
        logUnavailable("the modules' tool managers");
    return nullptr;
}

TYLCursorChanger *ELMainWindow::cursorChanger()
{
    // The cursor changer belongs to the active module's tool manager.
    return nullptr;
}

// ---------------------------------------------------------------------------
// Panels, tabs and splitters

void ELMainWindow::setLeftPanelVisible(bool visible)
{
    mUi->mLeftPanel->setVisible(visible);
    if (mLeftToggleArrow)
        mLeftToggleArrow->setVisible(visible);
}

void ELMainWindow::setMiddlePanelVisible(bool visible)
{
    mUi->mMiddlePanel->setVisible(visible);
}

void ELMainWindow::setRightPanelVisible(bool visible)
{
    mUi->mRightPanel->setVisible(visible);
}

void ELMainWindow::addLeftTab(const QString &key, const QString &title, QWidget *page, bool primary)
{
    mUi->mLeftTabbedWidgetBrowseAndNDE->addTab(key, title, page, primary, QKeySequence(), true);
}

void ELMainWindow::removeLeftTab(const QString &key)
{
    // The tab widget keeps its tabs; a removed tab stays hidden.
    mUi->mLeftTabbedWidgetBrowseAndNDE->setTabVisible(key, false);
}

void ELMainWindow::setLeftTabVisible(const QString &key, bool visible)
{
    mUi->mLeftTabbedWidgetBrowseAndNDE->setTabVisible(key, visible);
}

void ELMainWindow::setLeftTabsCollapsible(bool collapsible)
{
    const ELSettings *settings = settingsStore();
    mUi->mLeftTabbedWidgetBrowseAndNDE->setCollapsed(collapsible && settings && settings->presetsPanelCollapsed());
}

bool ELMainWindow::isLeftTabSelected(const QString &key) const
{
    return mUi->mLeftTabbedWidgetBrowseAndNDE->selectedKey() == key;
}

void ELMainWindow::selectLeftTab(const QString &key)
{
    mUi->mLeftTabbedWidgetBrowseAndNDE->selectTab(key);
}

bool ELMainWindow::selectLeftTabIfVisible(const QString &key)
{
    VemoTabbedWidget *tabs = mUi->mLeftTabbedWidgetBrowseAndNDE;
    if (tabs->selectedKey() == key)
        return true;
    if (tabs->isTabVisible(key))
        tabs->selectTab(key);
    return false;
}

QString ELMainWindow::selectedLeftTab() const
{
    return mUi->mLeftTabbedWidgetBrowseAndNDE->selectedKey();
}

bool ELMainWindow::connectLeftTabSelected(QObject *receiver, const char *slot)
{
    if (!receiver || !slot)
        return false;
    return bool(connect(mUi->mLeftTabbedWidgetBrowseAndNDE, SIGNAL(currentTabChanged(QString)), receiver, slot));
}

bool ELMainWindow::disconnectLeftTabSelected(QObject *receiver, const char *slot)
{
    if (!receiver || !slot)
        return false;
    return disconnect(mUi->mLeftTabbedWidgetBrowseAndNDE, SIGNAL(currentTabChanged(QString)), receiver, slot);
}

void ELMainWindow::setBackgroundProgressVisible(bool visible)
{
    mUi->mBackgroundProgressControls->setVisible(visible);
}

QList<int> ELMainWindow::alignedHorizontalSplitterSizes(const QList<int> &sizes)
{
    if (sizes.size() != 3)
        return sizes;
    QList<int> aligned = sizes;
    // The side panels snap to whole multiples of 8; the right-hand panel
    // gives up what they gain.
    for (int side : {0, 1}) {
        const int excess = aligned[side] % 8;
        if (excess != 0) {
            aligned[side] += 8 - excess;
            aligned[2] -= 8 - excess;
        }
    }
    return aligned;
}

void ELMainWindow::saveHorizontalSplitterSizes()
{
    if (ELSettings *settings = settingsStore())
        settings->setMainSplitterSizes(mUi->mHorzSplitter->sizes());
}

void ELMainWindow::restoreHorizontalSplitterSizes()
{
    const ELSettings *settings = settingsStore();
    if (!settings)
        return;
    const QList<int> sizes = settings->mainSplitterSizes();
    if (sizes.size() == 3)
        mUi->mHorzSplitter->setSizes(alignedHorizontalSplitterSizes(sizes));
}

void ELMainWindow::setSidePanelsExpanded(bool expanded)
{
    setLeftPanelExpanded(expanded);
    setRightPanelExpanded(expanded);
}

bool ELMainWindow::isLeftPanelExpanded() const
{
    const ELSettings *settings = settingsStore();
    return settings ? settings->leftSidePanelExpanded() : true;
}

bool ELMainWindow::isRightPanelExpanded() const
{
    const ELSettings *settings = settingsStore();
    return settings ? settings->rightSidePanelExpanded() : true;
}

void ELMainWindow::setLeftPanelExpanded(bool expanded)
{
    ELSettings *settings = settingsStore();
    if (!ELHostConfig::sharedInstance()->offersLeftPanel() || !settings)
        return;
    settings->setLeftSidePanelExpanded(expanded);
    foldSidePanel(mUi->mLeftPanel, expanded);
}

void ELMainWindow::setRightPanelExpanded(bool expanded)
{
    ELSettings *settings = settingsStore();
    if (!settings)
        return;
    settings->setRightSidePanelExpanded(expanded);
    foldSidePanel(mUi->mRightPanel, expanded);
}

// Only the layered editing page folds its side panels into the splitter.
void ELMainWindow::foldSidePanel(QWidget *panel, bool expanded)
{
    if (currentEnvironment() != environmentKey(kTYLPluginEnvironmentLayers))
        return;
    VemoHSplitter *splitter = mUi->mHorzSplitter;
    splitter->setUpdatesEnabled(false);
    if (expanded)
        splitter->expandWidget(panel);
    else
        splitter->collapseWidget(panel);
    splitter->setUpdatesEnabled(true);
}

void ELMainWindow::toggleMinimizeScreen()
{
    showMinimized();
}

void ELMainWindow::toggleZoomScreen()
{
    showMaximized();
}

void ELMainWindow::toggleFullScreen()
{
    // No full-screen preview of the browse module runs in this build, so
    // the window's own full screen is switched.
    VemoMainWindow::toggleFullScreen();
}

// ---------------------------------------------------------------------------
// Environments (the module stack's pages)

QString ELMainWindow::environmentKey(int environment)
{
    switch (environment) {
    case kTYLPluginEnvironmentLayers:
        return QStringLiteral("layers");
    case kTYLPluginEnvironmentBrowse:
        return QStringLiteral("browse");
    case kTYLPluginEnvironmentBrowseLight:
        return QStringLiteral("browseLight");
    case kTYLPluginEnvironmentHome:
        return QStringLiteral("home");
    default:
        return QString::number(environment);
    }
}

QString ELMainWindow::currentEnvironment() const
{
    QWidget *current = mUi->mPluginStack->currentWidget();
    return current ? mEnvironmentPages.key(current) : QString();
}

int ELMainWindow::addEnvironmentPage(int environment, QWidget *page)
{
    if (!page)
        return kMissingObject;
    mUi->mPluginStack->addWidget(page);
    mEnvironmentPages.insert(environmentKey(environment), page);
    return 0;
}

// ---------------------------------------------------------------------------
// Tool wells and utility toolbars

namespace {

// The tool view controller of the active module's kind; null for a module
// without tool wells.
ELToolViewCtrlr *toolViewCtrlrFor(ELPlugin *active, ELToolViewCtrlr *browse, ELToolViewCtrlr *edit,
                                  ELToolViewCtrlr *resize)
{
    if (!active)
        return nullptr;
    if (active->isBrowsePlugin())
        return browse;
    if (active->isProcessPlugin())
        return edit;
    if (active->isResizePlugin())
        return resize;
    return nullptr;
}

// Gives the button the label as its text without losing its shortcut, and
// the text style of the current setting.
void labelToolButton(QToolButton *button, const QString &label, bool textShown)
{
    if (label.isEmpty())
        return;
    const QKeySequence shortcut = button->shortcut();
    button->setText(label);
    button->setShortcut(shortcut);
    button->setToolButtonStyle(toolButtonStyleFor(textShown));
}

} // namespace

void ELMainWindow::addToolWellButtons(const ToolWellButtons &buttons, const QString &label)
{
    ELToolViewCtrlr *tools = toolViewCtrlrFor(ELPluginMgr::sharedInstance()->activePlugin(), mToolViewCtrlrBrowse,
                                              mToolViewCtrlrNDE, mToolViewCtrlrResize);
    if (!tools || buttons.isEmpty())
        return;
    const bool textShown = showsToolButtonText();
    const int last = int(buttons.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        QToolButton *button = buttons.at(i).first;
        if (!button)
            continue;
        // One button alone, or the first, middle and last of a row.
        const int style = last == 0 ? 3 : i == 0 ? 4 : i == last ? 6 : 5;
        if (auto *vemoButton = qobject_cast<VemoToolButton *>(button))
            vemoButton->setButtonStyle(style);
        if (i == last)
            labelToolButton(button, label, textShown);
        tools->addToolButton(button, buttons.at(i).second);
    }
    updateToolWellWidths();
}

void ELMainWindow::removeToolWellButtons(const ToolWellButtons &buttons)
{
    ELToolViewCtrlr *tools = toolViewCtrlrFor(ELPluginMgr::sharedInstance()->activePlugin(), mToolViewCtrlrBrowse,
                                              mToolViewCtrlrNDE, mToolViewCtrlrResize);
    if (!tools)
        return;
    for (const auto &[button, options] : buttons)
        tools->removeToolButton(button, options);
}

void ELMainWindow::addNestedToolWellButton(const ToolWellButtons &buttons, const QString &label)
{
    // Without nested tool buttons the group's tools join the well in a row,
    // so that every tool stays reachable.
    logUnavailable("nested tool buttons");
    addToolWellButtons(buttons, label);
}

void ELMainWindow::removeNestedToolWellButton(const ToolWellButtons &buttons)
{
    removeToolWellButtons(buttons);
}

void ELMainWindow::setCurrentToolOptions(QWidget *toolOptions)
{
    if (ELToolViewCtrlr *tools = toolViewCtrlrFor(ELPluginMgr::sharedInstance()->activePlugin(),
                                                  mToolViewCtrlrBrowse, mToolViewCtrlrNDE, mToolViewCtrlrResize))
        tools->setCurrentToolOptions(toolOptions);
}

void ELMainWindow::checkToolWellButton(QToolButton *button, bool silently)
{
    if (ELToolViewCtrlr *tools = toolViewCtrlrFor(ELPluginMgr::sharedInstance()->activePlugin(),
                                                  mToolViewCtrlrBrowse, mToolViewCtrlrNDE, mToolViewCtrlrResize))
        tools->setButtonChecked(button, silently);
}

void ELMainWindow::clickToolWellButton(uint32_t toolId)
{
    if (ELToolViewCtrlr *tools = toolViewCtrlrFor(ELPluginMgr::sharedInstance()->activePlugin(),
                                                  mToolViewCtrlrBrowse, mToolViewCtrlrNDE, mToolViewCtrlrResize))
        tools->clickToolById(toolId);
}

void ELMainWindow::setToolsEnabledWithoutDocument(bool enabled)
{
    mToolsEnabledWithoutDocument = enabled;
    updateModuleButtonsEnabled();
}

namespace {

VemoToolbar *utilityToolbar(ELMainWindowUi *ui, int area)
{
    switch (area) {
    case TYLHost::kUtilityTop:
        return ui->mUtilityToolWell;
    case TYLHost::kUtilityLeftBottom:
        return ui->mLeftBottomUtilityToolWell;
    case TYLHost::kUtilityRightBottom:
        return ui->mRightBottomUtilityToolWell;
    case TYLHost::kUtilityLeftFooter:
        return ui->mLeftFooterUtilityToolWell;
    case TYLHost::kUtilityRightFooter:
        return ui->mRightFooterUtilityToolWell;
    default:
        return nullptr;
    }
}

} // namespace

void ELMainWindow::addUtilityToolButton(QToolButton *button, int area)
{
    insertUtilityToolButton(button, area, -1);
}

void ELMainWindow::insertUtilityToolButton(QToolButton *button, int area, int index)
{
    if (!button)
        return;
    if (!button->text().isEmpty())
        button->setToolButtonStyle(toolButtonStyleFor(showsToolButtonText()));
    if (VemoToolbar *toolbar = utilityToolbar(mUi, area))
        toolbar->insertButton(index < 0 ? int(toolbar->actions().size()) : index, button);
}

void ELMainWindow::removeUtilityToolItem(QWidget *item, int area)
{
    VemoToolbar *toolbar = utilityToolbar(mUi, area);
    if (!toolbar || !item)
        return;
    for (QAction *action : toolbar->actions()) {
        if (toolbar->widgetForAction(action) == item) {
            toolbar->removeAction(action);
            break;
        }
    }
}

bool ELMainWindow::showsToolButtonText() const
{
    const ELSettings *settings = settingsStore();
    return settings ? settings->value("ToolWellButtonLabelsVisible2026", true).toBool() : true;
}

void ELMainWindow::setToolButtonTextShown(bool shown)
{
    const QList<QToolBar *> toolbars{mUi->mUtilityToolWell,          mUi->mLeftBottomUtilityToolWell,
                                     mUi->mRightBottomUtilityToolWell, mUi->mLeftFooterUtilityToolWell,
                                     mUi->mRightFooterUtilityToolWell, mUi->mToolWellBrowse,
                                     mUi->mToolWellNDE,                mUi->mToolWellResize};
    for (QToolBar *toolbar : toolbars) {
        for (QToolButton *button : toolbar->findChildren<QToolButton *>())
            if (!button->text().isEmpty())
                button->setToolButtonStyle(toolButtonStyleFor(shown));
        toolbar->updateGeometry();
    }
    if (ELSettings *settings = settingsStore())
        settings->setValue("ToolWellButtonLabelsVisible2026", shown);
    updateToolWellWidths();
}

void ELMainWindow::updateToolWellWidths()
{
    const bool rightShown = isRightBumperVisible();
    int width = 0;
    QList<QWidget *> bumpers{mUi->mLeftBumper};
    if (rightShown)
        bumpers.append(mUi->mRightBumper);
    for (QWidget *bumper : bumpers)
        for (VemoToolButton *button : bumper->findChildren<VemoToolButton *>())
            width = std::max(width, button->minimumSizeHint().width());
    if (width < kLabelledBumperWidth && showsToolButtonText())
        width = kLabelledBumperWidth;
    QList<QWidget *> fitted{mUi->mLeftBumper, mUi->mLeftFooterUtilityToolWell, mUi->mRightFooterUtilityToolWell};
    if (rightShown)
        fitted.append(mUi->mRightBumper);
    for (QWidget *widget : fitted) {
        widget->setMinimumWidth(width);
        widget->updateGeometry();
    }
}

bool ELMainWindow::isRightBumperVisible() const
{
    const ELSettings *settings = settingsStore();
    return settings ? settings->showRightBumper2026() : true;
}

void ELMainWindow::setBreadcrumbBarVisible(bool visible)
{
    QWidget *holder = mUi->breadcrumbHolder;
    QLayout *layout = holder->layout();
    QWidget *bar = mBreadcrumbBar ? mBreadcrumbBar->optionsBar() : nullptr;
    const auto takeOut = [layout, holder] {
        if (layout && layout->count() > 0)
            delete layout->takeAt(0);
        holder->hide();
    };
    if (visible && bar) {
        if (layout && layout->indexOf(bar) < 0)
            layout->addWidget(bar);
        holder->show();
        bar->show();
    } else {
        takeOut();
        if (bar)
            bar->setVisible(visible);
    }
}

// ---------------------------------------------------------------------------
// Footer buttons and the document-dependent widgets

void ELMainWindow::setFinishButtonsEnabled(bool enabled)
{
    mUi->mButtonSave->setEnabled(enabled);
    mUi->mButtonClose->setEnabled(enabled);
    mUi->mButtonResetAll->setEnabled(enabled);
}

void ELMainWindow::setResetButtonEnabled(bool enabled)
{
    mUi->mButtonResetAll->setEnabled(enabled);
}

void ELMainWindow::setResetButtonMode(bool resetAll)
{
    mUi->mButtonResetAll->setToolTip(resetAll ? tr("Reset All Settings") : tr("Reset Layer"));
}

void ELMainWindow::setFinishButtonsWidgetEnabled(bool enabled)
{
    mUi->mCloseSaveButtonsWidget->setEnabled(enabled);
}

void ELMainWindow::setFinishButtonsAndModulesEnabled(bool enabled)
{
    setFinishButtonsEnabled(enabled);
    ELPluginMgr::sharedInstance()->updateModuleButtons(true, -1);
}

int ELMainWindow::finishEditing(int action)
{
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    if (!modules->activePlugin())
        return 1006;
    modules->finishPlugin(action == kFinishDone ? ELPluginMgr::kFinishDone : ELPluginMgr::kFinishCancel);
    return 0;
}

void ELMainWindow::updateModuleButtonsEnabled()
{
    const bool enabled = ELPluginMgr::sharedInstance()->activePluginHasDocument() || mToolsEnabledWithoutDocument;
    const QList<QWidget *> widgets{mUi->mToolWellStackedWidget, mUi->mOverflowButtonLeft,   mUi->mToolWellPageNDE,
                                   mUi->mToolWellPageResize,    mUi->mToolWellBrowse,       mUi->mToolWellNDE,
                                   mUi->mToolWellResize,        mUi->mLeftFooterWidget,     mUi->mRightFooterWidget,
                                   mUi->mMiddleFooterStackedWidget, mUi->mFocusPeakingToolButton,
                                   mUi->mSmallBigStackedWidget};
    for (QWidget *widget : widgets)
        widget->setEnabled(enabled);
    if (mLeftToggleArrow)
        mLeftToggleArrow->setArrowState(isLeftPanelExpanded());
    if (mRightToggleArrow)
        mRightToggleArrow->setArrowState(!isRightPanelExpanded());
}

void ELMainWindow::documentStateChanged()
{
    updateModuleButtonsEnabled();
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    const bool hasDocument = modules->activePluginHasDocument();
    if (ELPlugin *active = modules->activePlugin(); active && !active->isBrowsePlugin())
        setFinishButtonsEnabled(hasDocument);
    modules->updateModuleButtons(true, -1);
    if (mNavigatorCtrlr)
        mNavigatorCtrlr->setNavigatorEnabled(hasDocument);
    updateWindowTitle();
}

// ---------------------------------------------------------------------------
// The left group buttons and the COB page

void ELMainWindow::setLeftGroupButtons(const QStringList &titles)
{
    mUi->mLeftGroupButtonsWidget->setGroupButtons(titles);
}

QWidget *ELMainWindow::leftGroupButton(int index)
{
    // The group control draws its segments itself; there is no widget per
    // button to hand out.
    Q_UNUSED(index);
    return nullptr;
}

void ELMainWindow::clickLeftGroupButton(int index)
{
    VemoGroupButtonsWidget *group = mUi->mLeftGroupButtonsWidget;
    if (index < 0 || index >= group->count())
        return;
    group->setCurrentIndex(index);
    emit group->buttonClicked(index);
}

void ELMainWindow::showCOBPage()
{
    mUi->mLeftGroupStackedWidget->setCurrentWidget(mUi->mCOBPage);
}

void ELMainWindow::addCOBPageWidget(QWidget *widget)
{
    if (widget)
        mUi->mCOBPageLayout->addWidget(widget);
}

void ELMainWindow::removeCOBPageWidget(QWidget *widget)
{
    if (!widget)
        return;
    mUi->mCOBPageLayout->removeWidget(widget);
    widget->hide();
}

bool ELMainWindow::isInMainArea(QWidget *widget) const
{
    if (!widget)
        return false;
    QWidget *progress = mUi->mBackgroundProgressControls;
    if (widget == progress || progress->isAncestorOf(widget))
        return false;
    return widget == mUi->mTopWidget || mUi->mTopWidget->isAncestorOf(widget);
}

// ---------------------------------------------------------------------------
// Secondary display

void ELMainWindow::setSecondaryWindowCallback(std::function<void(bool)> callback)
{
    // Kept for the secondary window's controller, which this build does not
    // create.
    mSecondaryWindowCallback = std::move(callback);
}

void ELMainWindow::setSecondaryDisplayVisible(bool visible)
{
    if (visible)
        logUnavailable("the secondary display window");
    if (ELSettings *settings = settingsStore())
        settings->setValue("SecondaryDisplayVisible", visible);
}

bool ELMainWindow::isSecondaryWindowVisible() const
{
    return false;
}

void ELMainWindow::setSecondaryWindowFullScreen(bool)
{
}

bool ELMainWindow::isSecondaryWindowFullScreen() const
{
    return false;
}

// ---------------------------------------------------------------------------
// The tool-options bar

void ELMainWindow::setToolOptionsBarShown(bool shown)
{
    if (mToolOptionsBarContainer)
        mToolOptionsBarContainer->setBarShown(shown);
}

void ELMainWindow::setToolOptionsAutoHide(bool autoHide)
{
    if (mToolOptionsBarContainer)
        mToolOptionsBarContainer->setAutoHide(autoHide);
}

bool ELMainWindow::toolOptionsAutoHide() const
{
    return mToolOptionsBarContainer && mToolOptionsBarContainer->isAutoHideActive();
}

void ELMainWindow::setToolOptionsDocked(bool docked)
{
    if (mToolOptionsBarContainer)
        mToolOptionsBarContainer->setDocked(docked);
}

// ---------------------------------------------------------------------------
// Requests without an operation of their own

void ELMainWindow::setToolbarEnabled(bool enabled)
{
    mUi->mToolWellStackedWidget->setEnabled(enabled);
}

void ELMainWindow::setViewControlsEnabled(bool enabled)
{
    mUi->mViewModeWidgetWithPopup->setEnabled(enabled);
    mUi->mGridViewSlider->setEnabled(enabled);
    mUi->mSmoothZoomSlider->setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Usage statistics

void ELMainWindow::trackFeature(const QString &feature)
{
    if (!mToolbox || feature.isEmpty())
        return;
    CFStringRef name = ZNCFStringCreateFromQString(feature);
    mToolbox->trackFeature(name);
    CFRelease(name);
}

void ELMainWindow::trackFeatureOncePerRun(const QString &feature)
{
    if (!mToolbox || feature.isEmpty())
        return;
    CFStringRef name = ZNCFStringCreateFromQString(feature);
    mToolbox->trackFeatureOncePerRun(name);
    CFRelease(name);
}

void ELMainWindow::trackFeatureValue(const QString &feature, int value)
{
    if (!mToolbox || feature.isEmpty())
        return;
    CFStringRef name = ZNCFStringCreateFromQString(feature);
    mToolbox->trackFeatureValue(name, value);
    CFRelease(name);
}

int ELMainWindow::trackFeatureStart(const QString &)
{
    logUnavailable("timed feature tracking");
    return 0;
}

int ELMainWindow::trackFeatureStop(const QString &)
{
    logUnavailable("timed feature tracking");
    return 0;
}

// ---------------------------------------------------------------------------
// Help, preferences and the application's dialogs

void ELMainWindow::showAbout()
{
    logUnavailable("the about box");
}

void ELMainWindow::checkForUpdates(bool interactive)
{
    if (mToolbox)
        mToolbox->checkForUpdates(interactive);
}

QString ELMainWindow::pluginInstallerName()
{
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    QString name = QStringLiteral("%1 Plugin Installer %2").arg(config->title(), config->productVersion());
    if (ZNQtSysInfo::isWinPlatform() && QSysInfo::currentCpuArchitecture() == QLatin1String("arm64"))
        name += QStringLiteral("_arm64");
    return name;
}

void ELMainWindow::installPlugins()
{
    CFURLRef folder = nullptr;
    if (ZNFileMgrGetFolderPathCopy(0, kZNFolderKindApplication, nullptr, &folder) != 0 || !folder)
        return;
    const QString installer =
        QDir(ZNQtPath::fromUrl(folder).path()).filePath(QStringLiteral("Plugins/") + pluginInstallerName());
    CFRelease(folder);

    CFURLRef url = ZNQtPath(installer).toUrl();
    int32_t pid = 0;
    const int result = url ? ZNProcessLaunchApplication2(url, nullptr, 0, &pid) : 1059;
    if (url)
        CFRelease(url);
    if (result != 0) {
        ZNLogWithParams(2, "Plugin Installer", result, "%s", "Launch Error");
        VemoMessageBox::warning(this, productName(), tr("Unable to install plugins."), QMessageBox::Ok);
    }
}

int ELMainWindow::showPreferences(int page)
{
    // A request while the dialog is open is dropped.
    if (mPreferencesOpen)
        return 0;
    mPreferencesOpen = true;
    Q_UNUSED(page);
    logUnavailable("the preferences dialog");
    // What the dialog may have changed reaches the views.
    const ELSettings *settings = settingsStore();
    if (mViewCtrlr) {
        mViewCtrlr->setVideoCardStrength(ELSettings::videoCardStrength());
        mViewCtrlr->setViewOption(ELSettings::viewControllerOption());
        mViewCtrlr->setPreviewQuality(settings ? settings->previewQuality() : 1);
    }
    if (mNavViewCtrlr)
        mNavViewCtrlr->setVideoCardStrength(ELSettings::videoCardStrength());
    mPreferencesOpen = false;
    return 0;
}

void ELMainWindow::showUserGuide()
{
    if (mGettingStartedToolbox)
        mGettingStartedToolbox->openUserGuides();
}

void ELMainWindow::showHelpCenter()
{
    logUnavailable("the help centre");
}

void ELMainWindow::showVideoTutorials()
{
    if (mGettingStartedToolbox)
        mGettingStartedToolbox->openVideos();
}

void ELMainWindow::showModuleTips()
{
    logUnavailable("the module tips");
}

void ELMainWindow::provideFeedback()
{
    if (mGettingStartedToolbox)
        mGettingStartedToolbox->openSupportRequest();
}

int ELMainWindow::showLog()
{
    logUnavailable("the log viewer");
    return kNotOffered;
}

void ELMainWindow::showGreeting(int kind, const TYLStartupGreetingContext &greeting, bool force)
{
    // A greeting waits until a running progress has ended.
    if (VemoProgressMgr *progress = VemoProgressMgr::sharedInstance(); progress && progress->progressRunning()) {
        QTimer::singleShot(1000, this, [this, kind, greeting, force] { showGreeting(kind, greeting, force); });
        return;
    }
    // No greeting can be shown; the module's start-up goes on as after one
    // that was dismissed.
    logUnavailable("start-up greetings");
    if (greeting.finished)
        greeting.finished();
}

void ELMainWindow::showShortcutsDialog()
{
    logUnavailable("the keyboard shortcuts dialog");
}

void ELMainWindow::queryAnalyticsPrivacy()
{
    logUnavailable("the analytics privacy question");
}

void ELMainWindow::restoreUserData()
{
    logUnavailable("restoring user data");
}

void ELMainWindow::backupUserData()
{
    logUnavailable("backing up user data");
}

void ELMainWindow::showExactoBrushHelp()
{
    const ELSettings *settings = settingsStore();
    if (settings && settings->value("ShowExactoBrushExampleDialog", true).toBool())
        logUnavailable("the brush help dialog");
}

void ELMainWindow::testCrashReport()
{
    if (const int result = ZNCrashReportTestCrash())
        ZNLogEvent(result, __FILE__, __LINE__);
}

void ELMainWindow::importPresets()
{
    logUnavailable("the preset import command");
}

void ELMainWindow::exportPresetCategory(const QString &, const QString &)
{
    logUnavailable("exporting a preset category");
}

QString ELMainWindow::editOptionsFolder() const
{
    const ELSettings *settings = settingsStore();
    return settings ? settings->docEditOptions().copyFolder.path() : QString();
}

bool ELMainWindow::canWriteToPath(const QString &path) const
{
    return ELUtils::canWriteToPath(path);
}

// ---------------------------------------------------------------------------
// Export and print

int ELMainWindow::exportPhotos(const QList<TYLExportItem> &items, int, bool)
{
    if (items.isEmpty())
        return 0;
    // The export of module photos is not part of this build.
    const int result = kNotOffered;
    logUnavailable("exporting module photos");
    if (result != kCancelled) {
        ZNLogEvent(result, __FILE__, __LINE__);
        VemoMessageBox::critical(this, tr("Export Error"), tr("Export failed. Error: %1.").arg(result),
                                 QMessageBox::Ok);
    }
    return result;
}

void ELMainWindow::printPhotos(const QList<ZNExploreKey> &)
{
    if (ELPluginMgr::sharedInstance()->activePlugin())
        logUnavailable("printing");
}

void ELMainWindow::switchToPluginSlot(const QString &pluginOrPersonalityID)
{
    ELPluginMgr::sharedInstance()->switchToPluginSlot(pluginOrPersonalityID);
}
