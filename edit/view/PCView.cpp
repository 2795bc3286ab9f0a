// The view's structure: the panel registry, the right-hand container with
// its persona pages, the persona tabs, the layers pane's nesting and the
// deferred-job gate.

#include "edit/view/PCView.h"

#include "edit/controller/PCController.h"
#include "edit/emitter/PCEmitter.h"
#include "edit/panes/ZNCoreStackPane.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "edit/personas/PCSubView.h"
#include "edit/view/PCViewLayers.h"
#include "edit/view/PCViewLayersContainer.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPanes.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/VemoScrollArea.h"
#include "platform/widgets/VemoTabbedWidget.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNDelayedTimer.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace {

constexpr int kErrNotFound = 1016;
constexpr int kErrMissing = 1026;

// The personas that get a tab, in tab order.
struct TabPersona
{
    const char *const *pluginID;
    int index;
    const char *tabName;
};
const TabPersona kTabPersonas[] = {
    {&ZNNDService::kZNTYLPluginIDDevelop, PCView::kPersonaDevelop, QT_TRANSLATE_NOOP("PCView", "Develop")},
    {&ZNNDService::kZNTYLPluginIDLocalAdjustments, PCView::kPersonaLocal, QT_TRANSLATE_NOOP("PCView", "Local")},
    {&ZNNDService::kZNTYLPluginIDExactoEffects, PCView::kPersonaEffects, QT_TRANSLATE_NOOP("PCView", "Effects")},
    {&ZNNDService::kZNTYLPluginIDReplaceSky, PCView::kPersonaSky, QT_TRANSLATE_NOOP("PCView", "Sky")},
    {&ZNNDService::kZNTYLPluginIDExactoPortrait, PCView::kPersonaPortrait, QT_TRANSLATE_NOOP("PCView", "Portrait")},
};

const char *const kDevelopTab = "Develop";
const char *const kLocalTab = "Local";
const char *const kPortraitTab = "Portrait";
const char *const kSkyTab = "Sky";

