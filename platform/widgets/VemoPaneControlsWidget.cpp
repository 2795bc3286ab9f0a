#include "platform/widgets/VemoPaneControlsWidget.h"

#include "platform/widgets/IVemoPanePreferences.h"
#include "platform/widgets/VemoCheckBox.h"
#include "platform/widgets/VemoMenu.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPaneHeader.h"
#include "platform/widgets/VemoPanes.h"

#include <QtCore/QSignalBlocker>

#include <atomic>

namespace {
std::atomic<int> gNextPaneID{1};
} // namespace

VemoPaneControlsWidget::VemoPaneControlsWidget(QWidget *parent)
    : VemoSubPanes(parent)
    , mPaneID(gNextPaneID++)
    , mHeader(new VemoPaneHeader)
{
    // The header lives beside the body, not in it: the container pane
    // shows it; until then nobody does.
    mHeader->hide();
    connect(mHeader, &VemoPaneHeader::onOffToggled, this, &VemoPaneControlsWidget::onHeaderToggled);
    connect(mHeader, &VemoPaneHeader::headerNameEdited, this, &VemoPaneControlsWidget::onHeaderNameChanged);
    connect(mHeader, &VemoPaneHeader::overflowRequested, this, &VemoPaneControlsWidget::showOverflowMenu);
}

VemoPaneControlsWidget::~VemoPaneControlsWidget()
{
    // The header is the body's even while a container pane shows it.
    delete mHeader.data();
    delete mFooter.data();
}

VemoPane *VemoPaneControlsWidget::pane() const
{
    auto *owner = qobject_cast<VemoPane *>(parentWidget());
    return owner && owner->body() == this ? owner : nullptr;
}

VemoPaneHeader *VemoPaneControlsWidget::header()
{
    if (!mHeaderCreated && mHeader) {
        mHeaderCreated = true;
        if (QWidget *extra = createHeader())
            mHeader->setExtraWidget(extra);
    }
    return mHeader;
}

QWidget *VemoPaneControlsWidget::footer()
{
    if (!mFooterCreated) {
        mFooterCreated = true;
        mFooter = createFooter();
    }
    return mFooter;
}

void VemoPaneControlsWidget::setHeaderName(const QString &name)
{
    if (mHeader)
        mHeader->setHeaderName(name);
    setWindowTitle(name);
}

QString VemoPaneControlsWidget::headerName() const
{
    return mHeader ? mHeader->headerName() : windowTitle();
}

void VemoPaneControlsWidget::setHeaderNameEditable(bool editable)
{
    if (mHeader)
        mHeader->setHeaderNameEditable(editable);
}

bool VemoPaneControlsWidget::isHeaderNameEditable() const
{
    return mHeader && mHeader->isHeaderNameEditable();
}

void VemoPaneControlsWidget::setOnOffVisible(bool visible)
{
    if (mHeader)
        mHeader->setOnOffVisible(visible);
}

bool VemoPaneControlsWidget::isOnOffVisible() const
{
    return mHeader && mHeader->isOnOffVisible();
}

void VemoPaneControlsWidget::setOnOffRetainSizeWhenHidden(bool retain)
{
    if (mHeader)
        mHeader->setOnOffRetainSizeWhenHidden(retain);
}

void VemoPaneControlsWidget::setOnOffChecked(bool checked)
{
    if (mHeader)
        mHeader->onOffCheckbox()->setChecked(checked);
}

void VemoPaneControlsWidget::setOnOffCheckedAndBlockSignals(bool checked)
{
    if (mHeader)
        mHeader->onOffCheckbox()->setCheckedAndBlockSignals(checked);
}

bool VemoPaneControlsWidget::isOnOffChecked() const
{
    return mHeader && mHeader->onOffCheckbox()->isChecked();
}

void VemoPaneControlsWidget::setOnOffEnabled(bool enabled)
{
    if (mHeader)
        mHeader->onOffCheckbox()->setEnabled(enabled);
}

bool VemoPaneControlsWidget::isOnOffEnabled() const
{
    return mHeader && mHeader->onOffCheckbox()->isEnabled();
}

void VemoPaneControlsWidget::onHeaderToggled(bool on)
{
    // Blocked signals on the pane hold back the switch's report too, so a
    // silent refresh of the pane stays silent.
    if (signalsBlocked())
        return;
    emit onOffChanged(on);
    onOnOffChanged(on);
}

void VemoPaneControlsWidget::setOverflowMenuVisible(bool visible)
{
    if (mHeader)
        mHeader->setOverflowVisible(visible);
}

bool VemoPaneControlsWidget::isOverflowMenuVisible() const
{
    return mHeader && mHeader->isOverflowVisible();
}

void VemoPaneControlsWidget::showOverflowMenu(const QPoint &globalPos)
{
    VemoMenu *menu = ZNWidgetsCreateStyledMenu(QString(), this);
    populateOverflowMenu(menu);
    if (!menu->isEmpty())
        menu->exec(globalPos);
    menu->deleteLater();
}

void VemoPaneControlsWidget::setExpanded(bool expanded)
{
    if (VemoPane *container = pane()) {
        // The container pane folds the body and brings this state along.
        container->setExpanded(expanded);
        return;
    }
    if (expanded == mExpanded)
        return;
    mExpanded = expanded;
    emit expandedChanged(expanded);
}

void VemoPaneControlsWidget::setUserHidable(bool hidable)
{
    mUserHidable = hidable;
}

void VemoPaneControlsWidget::setUserHidden(bool hidden)
{
    if (hidden == mUserHidden)
        return;
    mUserHidden = hidden;
    if (VemoPane *container = pane())
        if (VemoPanes *column = container->container())
            column->setPaneUserHidden(column->indexOfPane(container), hidden);
    emit userHiddenChanged(hidden);
}

void VemoPaneControlsWidget::toggleUserHidden()
{
    setUserHidden(!mUserHidden);
}

void VemoPaneControlsWidget::setSelectionVisible(bool visible)
{
    if (VemoPane *container = pane())
        container->setPaneSelectionVisible(visible);
}

void VemoPaneControlsWidget::setBaseHeight(int height)
{
    mBaseHeight = height;
}

void VemoPaneControlsWidget::autoResizeHeightIncrement(int delta)
{
    if (delta == 0)
        return;
    if (mBaseHeight >= 0)
        mBaseHeight += delta;
    // A pane held at a fixed height grows with its content.
    if (minimumHeight() == maximumHeight() && maximumHeight() < QWIDGETSIZE_MAX)
        setFixedHeight(std::max(0, maximumHeight() + delta));
    updateGeometry();
    if (VemoPane *container = pane())
        container->updateGeometry();
    emit heightIncremented(delta);
}

void VemoPaneControlsWidget::didAddToContainer(VemoPanes *)
{
}

void VemoPaneControlsWidget::willRemoveFromContainer()
{
}

void VemoPaneControlsWidget::populateOverflowMenu(QMenu *)
{
}

void VemoPaneControlsWidget::onOnOffChanged(bool)
{
}

void VemoPaneControlsWidget::onHeaderNameChanged(const QString &name)
{
    emit headerNameChanged(name);
}

QWidget *VemoPaneControlsWidget::createHeader()
{
    return nullptr;
}

QWidget *VemoPaneControlsWidget::createFooter()
{
    return nullptr;
}
