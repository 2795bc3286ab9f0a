#include "platform/widgets/VemoPanes.h"

#include "platform/core/CBaseCore.h"
#include "platform/widgets/IVemoPanePreferences.h"
#include "platform/widgets/VemoFramePane.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPaneControlsWidget.h"
#include "platform/widgets/VemoPaneHeader.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>

#include <algorithm>

VemoPanes::VemoPanes(QWidget *parent)
    : QWidget(parent)
    , mLayout(new QVBoxLayout(this))
{
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(1);
    mLayout->addStretch(1);
}

VemoPanes::~VemoPanes()
{
    // The panes go with this widget; their bodies are told first, as on any
    // other removal.
    const QList<VemoPane *> panes = mPanes;
    for (VemoPane *pane : panes) {
        pane->disconnect(this);
        if (auto *controls = pane->controlsWidget()) {
            controls->disconnect(this);
            controls->willRemoveFromContainer();
        }
    }
    if (mPreferences)
        mPreferences->Release();
}

void VemoPanes::setPreferences(IVemoPanePreferences *preferences)
{
    ZNReplaceReference(mPreferences, preferences);
    for (VemoPane *pane : std::as_const(mPanes))
        applyStoredState(pane);
}

void VemoPanes::setPreferencesGroup(const QString &group)
{
    mGroup = group;
    for (VemoPane *pane : std::as_const(mPanes))
        applyStoredState(pane);
}

QString VemoPanes::preferencesGroup() const
{
    return mGroup.isEmpty() ? objectName() : mGroup;
}

QString VemoPanes::preferenceName(const VemoPane *pane) const
{
    if (auto *controls = pane->controlsWidget(); controls && !controls->objectName().isEmpty())
        return controls->objectName();
    return pane->headerName();
}

int VemoPanes::insertPane(VemoPane *pane, int index, bool updateLayout)
{
    if (!pane)
        return -1;
    if (mPanes.contains(pane)) {
        movePane(pane, index, updateLayout);
        return indexOfPane(pane);
    }
    if (index < 0 || index > paneCount())
        index = paneCount();
    pane->setParent(this);
    pane->setPaneStyle(mPaneStyle);
    mPanes.insert(index, pane);
    mLayout->insertWidget(index, pane);
    connect(pane, &VemoPane::expandedChanged, this, [this, pane](bool expanded) { onPaneExpanded(pane, expanded); });
    connect(pane, &VemoPane::selectionRequested, this, [this, pane] {
        if (pane->isSelectable())
            setSelectedPane(pane);
    });
    connect(pane, &QObject::destroyed, this, [this](QObject *gone) {
        mPanes.removeAll(static_cast<VemoPane *>(gone));
    });
    if (auto *controls = pane->controlsWidget()) {
        // An owner that deletes its controls widget without removing it
        // (the editor rebuilding its sub-views) would leave an empty pane in
        // the column: the pane goes with its body. It is deleted later,
        // since the body being destroyed is still its child.
        connect(controls, &QObject::destroyed, this, [this, pane = QPointer<VemoPane>(pane)] {
            const int at = pane ? indexOfPane(pane) : -1;
            if (at < 0)
                return;
            if (mSelected == pane)
                setSelectedPane(nullptr);
            mPanes.removeAt(at);
            mLayout->removeWidget(pane);
            pane->hide();
            pane->deleteLater();
            finishLayout();
        });
    }
    pane->show();
    applyStoredState(pane);
    if (auto *controls = pane->controlsWidget())
        controls->didAddToContainer(this);
    if (updateLayout)
        finishLayout();
    return index;
}

VemoPane *VemoPanes::addControlsWidget(VemoPaneControlsWidget *controls)
{
    return insertControlsWidget(controls, -1);
}

VemoPane *VemoPanes::insertControlsWidget(VemoPaneControlsWidget *controls, int index)
{
    if (!controls)
        return nullptr;
    auto *pane = new VemoPane;
    pane->setBody(controls);
    insertPane(pane, index, true);
    return pane;
}

int VemoPanes::addPane(const QString &title, QWidget *body)
{
    return insertPane(paneCount(), title, body);
}

int VemoPanes::insertPane(int index, const QString &title, QWidget *body)
{
    if (!body)
        return -1;
    auto *pane = new VemoPane;
    pane->setObjectName(QStringLiteral("pane_") + title);
    pane->setSelectable(false);
    pane->setHeaderName(title);
    pane->setBody(body);
    return insertPane(pane, std::clamp(index, 0, paneCount()), true);
}

void VemoPanes::removePane(VemoPane *pane)
{
    const int index = indexOfPane(pane);
    if (index < 0)
        return;
    if (auto *controls = pane->controlsWidget())
        controls->willRemoveFromContainer();
    if (mSelected == pane)
        setSelectedPane(nullptr);
    mPanes.removeAt(index);
    mLayout->removeWidget(pane);
    delete pane;
    finishLayout();
}

void VemoPanes::removeControlsWidget(VemoPaneControlsWidget *controls)
{
    if (!controls)
        return;
    VemoPane *pane = controls->pane();
    if (!pane || indexOfPane(pane) < 0)
        return;
    controls->disconnect(this);
    controls->willRemoveFromContainer();
    if (mSelected == pane)
        setSelectedPane(nullptr);
    mPanes.removeAll(pane);
    mLayout->removeWidget(pane);
    // The controls widget belongs to whoever made it; only its frame goes.
    pane->takeBody();
    delete pane;
    finishLayout();
}

