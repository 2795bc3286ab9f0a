#include "edit/view/PCViewLayers.h"

#include "edit/controller/PCController.h"
#include "edit/view/PCView.h"
#include "edit/view/PCViewLayersContainer.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLSettings.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int kErrBadValue = 1006;
constexpr int kErrMissing = 1026;
constexpr const char *kLeftStackName = "mLeftPanelStackedWidget";

} // namespace

PCViewLayers::PCViewLayers(PCView *view)
    : mView(view)
{
    setObjectName(QStringLiteral("PCViewLayers"));
}

PCViewLayers::~PCViewLayers()
{
    delete mFloating.data();
}

void PCViewLayers::setController(PCController *controller)
{
    mController = controller;
    if (PCViewLayersContainer *p = pane())
        ZN_LOG_FAILURE(p->attach(controller));
}

void PCViewLayers::detach()
{
    if (PCViewLayersContainer *p = pane())
        p->detach();
}

PCViewLayersContainer *PCViewLayers::pane() const
{
    if (mNested)
        return mNested;
    return mFloating ? mFloating->findChild<PCViewLayersContainer *>() : nullptr;
}

// ---------------------------------------------------------------------------
// Forwarders

int PCViewLayers::loadLayers()
{
    PCViewLayersContainer *p = pane();
    return p ? ZN_LOG_FAILURE(p->loadLayers()) : 0;
}

int PCViewLayers::showLayers()
{
    if (PCViewLayersContainer *p = pane())
        p->showLayers();
    return 0;
}

int PCViewLayers::hideLayers()
{
    if (PCViewLayersContainer *p = pane())
        p->hideLayers();
    return 0;
}

int PCViewLayers::clearLayers()
{
    if (PCViewLayersContainer *p = pane())
        p->clearLayers();
    return 0;
}

int PCViewLayers::processDocModelChange(const PCDocModelChangeMsg &msg)
{
    PCViewLayersContainer *p = pane();
    return p ? ZN_LOG_FAILURE(p->processDocModelChange(msg)) : 0;
}

int PCViewLayers::processStackChange(const ZNCoreStackChangeMsg &msg)
{
    PCViewLayersContainer *p = pane();
    return p ? ZN_LOG_FAILURE(p->processStackChange(msg)) : 0;
}

int PCViewLayers::refreshLayerPanes()
{
    PCViewLayersContainer *p = pane();
    return p ? ZN_LOG_FAILURE(p->refreshLayerPanes()) : 0;
}

void PCViewLayers::updateLayerPane(ZNCoreStackNode *node)
{
    if (PCViewLayersContainer *p = pane())
        p->updateLayerPane(node);
}

void PCViewLayers::presentPaneTarget(ZNCoreStackBundle *target)
{
    if (PCViewLayersContainer *p = pane())
        p->presentPaneTarget(target);
}

void PCViewLayers::refreshAllLayerPanes()
{
    if (PCViewLayersContainer *p = pane())
        p->refreshAllLayerPanes();
}

int PCViewLayers::layerCount() const
{
    PCViewLayersContainer *p = pane();
    return p ? p->layerCount() : 0;
}

void PCViewLayers::setExpanded(bool expanded)
{
    if (PCViewLayersContainer *p = pane())
        p->setExpanded(expanded);
}

bool PCViewLayers::isExpanded() const
{
    PCViewLayersContainer *p = pane();
    return p && p->isExpanded();
}

// ---------------------------------------------------------------------------
// Placement

bool PCViewLayers::leftPlacementAllowed() const
{
    const IZNHostConfig *config = mController ? mController->hostConfig() : nullptr;
    return !(config && (config->productIsHushline() || config->productIsSkyReplacement()));
}

int PCViewLayers::nestLocation() const
{
    TYLSettings *settings = mController ? mController->settings() : nullptr;
    const int stored = settings ? settings->value(QString::fromLatin1(kNestLocationKey), 2).toInt() : 2;
    return stored == 2 && !leftPlacementAllowed() ? 1 : stored;
}

bool PCViewLayers::storedVisible() const
{
    TYLSettings *settings = mController ? mController->settings() : nullptr;
    return settings ? settings->value(QString::fromLatin1(kVisibleKey), true).toBool() : true;
}