QString tabKey(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

PCPersonaPage buildOverallSettingsArea(QWidget *parent, const QString &tabName)
{
    PCPersonaPage record;
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("mOverallSettingsWidget") + tabName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *fixed = new VemoPanes(page);
    fixed->setObjectName(QStringLiteral("mOverallSettingsAddPanes") + tabName);
    auto *scroll = new VemoScrollArea(page);
    scroll->setObjectName(QStringLiteral("mOverallSettingsPanesScrollArea") + tabName);
    auto *scrolled = new VemoPanes;
    scrolled->setObjectName(QStringLiteral("mOverallSettingsPanes") + tabName);
    scroll->setWidget(scrolled);
    layout->addWidget(fixed, 0);
    layout->addWidget(scroll, 100);
    record.page = page;
    record.fixedPanes = fixed;
    record.scrollArea = scroll;
    record.scrolledPanes = scrolled;
    return record;
}

PCView::PCView(const std::string &defaultPanelName, QObject *parent)
    : IZNModuleView(parent)
    , mCurrentPanelName(defaultPanelName)
    , mLayers(new PCViewLayers(this))
    , mZoomSyncTimer(std::make_unique<ZNDelayedTimer>())
{
    setObjectName(QStringLiteral("PCView"));
    mZoomSyncTimer->setCallback([this] { return syncZoomAfterROIChange(); });
}

PCView::~PCView()
{
    teardown(true);
    mZoomSyncTimer.reset();
    for (auto &[name, panel] : mPanels)
        panel->Release();
    mPanels.clear();
    mLayers->Release();
    if (PCDeferredJobMgr::sharedInstance()->canRunJobsGate() == this)
        PCDeferredJobMgr::sharedInstance()->setCanRunJobs(nullptr);
}

int PCView::fail(int code, int line) const
{
    return ZNLogFailure(code, kLogSource, line);
}

bool PCView::requireHost(int line) const
{
    if (mHost)
        return true;
    ZNLogEvent(1003, kLogSource, line);
    return false;
}

const IZNHostConfig *PCView::hostConfig() const
{
    if (mController && mController->hostConfig())
        return mController->hostConfig();
    return mOwner ? mOwner->hostConfig() : nullptr;
}

bool PCView::layersAllowed() const
{
    const IZNHostConfig *c = hostConfig();
    return c && (c->productIsPhotoSuite() || c->productIsEffects() || c->productIsHDR() || c->productIsHushline());
}

bool PCView::singleToolProduct() const
{
    const IZNHostConfig *c = hostConfig();
    return c && (c->productIsEffects() || c->productIsHDR() || c->productIsPortrait() || c->productIsHushline()
                 || c->productIsSkyReplacement());
}

bool PCView::hushlineProduct() const
{
    const IZNHostConfig *c = hostConfig();
    return c && c->productIsHushline();
}

// ---------------------------------------------------------------------------
// Registry

int PCView::registerPanel(PCSubView *panel)
{
    if (!panel)
        return fail(kErrMissing, __LINE__);
    panel->AddRef();
    PCSubView *&slot = mPanels[panel->personaID()];
    if (slot)
        slot->Release();
    slot = panel;
    return 0;
}

PCSubView *PCView::panelNamed(const std::string &name) const
{
    const auto it = mPanels.find(name);
    return it == mPanels.end() ? nullptr : it->second;
}

PCSubView *PCView::panelForGroup(const QString &groupID) const
{
    for (const auto &[name, panel] : mPanels) {
        if (panel->isGroup(groupID))
            return panel;
    }
    return nullptr;
}

int PCView::currentPanelPersona() const
{
    PCSubView *panel = currentPanel();
    return panel ? panel->panelIndex() : 0;
}

int PCView::selectPanel(const std::string &name)
{
    if (!panelNamed(name))
        return fail(kErrNotFound, __LINE__);
    mCurrentPanelName = name;
    selectTabForPlugin(name);
    return 0;
}

int PCView::switchToPersona(const std::string &name)
{
    if (panelNamed(name))
        return selectPanel(name);
    mCurrentPanelName = name;
    return 0;
}

void PCView::selectTabForPlugin(const std::string &name)
{
    if (name == ZNNDService::kZNTYLPluginIDHushline) {
        // The noise-reduction persona has no tab: it is a module of its own.
        if (mController) {
            CFStringRef id = ZNCFStringCreateFromQString(QString::fromStdString(name));
            mController->switchToPlugin(id);
            if (id)
                CFRelease(id);
        }
        return;
    }
    for (const TabPersona &persona : kTabPersonas) {
        if (name == *persona.pluginID) {
            if (mPersonaTabs)
                mPersonaTabs->selectTab(tabKey(persona.tabName));
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Structure

int PCView::buildRightPanel(TYLHost *host)
{
    if (mRightContainer)
        return 0;   // built once, for the life of the host's right panel
    auto *container = new QWidget;
    container->setObjectName(QStringLiteral("mRightWidgetContainerView"));
    auto *rightLayout = new QVBoxLayout(container);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    auto *stack = new QWidget(container);
    stack->setObjectName(QStringLiteral("mPersonalityStackUIContainer"));
    auto *stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(0);
    mRightContainer = container;
    mRightLayout = rightLayout;
    mPersonaStack = stack;
    if (const int result = buildPersonaPages(stack); result != 0) {
        delete container;
        mRightLayout = nullptr;
        mPersonaPages.clear();
        return fail(result, __LINE__);
    }
    rightLayout->addWidget(stack);
    QWidget *right = host ? host->rightPanel() : nullptr;
    if (right) {
        if (!right->layout()) {
            auto *layout = new QVBoxLayout(right);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        right->layout()->addWidget(container);
    }
    return 0;
}

int PCView::buildPersonaPages(QWidget *parent)
{
    auto *parentLayout = parent ? qobject_cast<QVBoxLayout *>(parent->layout()) : nullptr;
    if (!parentLayout)
        return fail(kErrMissing, __LINE__);
    parentLayout->setContentsMargins(0, 0, 0, 0);
    parentLayout->setSpacing(0);
    if (!hushlineProduct()) {
        auto *tabs = new VemoTabbedWidget(parent);
        tabs->setObjectName(QStringLiteral("mPersonalityTabbedWidget"));
        tabs->setTabAlignment(1);
        tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        parentLayout->addWidget(tabs, 100);
        mPersonaTabs = tabs;
        for (const TabPersona &persona : kTabPersonas) {
            if (!panelNamed(*persona.pluginID))
                continue;
            const QString name = tabKey(persona.tabName);
            PCPersonaPage page = buildOverallSettingsArea(parent, name);
            mPersonaPages[persona.index] = page;
            tabs->addTab(name, tr(persona.tabName), page.page, true, QKeySequence(), false);
        }
        return 0;
    }
    if (panelNamed(ZNNDService::kZNTYLPluginIDHushline)) {
        PCPersonaPage page =
            buildOverallSettingsArea(parent, QString::fromLatin1(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName));
        mPersonaPages[kPersonaHushline] = page;
        parentLayout->addWidget(page.page, 100);
    }
    return 0;
}

VemoPanes *PCView::headerPanes(int persona) const
{
    const auto it = mPersonaPages.find(persona);
    return it == mPersonaPages.end() ? nullptr : it->second.fixedPanes.data();
}

VemoPanes *PCView::filterPanes(int persona) const
{
    const auto it = mPersonaPages.find(persona);
    return it == mPersonaPages.end() ? nullptr : it->second.scrolledPanes.data();
}

int PCView::attachSubViews(IZNModuleCtrlr *controller)
{
    for (auto &[name, panel] : mPanels) {
        auto it = mPersonaPages.find(panel->panelIndex());
        if (it == mPersonaPages.end()) {
            if (!mDetachedPages)
                mDetachedPages = std::make_unique<QWidget>();
            it = mPersonaPages.emplace(panel->panelIndex(),
                                       buildOverallSettingsArea(mDetachedPages.get(), panel->tabName()))
                     .first;
        }
        if (const int result = panel->attach(it->second.fixedPanes, it->second.scrolledPanes, controller))
            return fail(result, __LINE__);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Tabs

void PCView::selectDevelopTab()
{
    if (mPersonaTabs)
        mPersonaTabs->selectTab(tabKey(kDevelopTab));
}

void PCView::selectLocalAdjustmentsTab()
{
    if (mPersonaTabs && mPersonaTabs->selectedKey() != tabKey(kLocalTab))
        mPersonaTabs->selectTab(tabKey(kLocalTab));
}

void PCView::selectPortraitTab()
{
    if (!mPersonaTabs)
        return;
    if (mPersonaTabs->selectedKey() != tabKey(kPortraitTab))
        mPersonaTabs->selectTab(tabKey(kPortraitTab));
    preparePortraitPanel();
}

void PCView::selectSkyTab()
{
    if (!mPersonaTabs)
        return;
    if (mPersonaTabs->selectedKey() != tabKey(kSkyTab))
        mPersonaTabs->selectTab(tabKey(kSkyTab));
    prepareSkyPanel();
    if (mEmitter)
        emit mEmitter->selectPanAndZoomTool();
}

bool PCView::isSkyTabActive() const
{
    const IZNHostConfig *c = hostConfig();
    if (c && c->productIsSkyReplacement())
        return true;
    return mPersonaTabs && mPersonaTabs->selectedKey() == tabKey(kSkyTab);
}

void PCView::preparePortraitPanel()
{
    const IZNHostConfig *c = hostConfig();
    if (!mController || !mController->isDocLoaded() || !c || !(c->productIsPhotoSuite() || c->productIsPortrait()))
        return;
    if (!mPersonaTabs || mPersonaTabs->selectedKey() != tabKey(kPortraitTab))
        return;
    PCSubView *portrait = panelNamed(ZNNDService::kZNTYLPluginIDExactoPortrait);
    // Finding the faces comes with the portrait persona; the target is
    // settled here already.
    if (portrait && portrait->paneCtrlr()->paneCount() == 0)
        mController->ensurePaneTarget(portrait->paneCtrlr());
}

void PCView::prepareSkyPanel()
{
    const IZNHostConfig *c = hostConfig();
    if (!mController || !mController->isDocLoaded() || !c)
        return;
    const bool skyProduct = c->productIsSkyReplacement();
    if (!c->productIsPhotoSuite() && !skyProduct)
        return;
    if (!skyProduct && (!mPersonaTabs || mPersonaTabs->selectedKey() != tabKey(kSkyTab)))
        return;
    PCSubView *sky = panelNamed(ZNNDService::kZNTYLPluginIDReplaceSky);
    if (sky && sky->paneCtrlr()->paneCount() == 0)
        fail(sky->reload(true), __LINE__);
}

void PCView::scrollToPaneOfBundle(ZNCoreStackBundle *bundle)
{
    PCSubView *panel = currentPanel();
    if (!panel || !bundle)
        return;
    int position = -1;
    if (!panel->paneCtrlr()->findPaneForBundle(bundle, position))
        return;
    ZNCoreStackPane *pane = panel->paneCtrlr()->paneAt(position);
    const auto it = mPersonaPages.find(panel->panelIndex());
    if (!pane || it == mPersonaPages.end() || !it->second.scrollArea)
        return;
    it->second.scrollArea->ensureWidgetVisible(pane, 50, 50);
}

// ---------------------------------------------------------------------------
// Layers pane

void PCView::nestLayersPane(QWidget *inLayersPane)
{
    auto *pane = qobject_cast<PCViewLayersContainer *>(inLayersPane);
    if (!pane || !mRightLayout || !mPersonaStack)
        return;
    mRightLayout->removeWidget(mPersonaStack);
    pane->setNestedWidget(mPersonaStack);
    mRightLayout->addWidget(pane);
}

void PCView::unnestLayersPane()
{
    if (mLayers)
        unnestLayersPane(mLayers->nestedPane());
}

void PCView::unnestLayersPane(QWidget *inLayersPane)
{
    auto *pane = qobject_cast<PCViewLayersContainer *>(inLayersPane);
    if (!pane || !mRightLayout)
        return;
    mRightLayout->removeWidget(pane);
    if (QWidget *stack = pane->takeNestedWidget()) {
        stack->setParent(mRightContainer);
        mRightLayout->addWidget(stack);
        stack->show();
    }
}

void PCView::setLayersPaneVisible(bool visible)
{
    fail(mLayers->setVisible(visible), __LINE__);
    if (visible && !mLayers->isExpanded())
        mLayers->setExpanded(true);
}

void PCView::setLayersPaneExpanded(bool expanded)
{
    mLayers->setExpanded(expanded);
}

bool PCView::layersPaneExpanded() const
{
    return mLayers->isExpanded();
}

// ---------------------------------------------------------------------------
// Panels

void PCView::setForceNewlyCreatedPanelOpen(bool inState)
{
    if (PCSubView *panel = currentPanel())
        panel->paneCtrlr()->setForceNewlyCreatedPanelOpen(inState);
}

void PCView::setSoloPanes(bool solo)
{
    for (auto &[name, panel] : mPanels)
        panel->setSoloPaneEnabled(solo);
}

void PCView::onToggleSoloModeSlot()
{
    TYLSettings *settings = mController ? mController->settings() : nullptr;
    if (!settings)
        return;
    const bool solo = !settings->value(QString::fromLatin1(kSoloModeKey), false).toBool();
    settings->setValue(QString::fromLatin1(kSoloModeKey), solo);
    setSoloPanes(solo);
}

void PCView::presentPaneTarget(ZNCoreStackBundle *target)
{
    for (auto &[name, panel] : mPanels)
        panel->markTargetBundle(target);
    mLayers->presentPaneTarget(target);
}

bool PCView::mouseButtonsHeld() const
{
    const Qt::MouseButtons buttons = mMouseButtons ? mMouseButtons() : QApplication::mouseButtons();
    return buttons != Qt::NoButton;
}

bool PCView::canRunDeferredJobs()
{
    if (VemoProgressMgr::sharedInstance()->progressRunning())
        return false;
    if (QApplication::activeModalWidget())
        return false;
    if (mouseButtonsHeld())
        return false;
    return mController && mController->isDocLoaded();
}
