#include "edit/view/PCViewLayersContainer.h"

#include "edit/controller/PCController.h"
#include "edit/view/PCViewLayers.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackChangeMsg.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

namespace {
constexpr int kErrMissing = 1026;
}

PCViewLayersContainer::PCViewLayersContainer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PCViewLayersContainer"));
    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);
    mHeader = new QLabel(tr("Layers"), this);
    mHeader->setObjectName(QStringLiteral("mLayersPanesPaneHeader"));
    mHeader->setContentsMargins(3, 0, 0, 0);
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("mLayersPanes"));
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    mList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    mLayout->addWidget(mHeader, 0);
    connect(mList, &QListWidget::currentRowChanged, this, [this](int row) {
        ZNCoreStackDocCtrlr *doc = mController ? mController->docCtrlr() : nullptr;
        if (doc && row >= 0 && row < doc->numLayers() && row != doc->targetLayerIndex())
            ZN_LOG_FAILURE(doc->setTargetLayer(row));
    });
}

PCViewLayersContainer::~PCViewLayersContainer() = default;

int PCViewLayersContainer::attach(PCController *controller)
{
    if (!controller)
        return ZN_LOG_FAILURE(kErrMissing);
    mController = controller;
    return 0;
}

void PCViewLayersContainer::detach()
{
    mController = nullptr;
}

void PCViewLayersContainer::setNestedWidget(QWidget *widget)
{
    mNested = widget;
    if (!widget) {
        mLayout->addWidget(mList, 100);
        return;
    }
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("mLayersPanesSplitter"));
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(mList);
    splitter->addWidget(widget);
    splitter->setStretchFactor(1, 100);
    mLayout->addWidget(splitter, 100);
    mSplitter = splitter;
}

QWidget *PCViewLayersContainer::takeNestedWidget()
{
    QWidget *widget = mNested;
    if (widget)
        widget->setParent(nullptr);
    mNested = nullptr;
    return widget;
}

void PCViewLayersContainer::fillList()
{
    const QSignalBlocker blocker(mList);
    mList->clear();
    ZNCoreStackDocCtrlr *doc = mController ? mController->docCtrlr() : nullptr;
    if (!doc)
        return;
    for (int i = 0; i < doc->numLayers(); ++i) {
        ZNCoreStackLayer *layer = doc->layerAtIndex(i);
        QString name = layer ? layer->name() : QString();
        if (name.isEmpty())
            name = tr("Layer %1").arg(i + 1);
        mList->addItem(name);
    }
    mList->setCurrentRow(doc->targetLayerIndex());
}

int PCViewLayersContainer::loadLayers()
{
    if (mLoaded)
        return 0;
    fillList();
    mLoaded = true;
    return 0;
}

void PCViewLayersContainer::showLayers()
{
    mList->show();
}

void PCViewLayersContainer::hideLayers()
{
    mList->hide();
}

void PCViewLayersContainer::clearLayers()
{
    mList->clear();
    mLoaded = false;
}

int PCViewLayersContainer::refreshLayerPanes()
{
    fillList();
    return 0;
}

void PCViewLayersContainer::updateLayerPane(ZNCoreStackNode *)
{
    fillList();
}

void PCViewLayersContainer::presentPaneTarget(ZNCoreStackBundle *)
{
    refreshButtons();
}

int PCViewLayersContainer::processDocModelChange(const PCDocModelChangeMsg &)
{
    // The list is short: any layer change reads it again.
    fillList();
    return 0;
}

int PCViewLayersContainer::processStackChange(const ZNCoreStackChangeMsg &)
{
    return 0;
}

void PCViewLayersContainer::refreshButtons()
{
    ZNCoreStackDocCtrlr *doc = mController ? mController->docCtrlr() : nullptr;
    if (doc && mList->currentRow() != doc->targetLayerIndex()) {
        const QSignalBlocker blocker(mList);
        mList->setCurrentRow(doc->targetLayerIndex());
    }
}

int PCViewLayersContainer::layerCount() const
{
    return mList->count();
}

QStringList PCViewLayersContainer::layerNames() const
{
    QStringList names;
    for (int i = 0; i < mList->count(); ++i)
        names.append(mList->item(i)->text());
    return names;
}

void PCViewLayersContainer::setExpanded(bool expanded)
{
    mExpanded = expanded;
    mList->setVisible(expanded);
}