void PCViewLayers::storeBool(const char *key, bool value)
{
    if (TYLSettings *settings = mController ? mController->settings() : nullptr) {
        settings->setValue(QString::fromLatin1(key), value);
        settings->sync();
    }
}

int PCViewLayers::setVisible(bool visible)
{
    if (!visible) {
        storeBool(kVisibleKey, false);
        if (mFloating)
            destroyFloating();
        else
            destroyNested();
        return 0;
    }
    if (mFloating || (mNested && mNested->isVisible())) {
        if (PCViewLayersContainer *p = pane())
            p->setShownByPlacement(true);
        storeBool(kVisibleKey, true);
        return 0;
    }
    int result = 0;
    if (!mNested) {
        const int placement = nestLocation();
        result = placement == 0 ? createFloating() : createNested(placement);
        if (result == 0 && mController)
            mController->refreshPaneTargeting();
    } else {
        mNested->show();
    }
    storeBool(kVisibleKey, true);
    return ZN_LOG_FAILURE(result);
}

int PCViewLayers::createNested(int placement)
{
    if (mNested)
        return 0;
    if (placement != 1 && placement != 2)
        return ZN_LOG_FAILURE(kErrBadValue);
    auto *nested = new PCViewLayersContainer;
    if (const int result = nested->attach(mController)) {
        delete nested;
        return ZN_LOG_FAILURE(result);
    }
    if (placement == 2) {
        TYLHost *host = mController ? mController->host() : nullptr;
        QWidget *left = host ? host->leftPanel() : nullptr;
        auto *stack = left ? left->findChild<QStackedWidget *>(QString::fromLatin1(kLeftStackName)) : nullptr;
        QLayout *layout = stack && stack->parentWidget() ? stack->parentWidget()->layout() : nullptr;
        if (!layout) {
            delete nested;
            return ZN_LOG_FAILURE(kErrMissing);
        }
        const bool shown = stack->isVisible();
        stack->hide();
        layout->replaceWidget(stack, nested);
        nested->setNestedWidget(stack);
        stack->setVisible(shown);
    } else {
        mNested = nested;
        mNestedPlacement = 1;
        if (mView)
            mView->nestLayersPane(nested);
    }
    mNested = nested;
    mNestedPlacement = placement;
    nested->loadLayers();
    nested->showLayers();
    nested->setShownByPlacement(true);
    return 0;
}

void PCViewLayers::destroyNested()
{
    if (!mNested)
        return;
    PCViewLayersContainer *nested = mNested;
    if (mNestedPlacement == 1) {
        if (mView)
            mView->unnestLayersPane(nested);
    } else if (QWidget *stack = nested->takeNestedWidget()) {
        QLayout *layout = nested->parentWidget() ? nested->parentWidget()->layout() : nullptr;
        const bool shown = !stack->isHidden();
        if (layout)
            layout->replaceWidget(nested, stack);
        stack->setVisible(shown);
    }
    mNested = nullptr;
    delete nested;
}

int PCViewLayers::createFloating()
{
    if (mFloating)
        return 0;
    TYLHost *host = mController ? mController->host() : nullptr;
    auto *window = new QWidget(host ? host->mainWidget() : nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    window->setObjectName(QStringLiteral("PCViewLayersDockWidget"));
    window->setWindowTitle(tr("Layers"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *floatingPane = new PCViewLayersContainer(window);
    layout->addWidget(floatingPane);
    if (const int result = floatingPane->attach(mController)) {
        delete window;
        return ZN_LOG_FAILURE(result);
    }
    floatingPane->setNestedWidget(nullptr);
    floatingPane->loadLayers();
    floatingPane->showLayers();
    window->resize(400, 300);
    window->show();
    mFloating = window;
    return 0;
}

void PCViewLayers::destroyFloating()
{
    if (mFloating)
        mFloating->deleteLater();
    mFloating = nullptr;
}

void PCViewLayers::setEditMode(int mode)
{
    if (mNested)
        mNested->setEnabled(mode == 0 || mode == 2);
    if (mode != 1) {
        if (PCViewLayersContainer *p = pane())
            p->refreshButtons();
    }
}
