#include "edit/panes/ZNCoreStackPaneCtrlr.h"

#include "edit/controller/PCController.h"
#include "edit/panes/ZNCoreStackPane.h"
#include "platform/core/IZNPreferences.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/qtcore/ZNQtStringUtils.h"
#include "platform/qtcore/services/ZNCoreStackCmd.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPanes.h"

#include <QtCore/QSignalBlocker>

#include <algorithm>

namespace {

constexpr int kErrNoObjectMade = 1002;
constexpr int kErrMissing = 1005;
constexpr int kErrNotFound = 1016;
constexpr int kErrNoController = 1026;

// Logs a failure under the controller's source name (a cancel is passed
// on silently) and returns it.
int fail(int code, int line)
{
    return ZNLogFailure(code, ZNCoreStackPaneCtrlr::kLogSource, line);
}

QString classIDOrNone(const ZNCoreStackNode *node)
{
    return node ? node->classID() : QStringLiteral("None");
}

QString flag(bool value)
{
    return QString::number(value ? 1 : 0);
}

// Selections made on behalf of the model must not look like the user's:
// the container's signals stay blocked while they run, and come back as
// they were.
void selectAndExpand(VemoPanes *container, VemoPane *containerPane)
{
    if (!container || !containerPane)
        return;
    const QSignalBlocker blocked(container);
    container->setSelectedPane(containerPane);
    containerPane->setExpanded(true);
}

} // namespace

ZNCoreStackPaneCtrlr::ZNCoreStackPaneCtrlr() = default;

ZNCoreStackPaneCtrlr::~ZNCoreStackPaneCtrlr()
{
    // Each listed pane leaves the list here, so its reference goes here,
    // once; the last reference deletes the pane, in a container or not.
    const std::vector<Listed> panes = std::move(mPanes);
    mPanes.clear();
    for (const Listed &listed : panes) {
        disconnectMoves(listed.alive);
        releasePane(listed);
    }
}

// ---------------------------------------------------------------------------
// Registry

ZNCoreStackPaneInfo *ZNCoreStackPaneCtrlr::registerPaneInfo(const QString &classID,
                                                            ZNCoreStackPaneInfo::Factory paneFactory, bool moveable,
                                                            bool selectable)
{
    if (ZNCoreStackPaneInfo *filed = paneInfoWithClassID(classID))
        return filed;
    const ZNCoreStackBundleInfo *info = bundleInfoFor(classID);
    if (!info || !paneFactory)
        return nullptr;
    auto entry = std::make_unique<ZNCoreStackPaneInfo>();
    entry->name = info->bundleName();
    entry->description = info->bundleDescription();
    entry->keywords = info->bundleKeywords();
    entry->thumbnailCopyright = info->thumbnailCopyright();
    entry->pickerGroup = info->pickerGroup;
    entry->singleInstance = info->singleInstance;
    entry->hiddenFromPicker = info->hiddenFromPicker;
    entry->classID = classID;
    entry->moveable = moveable;
    entry->selectable = selectable;
    entry->paneFactory = std::move(paneFactory);
    ZNCoreStackPaneInfo *filed = entry.get();
    mPaneInfos.emplace(classID, std::move(entry));
    return filed;
}

