#include "platform/widgets/VemoSubPanes.h"

#include "platform/core/CBaseCore.h"
#include "platform/widgets/IVemoPanePreferences.h"
#include "platform/widgets/VemoFramePane.h"
#include "platform/widgets/VemoSubPane.h"

#include <QtCore/QEvent>
#include <QtWidgets/QLayout>

VemoSubPanes::VemoSubPanes(QWidget *parent)
    : VemoWidget(parent)
{
}

VemoSubPanes::~VemoSubPanes()
{
    // The groups outlive this part of the object; their destruction must
    // not reach back into it.
    for (VemoSubPane *subPane : findChildren<VemoSubPane *>())
        subPane->disconnect(this);
    if (mPreferences)
        mPreferences->Release();
}

void VemoSubPanes::setPreferences(IVemoPanePreferences *preferences)
{
    ZNReplaceReference(mPreferences, preferences);
    restoreAll();
}

void VemoSubPanes::setPreferencePaneName(const QString &name)
{
    mPreferencePaneName = name;
    restoreAll();
}

QString VemoSubPanes::preferencePaneName() const
{
    return mPreferencePaneName.isEmpty() ? objectName() : mPreferencePaneName;
}

QList<VemoSubPane *> VemoSubPanes::subPanes() const
{
    QList<VemoSubPane *> result;
    for (VemoSubPane *subPane : findChildren<VemoSubPane *>()) {
        // A nested group of sub-panes keeps its own.
        QWidget *owner = subPane->parentWidget();
        while (owner && owner != this && !qobject_cast<const VemoSubPanes *>(owner))
            owner = owner->parentWidget();
        if (owner == this)
            result.append(subPane);
    }
    return result;
}

void VemoSubPanes::updateSubPanes()
{
    mUpdateQueued = false;
    for (VemoSubPane *subPane : subPanes()) {
        if (mKnown.contains(subPane))
            continue;
        mKnown.insert(subPane);
        connect(subPane, &QObject::destroyed, this, [this](QObject *gone) { mKnown.remove(gone); });
        connect(subPane, &VemoSubPane::paneExpandedChanged, this, &VemoSubPanes::onSubPaneExpanded);
        restore(subPane);
    }
    if (layout())
        VemoFramePane::updatePaneStates(layout());
}

void VemoSubPanes::setSelectionState(int state)
{
    mSelectionState = state;
    update();
}

bool VemoSubPanes::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::LayoutRequest:
        queueUpdate();
        break;
    case QEvent::Show:
        updateSubPanes();
        break;
    default:
        break;
    }
    return VemoWidget::event(event);
}

void VemoSubPanes::queueUpdate()
{
    if (mUpdateQueued)
        return;
    mUpdateQueued = true;
    QMetaObject::invokeMethod(this, &VemoSubPanes::updateSubPanes, Qt::QueuedConnection);
}

void VemoSubPanes::restoreAll()
{
    updateSubPanes();
    for (VemoSubPane *subPane : subPanes())
        restore(subPane);
}

void VemoSubPanes::restore(VemoSubPane *subPane)
{
    if (!mPreferences || subPane->objectName().isEmpty())
        return;
    bool expanded = subPane->isPaneExpanded();
    if (!mPreferences->paneExpanded(preferencePaneName(), subPane->objectName(), expanded))
        return;
    mRestoring = true;
    subPane->setPaneExpanded(expanded);
    mRestoring = false;
}

void VemoSubPanes::onSubPaneExpanded(bool expanded)
{
    auto *subPane = qobject_cast<VemoSubPane *>(sender());
    if (!subPane)
        return;
    if (!mRestoring && mPreferences && !subPane->objectName().isEmpty())
        mPreferences->setPaneExpanded(preferencePaneName(), subPane->objectName(), expanded);
    emit subPaneExpandedChanged(subPane, expanded);
}
