#include "edit/view/PCView.h"

#include "edit/controller/PCController.h"
#include "edit/personas/PCSubView.h"
#include "platform/core/ZNLog.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoPanes.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

PCView::PCView(const std::string &pluginID, QObject *parent)
    : IZNModuleView(parent)
    , mPluginID(pluginID)
{
}

PCView::~PCView()
{
    shutdown(true);
    for (auto &[id, subView] : mSubViews)
        subView->Release();
}

int PCView::fail(int code, int line) const
{
    return ZNLogFailure(code, kLogSource, line);
}

void PCView::addSubView(PCSubView *subView)
{
    if (!subView || mSubViews.count(subView->personaID()))
        return;
    subView->AddRef();
    mSubViews[subView->personaID()] = subView;
}

PCSubView *PCView::panelNamed(const std::string &personaID) const
{
    const auto it = mSubViews.find(personaID);
    return it == mSubViews.end() ? nullptr : it->second;
}

PCSubView *PCView::subViewForGroup(const QString &groupName) const
{
    for (const auto &[id, subView] : mSubViews) {
        if (subView->isGroup(groupName))
            return subView;
    }
    return nullptr;
}

PCView::Panel &PCView::panel(int panelIndex)
{
    Panel &p = mPanels[panelIndex];
    if (!p.page) {
        ensureContainer();
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("mPersonaPanel%1").arg(panelIndex));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *header = new VemoPanes(page);
        header->setObjectName(QStringLiteral("mHeaderPanes%1").arg(panelIndex));
        auto *scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("mFilterPanesScrollArea%1").arg(panelIndex));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *filters = new VemoPanes;
        filters->setObjectName(QStringLiteral("mFilterPanes%1").arg(panelIndex));
        scroll->setWidget(filters);
        layout->addWidget(header);
        layout->addWidget(scroll, 1);
        mPages->addWidget(page);
        p.page = page;
        p.header = header;
        p.filters = filters;
    }
    return p;
}

VemoPanes *PCView::headerPanes(int panelIndex)
{
    return panel(panelIndex).header;
}

VemoPanes *PCView::filterPanes(int panelIndex)
{
    return panel(panelIndex).filters;
}

int PCView::attachSubViews(IZNModuleCtrlr *controller)
{
    for (auto &[id, subView] : mSubViews) {
        Panel &p = panel(subView->panelIndex());
        subView->attach(p.header, p.filters, controller);
    }
    return 0;
}

int PCView::activate(const std::string &personaID)
{
    mPersonaID = personaID;
    mActive = true;
    return 0;
}

void PCView::ensureContainer()
{
    if (!mContainer) {
        auto *container = new QWidget;
        container->setObjectName(QStringLiteral("mRightWidgetContainerView"));
        auto *layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *pages = new QStackedWidget(container);
        pages->setObjectName(QStringLiteral("mPersonaPanels"));
        layout->addWidget(pages);
        mContainer = container;
        mPages = pages;
    }
}

int PCView::createPanels()
{
    ensureContainer();
    for (auto &[id, subView] : mSubViews) {
        if (int result = subView->showControls(false); result != 0)
            return fail(result, __LINE__);
    }
    return 0;
}

int PCView::showPanels(TYLHost *host)
{
    QWidget *page = host ? host->rightEditPage() : nullptr;
    if (mContainer && page) {
        if (!page->layout())
            new QVBoxLayout(page);
        if (mContainer->parentWidget() != page)
            page->layout()->addWidget(mContainer);
        mContainer->show();
    }
    for (auto &[id, subView] : mSubViews)
        subView->showPanes();
    switchToPersona(mPersonaID);
    mPanelsShown = true;
    return 0;
}

void PCView::hidePanels(TYLHost *)
{
    for (auto &[id, subView] : mSubViews)
        subView->hidePanes();
    if (mContainer)
        mContainer->hide();
    mPanelsShown = false;
}

int PCView::switchToPersona(const std::string &personaID)
{
    mPersonaID = personaID;
    PCSubView *subView = panelNamed(personaID);
    if (subView && mPages) {
        Panel &p = panel(subView->panelIndex());
        mPages->setCurrentWidget(p.page);
    }
    return 0;
}

int PCView::reloadPanels(bool migrated)
{
    for (auto &[id, subView] : mSubViews) {
        if (int result = subView->reload(migrated); result != 0)
            return fail(result, __LINE__);
    }
    return 0;
}

int PCView::docModelDidChange()
{
    for (auto &[id, subView] : mSubViews)
        subView->hidePanes();
    for (auto &[id, subView] : mSubViews)
        subView->clear();
    for (auto &[id, subView] : mSubViews)
        subView->reattach();
    for (auto &[id, subView] : mSubViews) {
        if (int result = subView->showControls(false); result != 0)
            return fail(result, __LINE__);
    }
    for (auto &[id, subView] : mSubViews)
        subView->showPanes();
    return 0;
}

void PCView::setEditorMode(int mode)
{
    mEditorMode = mode;
    for (auto &[id, subView] : mSubViews)
        subView->applyEditorMode(mode);
}

void PCView::setSoloMode(bool solo)
{
    mSoloMode = solo;
    for (auto &[id, subView] : mSubViews)
        subView->setSoloPaneEnabled(solo);
}

void PCView::setControlsEnabled(bool enabled)
{
    for (auto &[id, subView] : mSubViews) {
        if (enabled)
            subView->enableControls();
        else
            subView->disableControls();
    }
}

void PCView::shutdown(bool)
{
    mActive = false;
    mPanelsShown = false;
    for (auto &[id, subView] : mSubViews)
        subView->hidePanes();
    delete mContainer.data();
    mPanels.clear();
}