ZNCoreStackPaneInfo *ZNCoreStackPaneCtrlr::paneInfoWithClassID(const QString &classID) const
{
    const auto it = mPaneInfos.find(classID);
    return it == mPaneInfos.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------
// Creating and showing panes

ZNCoreStackBundleInfo *ZNCoreStackPaneCtrlr::bundleInfoFor(const QString &classID) const
{
    return mStackCtrlr ? mStackCtrlr->bundleInfoWithClassID(mGroupClassID, classID) : nullptr;
}

ZNCoreStackPaneSetup ZNCoreStackPaneCtrlr::setupFor(ZNCoreStackBundle *node, const ZNCoreStackBundleInfo *info,
                                                    const ZNCoreStackPaneInfo *entry) const
{
    ZNCoreStackPaneSetup setup;
    setup.node = node;
    setup.stackCtrlr = mStackCtrlr;
    setup.undoStack = mUndoStack;
    setup.moduleCtrlr = mModuleCtrlr;
    if (info) {
        setup.weight = info->weight;
        setup.categoryType = info->categoryType();
        setup.categoryName = info->categoryName();
    }
    setup.personalityID = mPersonalityID;
    setup.moveable = entry && entry->moveable;
    return setup;
}

int ZNCoreStackPaneCtrlr::insertPane(ZNCoreStackBundle *bundle, int index, bool wrapInContainer)
{
    if (!bundle)
        return fail(kErrMissing, __LINE__);
    const ZNCoreStackBundleInfo *info = bundleInfoFor(bundle->classID());
    if (!info) {
        ZNLogWithParams(1, "ZNCoreStackPaneCtrlr", kErrNotFound, "bundleInfo is NULL for group '%s' and bundle '%s'",
                        mGroupClassID.toLocal8Bit().constData(), bundle->classID().toLocal8Bit().constData());
        return fail(kErrNotFound, __LINE__);
    }
    if (info->weight == -1)
        return 0;
    ZNCoreStackPaneInfo *entry = paneInfoWithClassID(bundle->classID());
    if (!entry) {
        ZNLogWithParams(1, "ZNCoreStackPaneCtrlr", kErrNotFound, "paneInfo is NULL for group '%s' and bundle '%s'",
                        mGroupClassID.toLocal8Bit().constData(), bundle->classID().toLocal8Bit().constData());
        return fail(kErrNotFound, __LINE__);
    }
    ZNCoreStackPane *pane = entry->createPane();
    if (!pane)
        return fail(kErrNoObjectMade, __LINE__);
    if (bundle->bundleName().isEmpty())
        bundle->setBundleName(info->bundleName());
    if (const int result = pane->bindBundle(setupFor(bundle, info, entry))) {
        // A pane that could not be bound is never listed, so its reference
        // is dropped here or nobody would drop it.
        pane->Release();
        return fail(result, __LINE__);
    }
    const int position = insertPosition(pane, bundle, index);
    mPanes.insert(mPanes.begin() + position, Listed{pane, pane});
    ++entry->paneCount;
    if (wrapInContainer)
        wrapPane(pane, info, entry, position, false);
    return 0;
}

int ZNCoreStackPaneCtrlr::insertPosition(const ZNCoreStackPane *pane, ZNCoreStackBundle *bundle, int index) const
{
    if (mSortByWeight) {
        // Before every pane of the same weight; the list stays sorted.
        const auto lighter = [](const Listed &listed, int weight) { return listed.pane->weight() < weight; };
        const auto it = std::lower_bound(mPanes.begin(), mPanes.end(), pane->weight(), lighter);
        return int(it - mPanes.begin());
    }
    if (index == -1) {
        const ZNCoreStackNode *group = bundle->parent();
        index = group ? group->indexOfNode(bundle) : -1;
    }
    return std::clamp(index, 0, paneCount());
}

void ZNCoreStackPaneCtrlr::wrapPane(ZNCoreStackPane *pane, const ZNCoreStackBundleInfo *info,
                                    const ZNCoreStackPaneInfo *entry, int position, bool append)
{
    if (!mPaneContainer)
        return;
    auto *containerPane = new VemoPane;
    containerPane->setBody(pane);
    if (QWidget *left = pane->createLeftHeaderWidget())
        containerPane->setLeftHeaderWidget(left);
    if (QWidget *right = pane->createRightHeaderWidget())
        containerPane->setRightHeaderWidget(right);
    containerPane->setSelectable(entry->selectable);
    containerPane->setMoveable(entry->moveable);
    if (append)
        mPaneContainer->addPane(containerPane);
    else
        mPaneContainer->insertPane(containerPane, position, true);
    QString name = info->bundleName();
    if (info->headerNameEditable) {
        pane->setHeaderNameEditable(true);
        if (ZNCoreStackBundle *bundle = pane->bundle(); bundle && !bundle->optionalBundleName().isEmpty())
            name = bundle->optionalBundleName();
    }
    pane->setHeaderName(name);
    if (containerPane->isMoveable())
        connect(containerPane, &VemoPane::paneMoved, this, &ZNCoreStackPaneCtrlr::moveBundle, Qt::UniqueConnection);
    if (!append)
        mPaneContainer->ensurePaneVisible(containerPane);
}

bool ZNCoreStackPaneCtrlr::developPanesFirstShow() const
{
    // The settings store's value; without a host to ask, its default.
    bool first = true;
    TYLHost *host = mModuleCtrlr ? mModuleCtrlr->host() : nullptr;
    IZNPreferences *preferences = host ? host->preferences() : nullptr;
    if (preferences) {
        bool stored = true;
        if (preferences->boolValue(QString::fromLatin1(ZNPreferenceKeys::kDevelopPanesFirstShow), stored) == 0)
            first = stored;
    }
    return first;
}

void ZNCoreStackPaneCtrlr::showPanes()
{
    if (!mPaneContainer)
        return;
    const bool collapse = developPanesFirstShow();
    VemoPane *candidate = nullptr;
    for (const Listed &listed : std::vector<Listed>(mPanes)) {
        ZNCoreStackPane *pane = listed.alive;
        if (!pane)
            continue;
        if (VemoPane *shown = mPaneContainer->paneWithID(pane->paneID())) {
            if (!candidate)
                candidate = shown;
            continue;
        }
        ZNCoreStackBundle *bundle = pane->bundle();
        if (!bundle)
            continue;
        const ZNCoreStackBundleInfo *info = bundleInfoFor(bundle->classID());
        const ZNCoreStackPaneInfo *entry = paneInfoWithClassID(bundle->classID());
        if (!info || !entry)
            continue;
        wrapPane(pane, info, entry, -1, true);
        VemoPane *containerPane = pane->pane();
        if (containerPane && collapse)
            containerPane->setExpanded(false);
        if (!candidate)
            candidate = containerPane;
    }
    if (!mPreferredPaneClassID.isEmpty()) {
        if (ZNCoreStackPane *preferred = paneWithClassID(mPreferredPaneClassID); preferred && preferred->pane())
            candidate = preferred->pane();
    }
    if (!candidate)
        return;
    if (mAutoSelectPane)
        mPaneContainer->setSelectedPane(candidate);
    candidate->setExpanded(true);
}

// ---------------------------------------------------------------------------
// Removing and moving panes

void ZNCoreStackPaneCtrlr::disconnectMoves(ZNCoreStackPane *pane)
{
    VemoPane *containerPane = pane ? pane->pane() : nullptr;
    if (containerPane && containerPane->isMoveable())
        disconnect(containerPane, &VemoPane::paneMoved, this, &ZNCoreStackPaneCtrlr::moveBundle);
}

void ZNCoreStackPaneCtrlr::releasePane(const Listed &listed) const
{
    if (listed.alive)
        listed.pane->Release();
}

int ZNCoreStackPaneCtrlr::indexOfNode(const ZNCoreStackNode *node) const
{
    if (!node)
        return -1;
    for (int i = 0; i < paneCount(); ++i)
        if (mPanes[size_t(i)].alive && mPanes[size_t(i)].pane->bundle() == node)
            return i;
    return -1;
}

int ZNCoreStackPaneCtrlr::removePaneForNode(ZNCoreStackNode *node)
{
    if (!node)
        return fail(kErrMissing, __LINE__);
    const int index = indexOfNode(node);
    if (index < 0)
        return 0;
    const Listed listed = mPanes[size_t(index)];
    disconnectMoves(listed.pane);
    ZNCoreStackNode *neighbour = nullptr;
    if (mPaneContainer && mPaneContainer->isVisible()) {
        ZNCoreStackPane *next = nullptr;
        if (index + 1 < paneCount())
            next = mPanes[size_t(index + 1)].alive;
        else if (paneCount() >= 2)
            next = mPanes[size_t(index - 1)].alive;
        neighbour = next ? next->bundle() : nullptr;
    }
    if (mPaneContainer)
        mPaneContainer->removeControlsWidget(listed.pane);
    mPanes.erase(mPanes.begin() + index);
    if (ZNCoreStackPaneInfo *entry = paneInfoWithClassID(node->classID()))
        --entry->paneCount;
    releasePane(listed);
    if (neighbour) {
        const int at = indexOfNode(neighbour);
        if (at >= 0)
            selectAndExpand(mPaneContainer, mPanes[size_t(at)].pane->pane());
    }
    return 0;
}

int ZNCoreStackPaneCtrlr::movePane(ZNCoreStackNode *node, int index)
{
    if (!node)
        return fail(kErrMissing, __LINE__);
    const int from = indexOfNode(node);
    if (from < 0)
        return fail(kErrNotFound, __LINE__);
    // index is a gap counted before the move, as the container counts it.
    int to;
    if (index < 0 || index >= paneCount())
        to = paneCount() - 1;
    else
        to = from < index ? index - 1 : index;
    const Listed listed = mPanes[size_t(from)];
    mPanes.erase(mPanes.begin() + from);
    mPanes.insert(mPanes.begin() + to, listed);
    if (mPaneContainer) {
        if (VemoPane *containerPane = listed.pane->pane())
            mPaneContainer->movePane(containerPane, index, true);
    }
    return 0;
}

void ZNCoreStackPaneCtrlr::moveBundle(int32_t inSrcIndex, int32_t inDstIndex)
{
    if (!mModuleCtrlr || !mStackCtrlr || !mUndoStack)
        return;
    ZNCoreStackGroup *group = mStackCtrlr->groupWithClassID(mGroupClassID);
    if (!group || !group->bundleAtIndex(inSrcIndex))
        return;
    // The container reports the gap the pane was dropped in, counted before
    // the move; the model takes the index the bundle ends at.
    int to = inDstIndex < 0 || inDstIndex >= group->numBundles() ? group->numBundles() - 1 : inDstIndex;
    if (inSrcIndex < inDstIndex && inDstIndex < group->numBundles())
        to = inDstIndex - 1;
    if (to == inSrcIndex)
        return;
    mUndoStack->push(new ZNCoreStackCmdBundleMove(mStackCtrlr, group, inSrcIndex, to));
}

// ---------------------------------------------------------------------------
// Rebinding, purging

int ZNCoreStackPaneCtrlr::rebindPane(ZNCoreStackPane *pane, ZNCoreStackBundle *node)
{
    if (!pane || !node)
        return fail(kErrNoController, __LINE__);
    const ZNCoreStackBundleInfo *info = bundleInfoFor(node->classID());
    if (!info)
        return fail(kErrNotFound, __LINE__);
    const ZNCoreStackPaneInfo *entry = paneInfoWithClassID(node->classID());
    if (!entry)
        return fail(kErrNotFound, __LINE__);
    if (const int result = pane->rebindBundle(setupFor(node, info, entry)))
        return fail(result, __LINE__);
    return fail(pane->updateControlsFromBundle(), __LINE__);
}

int ZNCoreStackPaneCtrlr::rebindPaneAt(int index, ZNCoreStackBundle *node)
{
    Q_ASSERT(index >= 0 && index < paneCount());
    return rebindPane(paneAt(index), node);
}

int ZNCoreStackPaneCtrlr::rebindPanes()
{
    for (const Listed &listed : std::vector<Listed>(mPanes)) {
        ZNCoreStackPane *pane = listed.alive;
        if (const int result = rebindPane(pane, pane ? pane->bundle() : nullptr))
            return fail(result, __LINE__);
    }
    return 0;
}

void ZNCoreStackPaneCtrlr::rebindAllPanes(PCController *moduleCtrlr)
{
    ZNCoreStackPaneSetup setup;
    setup.stackCtrlr = mStackCtrlr;
    setup.moduleCtrlr = moduleCtrlr;
    if (mPaneContainer) {
        for (int i = 0; i < paneCount(); ++i) {
            if (auto *pane = qobject_cast<ZNCoreStackPane *>(mPaneContainer->controlsWidgetAtIndex(i)))
                pane->rebindBundle(setup);
        }
    }
    mModuleCtrlr = moduleCtrlr;
}

void ZNCoreStackPaneCtrlr::purgePanes()
{
    std::vector<Listed> kept;
    for (const Listed &listed : std::vector<Listed>(mPanes)) {
        ZNCoreStackPane *pane = listed.alive;
        ZNCoreStackBundle *bundle = pane ? pane->bundle() : nullptr;
        if (bundle && bundle->permanent()) {
            pane->unbindBundle();
            kept.push_back(listed);
        } else {
            releasePane(listed);
        }
    }
    mPanes = std::move(kept);
    mPaneInfos.clear();
}

void ZNCoreStackPaneCtrlr::removeAllPanes()
{
    if (!mPaneContainer)
        return;
    for (const Listed &listed : mPanes) {
        ZNCoreStackPane *pane = listed.alive;
        if (!pane || pane->bundlePermanent())
            continue;
        disconnectMoves(pane);
        mPaneContainer->removeControlsWidget(pane);
    }
}

// ---------------------------------------------------------------------------
// Requests of the user interface

int ZNCoreStackPaneCtrlr::insertBundleWithClassID(const QString &classID, ZNCoreStackGroup *, ZNCoreStackBundle *bundle)
{
    ZNCoreStackBundleInfo *info = classID.isEmpty() ? nullptr : bundleInfoFor(classID);
    const ZNCoreStackPaneInfo *entry = paneInfoWithClassID(classID);
    ZNCoreStackBundle *previousTarget = mStackCtrlr ? mStackCtrlr->targetBundle() : nullptr;
    ZNCoreStackGroup *previousTargetGroup =
        previousTarget && previousTarget->parent() && previousTarget->parent()->kind() == ZNCoreStackNode::kKindGroup
            ? static_cast<ZNCoreStackGroup *>(previousTarget->parent())
            : nullptr;
    ZNCoreStackGroup *insertGroup = mStackCtrlr ? mStackCtrlr->groupWithClassID(mGroupClassID) : nullptr;
    const bool targetIsInInsertGroup = previousTargetGroup && previousTargetGroup == insertGroup;
    if (classID.isEmpty() || !info || !entry)
        return kErrMissing;
    if (!mUndoStack)
        return fail(kErrNoController, __LINE__);

    int insertIndex = 0;
    bool create = true;
    bool targetOnInsert = false;
    if (!mSortByWeight) {
        if (targetIsInInsertGroup)
            insertIndex = insertGroup->indexOfNode(previousTarget);
        if (info->placeholderClass) {
            create = !(previousTarget && previousTarget->placeholder());
        } else {
            // The new filter takes the placeholder's place.
            if (targetIsInInsertGroup && previousTarget->placeholder())
                mUndoStack->push(new ZNCoreStackCmdBundleDelete(mStackCtrlr, previousTargetGroup, previousTarget));
            create = true;
        }
        targetOnInsert = true;
        if (!create)
            return 0;
    }
    if (!entry->canCreatePane())
        return 0;
    auto *command = new ZNCoreStackCmdBundleInsert(mStackCtrlr, mStackCtrlr->groupWithClassID(mGroupClassID), bundle);
    if (ZNCoreStackCtrlr::logUITargeting()) {
        ZNQtStringUtils::ZNLogQString(
            QStringLiteral("Filter targeting: insert request bundle=%1 group=%2 previousTarget=%3 "
                           "previousTargetGroup=%4 targetIsInInsertGroup=%5 sortByWeight=%6 create=%7 "
                           "targetOnInsert=%8")
                .arg(classID, mGroupClassID, classIDOrNone(previousTarget), classIDOrNone(previousTargetGroup),
                     flag(targetIsInInsertGroup), flag(mSortByWeight), flag(create), flag(targetOnInsert)));
    }
    command->setClassID(classID);
    command->setInsertIndex(insertIndex);
    command->setBundleInfo(info);
    command->setTargetOnInsert(targetOnInsert);
    mUndoStack->push(command);
    return 0;
}

int ZNCoreStackPaneCtrlr::deleteBundle(ZNCoreStackBundle *bundle)
{
    if (!bundle)
        return fail(kErrMissing, __LINE__);
    if (!mUndoStack)
        return fail(kErrNoController, __LINE__);
    mUndoStack->push(new ZNCoreStackCmdBundleDelete(mStackCtrlr, ZNCoreStackGroupFromBundle(bundle), bundle));
    return 0;
}

// ---------------------------------------------------------------------------
// Selection and presentation

bool ZNCoreStackPaneCtrlr::selectPaneForNode(ZNCoreStackNode *node)
{
    const int index = indexOfNode(node);
    VemoPane *containerPane = index >= 0 ? mPanes[size_t(index)].pane->pane() : nullptr;
    if (!containerPane || !mPaneContainer)
        return false;
    selectAndExpand(mPaneContainer, containerPane);
    return true;
}

void ZNCoreStackPaneCtrlr::setSelectedPaneForNode(ZNCoreStackNode *node, bool select)
{
    const int index = indexOfNode(node);
    if (index < 0 || !mPaneContainer)
        return;
    VemoPane *containerPane = mPanes[size_t(index)].pane->pane();
    const QSignalBlocker blocked(mPaneContainer.data());
    if (select)
        mPaneContainer->setSelectedPane(containerPane);
    else
        mPaneContainer->clearSelection();
    if (mForceNewlyCreatedPanelOpen) {
        if (VemoPane *selected = mPaneContainer->selectedPane())
            selected->setExpanded(true);
    }
}

void ZNCoreStackPaneCtrlr::selectFirstPaneIfNone()
{
    if (!mAutoSelectPane || mPanes.empty() || !mPaneContainer || mPaneContainer->selectedPane())
        return;
    if (ZNCoreStackPane *first = mPanes.front().alive)
        mPaneContainer->setSelectedPane(first->pane());
}

void ZNCoreStackPaneCtrlr::setSelectionVisible(bool visible)
{
    if (VemoPane *selected = mPaneContainer ? mPaneContainer->selectedPane() : nullptr)
        selected->setPaneSelectionVisible(visible);
}

void ZNCoreStackPaneCtrlr::ensurePaneVisible(VemoPane *containerPane)
{
    if (mPaneContainer)
        mPaneContainer->ensurePaneVisible(containerPane);
}

ZNCoreStackPane *ZNCoreStackPaneCtrlr::selectedPane() const
{
    VemoPane *selected = mPaneContainer ? mPaneContainer->selectedPane() : nullptr;
    return selected ? paneWithID(selected->paneID()) : nullptr;
}

void ZNCoreStackPaneCtrlr::updateTargetPresentation(ZNCoreStackBundle *target)
{
    for (const Listed &listed : std::vector<Listed>(mPanes)) {
        if (ZNCoreStackPane *pane = listed.alive)
            pane->setTargetPresentation(target && pane->bundle() == target ? 1 : 0);
    }
}

void ZNCoreStackPaneCtrlr::updatePanesFor(ZNCoreStackNode *item)
{
    for (const Listed &listed : std::vector<Listed>(mPanes)) {
        ZNCoreStackPane *pane = listed.alive;
        if (pane && pane->isAffectedBy(item))
            pane->updateControlsFromBundle();
    }
}

void ZNCoreStackPaneCtrlr::updateMaskThumbnails()
{
    for (const Listed &listed : std::vector<Listed>(mPanes)) {
        if (ZNCoreStackPane *pane = listed.alive)
            pane->updateMaskThumbnail();
    }
}

// ---------------------------------------------------------------------------
// Queries

ZNCoreStackPane *ZNCoreStackPaneCtrlr::paneAt(int index) const
{
    return index >= 0 && index < paneCount() ? mPanes[size_t(index)].alive.data() : nullptr;
}

bool ZNCoreStackPaneCtrlr::findPaneForBundle(ZNCoreStackNode *node, int &position) const
{
    position = indexOfNode(node);
    if (position >= 0)
        return true;
    position = paneCount();
    return false;
}

ZNCoreStackPane *ZNCoreStackPaneCtrlr::paneWithID(int paneID) const
{
    for (const Listed &listed : mPanes)
        if (listed.alive && listed.pane->paneID() == paneID)
            return listed.pane;
    return nullptr;
}

ZNCoreStackPane *ZNCoreStackPaneCtrlr::filterPaneWithID(int paneID) const
{
    VemoPane *containerPane = mPaneContainer ? mPaneContainer->paneWithID(paneID) : nullptr;
    return containerPane ? qobject_cast<ZNCoreStackPane *>(containerPane->controlsWidget()) : nullptr;
}

ZNCoreStackPane *ZNCoreStackPaneCtrlr::paneWithClassID(const QString &classID) const
{
    for (const Listed &listed : mPanes)
        if (listed.alive && listed.pane->classID() == classID)
            return listed.pane;
    return nullptr;
}

bool ZNCoreStackPaneCtrlr::panesMoveable() const
{
    return mPaneContainer && mPaneContainer->panesMoveable();
}