void VemoPanes::movePane(VemoPane *pane, int index, bool updateLayout)
{
    const int from = indexOfPane(pane);
    if (from < 0)
        return;
    int to;
    if (index < 0 || index >= paneCount())
        to = paneCount() - 1;
    else
        to = from < index ? index - 1 : index;
    if (to == from)
        return;
    mPanes.move(from, to);
    mLayout->removeWidget(pane);
    mLayout->insertWidget(to, pane);
    if (updateLayout)
        finishLayout();
}

VemoPane *VemoPanes::paneAt(int index) const
{
    return index >= 0 && index < paneCount() ? mPanes[index] : nullptr;
}

int VemoPanes::indexOfPane(const VemoPane *pane) const
{
    for (int i = 0; i < paneCount(); ++i)
        if (mPanes[i] == pane)
            return i;
    return -1;
}

int VemoPanes::indexOfPane(const QString &headerName) const
{
    for (int i = 0; i < paneCount(); ++i)
        if (mPanes[i]->headerName() == headerName)
            return i;
    return -1;
}

int VemoPanes::indexOfBody(const QWidget *body) const
{
    for (int i = 0; i < paneCount(); ++i)
        if (mPanes[i]->body() == body)
            return i;
    return -1;
}

VemoPane *VemoPanes::paneWithID(int paneID) const
{
    for (VemoPane *pane : mPanes)
        if (pane->paneID() == paneID)
            return pane;
    return nullptr;
}

VemoPaneControlsWidget *VemoPanes::controlsWidgetAtIndex(int index) const
{
    VemoPane *pane = paneAt(index);
    return pane ? pane->controlsWidget() : nullptr;
}

QWidget *VemoPanes::paneBody(int index) const
{
    VemoPane *pane = paneAt(index);
    return pane ? pane->body() : nullptr;
}

QString VemoPanes::paneTitle(int index) const
{
    VemoPane *pane = paneAt(index);
    return pane ? pane->headerName() : QString();
}

int VemoPanes::gapAt(int y) const
{
    for (int i = 0; i < paneCount(); ++i) {
        const QRect geometry = mPanes[i]->geometry();
        if (mPanes[i]->isHidden())
            continue;
        if (y < geometry.center().y())
            return i;
    }
    return paneCount();
}

void VemoPanes::setPaneExpanded(int index, bool expanded)
{
    if (VemoPane *pane = paneAt(index))
        pane->setExpanded(expanded);
}

bool VemoPanes::isPaneExpanded(int index) const
{
    VemoPane *pane = paneAt(index);
    return pane && pane->isExpanded();
}

void VemoPanes::setPaneUserHidden(int index, bool hidden)
{
    VemoPane *pane = paneAt(index);
    if (!pane)
        return;
    if (mPreferences)
        mPreferences->setPaneUserHidden(preferenceName(pane), hidden);
    pane->setProperty("vemoUserHidden", hidden);
    if (auto *controls = pane->controlsWidget())
        controls->setUserHidden(hidden);
    pane->setVisible(!hidden);
    finishLayout();
}

bool VemoPanes::isPaneUserHidden(int index) const
{
    VemoPane *pane = paneAt(index);
    return pane && pane->property("vemoUserHidden").toBool();
}

void VemoPanes::onPaneExpanded(VemoPane *pane, bool expanded)
{
    const int index = indexOfPane(pane);
    if (index < 0)
        return;
    if (mPreferences)
        mPreferences->setPaneExpanded(preferencesGroup(), preferenceName(pane), expanded);
    if (expanded && mSolo) {
        for (VemoPane *other : std::as_const(mPanes))
            if (other != pane && other->isExpanded())
                other->setExpanded(false);
    }
    emit paneExpandedChanged(index, expanded);
    finishLayout();
}

void VemoPanes::setSelectedPane(VemoPane *pane)
{
    if (pane && (indexOfPane(pane) < 0 || !pane->isSelectable()))
        return;
    if (pane == mSelected)
        return;
    if (mSelected)
        mSelected->setPaneSelected(false);
    mSelected = pane;
    if (pane) {
        pane->setPaneSelectionVisible(mSelectionVisible);
        pane->setPaneSelected(true);
    }
    emit selectedPaneChanged(pane);
}

void VemoPanes::setPaneSelectionVisible(bool visible)
{
    mSelectionVisible = visible;
    if (mSelected)
        mSelected->setPaneSelectionVisible(visible);
}

void VemoPanes::setPanesMoveable(bool moveable)
{
    mMoveable = moveable;
}

void VemoPanes::setSoloPaneEnabled(bool enabled)
{
    mSolo = enabled;
}

void VemoPanes::setPaneStyle(int style)
{
    mPaneStyle = style;
    for (VemoPane *pane : std::as_const(mPanes))
        pane->setPaneStyle(style);
}

void VemoPanes::ensurePaneVisible(VemoPane *pane)
{
    ensureWidgetVisible(pane);
}

void VemoPanes::ensureWidgetVisible(QWidget *widget)
{
    if (!widget || !isAncestorOf(widget))
        return;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(widget, 0, 0);
            return;
        }
    }
}

void VemoPanes::applyStoredState(VemoPane *pane)
{
    if (!mPreferences)
        return;
    const QString name = preferenceName(pane);
    bool expanded = pane->isExpanded();
    if (mPreferences->paneExpanded(preferencesGroup(), name, expanded)) {
        const QSignalBlocker blocker(pane);
        pane->setExpanded(expanded);
    }
    const bool hidden = mPreferences->isPaneUserHidden(name);
    pane->setProperty("vemoUserHidden", hidden);
    if (auto *controls = pane->controlsWidget()) {
        const QSignalBlocker blocker(controls);
        controls->setUserHidden(hidden);
    }
    pane->setVisible(!hidden);
}

void VemoPanes::finishLayout()
{
    VemoFramePane::updatePaneStates(mLayout);
    updateGeometry();
    emit updateGeometryComplete();
}
