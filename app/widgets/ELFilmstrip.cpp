#include "app/widgets/ELFilmstrip.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreResultView.h"
#include "platform/widgets/VemoBrowserItemEditHandler.h"
#include "platform/widgets/VemoBrowserTheme.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoFilmstripController.h"
#include "platform/widgets/VemoFilmstripModel.h"
#include "platform/widgets/VemoFilmstripTheme.h"

#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtWidgets/QWidget>

namespace {

constexpr int kCancelled = 1007;

// Each refused edit is logged the first time only: modules call some of
// them on every activation.
void logNotAvailable(const char *operation)
{
    static QMutex mutex;
    static QSet<QByteArray> logged;
    {
        QMutexLocker lock(&mutex);
        if (logged.contains(operation))
            return;
        logged.insert(operation);
    }
    ZNLogUTF8("ELFilmstrip::%s: not available in this edition\n", operation);
}

} // namespace

ELFilmstrip::ELFilmstrip(VemoFilmstrip *strip)
    : mStrip(strip)
{
    if (VemoFilmstripController *ctrl = controller()) {
        connect(ctrl, &VemoFilmstripController::rightClickSignal, this, &ELFilmstrip::onRightClickSlot);
        connect(ctrl, &VemoFilmstripController::itemPicked, this, &ELFilmstrip::onItemPicked);
        connect(ctrl, &VemoFilmstripController::itemDoubleClicked, this, &ELFilmstrip::onItemDoubleClicked);
    }
    if (VemoFilmstripModel *items = model())
        connect(items, &VemoFilmstripModel::thumbnailRequested, this, &ELFilmstrip::askLeaderForThumbnail);
}

ELFilmstrip::~ELFilmstrip()
{
    if (mLeader) {
        detachLeader();
        // What the strip shows belonged to the leader.
        if (VemoFilmstripModel *items = model()) {
            items->clear();
            items->setExternalThumbnails(false);
        }
    }
    if (mTheme)
        mTheme->Release();
}

VemoFilmstrip *ELFilmstrip::strip() const
{
    return mStrip;
}

VemoFilmstripController *ELFilmstrip::controller() const
{
    return mStrip ? mStrip->controller() : nullptr;
}

VemoFilmstripModel *ELFilmstrip::model() const
{
    return mStrip ? mStrip->model() : nullptr;
}

// ---------------------------------------------------------------------------
// The leader

ZNExploreKey ELFilmstrip::containerKey()
{
    return mLeader ? mLeader->containerKey() : ZNExploreKey();
}

void ELFilmstrip::detachLeader()
{
    if (!mLeader)
        return;
    IFilmstripLeader *old = mLeader;
    mLeader = nullptr;
    old->setListener(nullptr);
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setLeader(nullptr);
    old->Release();
}

void ELFilmstrip::setLeader(IFilmstripLeader *leader)
{
    if (leader == mLeader) {
        reloadFromLeader();
        return;
    }
    if (leader)
        leader->AddRef();
    detachLeader();
    mLeader = leader;
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setLeader(leader);
    VemoFilmstripModel *items = model();
    if (items && leader)
        items->setExternalThumbnails(true);
    if (leader)
        leader->setListener(this);
    reloadFromLeader();
    // Without a leader the strip takes files again, thumbnails read from
    // them.
    if (items && !leader)
        items->setExternalThumbnails(false);
}

void ELFilmstrip::reloadFromLeader()
{
    VemoFilmstripModel *items = model();
    if (!items)
        return;
    std::vector<VemoFilmstripModel::Entry> entries;
    if (IFilmstripLeader *leader = mLeader) {
        if (ZNExploreResultView *view = leader->resultView()) {
            view->AddRef();
            const std::vector<ZNExploreKey> keys = view->sortedResultList();
            view->Release();
            entries.reserve(keys.size());
            // The model leaves out keys without a path and repeats.
            for (const ZNExploreKey &key : keys)
                if (key.isValid())
                    entries.push_back({leader->getObjectPathByID(key).path(), key});
        }
    }
    items->replacePhotos(entries);
}

void ELFilmstrip::askLeaderForThumbnail(int row)
{
    VemoFilmstripModel *items = model();
    IFilmstripLeader *leader = mLeader;
    if (!items || !leader)
        return;
    const ZNExploreKey key = items->key(row);
    if (!key.isValid())
        return;
    bool valid = true;
    int serial = 0;
    int extra = 0;
    const int side = items->thumbnailSize();
    leader->AddRef();
    const QImage image = leader->imageForItem(key, QSize(side, side), nullptr, false, &valid, &serial, &extra);
    leader->Release();
    // The leader may have changed the strip while it answered.
    const int now = items->indexOfKey(key);
    if (now < 0 || leader != mLeader)
        return;
    if (!image.isNull())
        items->setThumbnail(now, image, VemoFilmstripModel::kThumbnailReady);
    else if (!valid)
        items->setThumbnail(now, QImage(), VemoFilmstripModel::kThumbnailFailed);
    else
        items->setThumbnail(now, QImage(), VemoFilmstripModel::kThumbnailLoading);
}

void ELFilmstrip::refreshThumbnail(const ZNExploreKey &key)
{
    VemoFilmstripModel *items = model();
    const int row = items ? items->indexOfKey(key) : -1;
    if (row >= 0)
        askLeaderForThumbnail(row);
}

void ELFilmstrip::itemsChanged()
{
    if (QThread::currentThread() == thread())
        reloadFromLeader();
    else
        QMetaObject::invokeMethod(this, [this] { reloadFromLeader(); }, Qt::QueuedConnection);
}

void ELFilmstrip::itemChanged(const ZNExploreKey &key)
{
    QMetaObject::invokeMethod(this, [this, key] { refreshThumbnail(key); }, Qt::QueuedConnection);
}

void ELFilmstrip::onItemPicked(const QString &path)
{
    tellLeader(path, &IFilmstripLeader::itemClicked);
}

void ELFilmstrip::onItemDoubleClicked(const QString &path)
{
    tellLeader(path, &IFilmstripLeader::itemDoubleClicked);
}

void ELFilmstrip::tellLeader(const QString &path, void (IFilmstripLeader::*operation)(const ZNExploreKey &))
{
    VemoFilmstripModel *items = model();
    const ZNExploreKey key = items ? items->key(items->indexOf(path)) : ZNExploreKey();
    if (!mLeader || !key.isValid())
        return;
    // The leader may open a photo that replaces it: it stays alive for the
    // call.
    IFilmstripLeader *leader = mLeader;
    leader->AddRef();
    (leader->*operation)(key);
    leader->Release();
}

// ---------------------------------------------------------------------------
// Look and visibility

void ELFilmstrip::setCellStyle(VemoBrowserTheme *theme)
{
    ZNReplaceReference(mTheme, theme);
    if (VemoFilmstripController *ctrl = controller(); ctrl && theme)
        ctrl->setCellStyle(theme->filmstripTheme());
}

VemoBrowserTheme *ELFilmstrip::cellStyle()
{
    if (!mTheme) {
        const VemoFilmstripTheme look = browserTheme();
        mTheme = VemoBrowserTheme::createDefaultTheme();
        mTheme->setBaseTheme(look);
        mTheme->setCellStyle(look.showCaption ? VemoBrowserTheme::kCellStyleCaptioned
                                              : VemoBrowserTheme::kCellStyleCompact);
    }
    return mTheme;
}

void ELFilmstrip::setBrowserTheme(const VemoFilmstripTheme &theme)
{
    // A theme object set earlier no longer describes the look.
    if (mTheme) {
        mTheme->Release();
        mTheme = nullptr;
    }
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setCellStyle(theme);
}

VemoFilmstripTheme ELFilmstrip::browserTheme() const
{
    VemoFilmstripController *ctrl = controller();
    return ctrl ? ctrl->getCellStyle() : VemoFilmstripTheme::createDefaultTheme();
}

void ELFilmstrip::setDisplayProfile(const QString &profileName)
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setDisplayProfile(profileName);
}

void ELFilmstrip::setExpandHandlers(std::function<void(bool)> setExpanded, std::function<bool()> isExpanded)
{
    mSetExpanded = std::move(setExpanded);
    mIsExpanded = std::move(isExpanded);
}

void ELFilmstrip::setExpanded(bool expanded)
{
    if (mSetExpanded) {
        mSetExpanded(expanded);
        return;
    }
    mExpanded = expanded;
    notifyVisibilityChanged(expanded);
}

bool ELFilmstrip::isExpanded()
{
    return mIsExpanded ? mIsExpanded() : mExpanded;
}

void ELFilmstrip::setVisibilityCallback(std::function<void(bool)> callback)
{
    mVisibilityCallback = std::move(callback);
}

void ELFilmstrip::notifyVisibilityChanged(bool visible)
{
    if (mVisibilityCallback)
        mVisibilityCallback(visible);
}

// ---------------------------------------------------------------------------
// Selection

void ELFilmstrip::setSelection(const ZNExploreKey &primary, const std::vector<ZNExploreKey> &others)
{
    VemoFilmstripController *ctrl = controller();
    if (!ctrl)
        return;
    std::vector<VemoFilmstripController::KeyStatePair> keys;
    keys.reserve(others.size() + 1);
    keys.emplace_back(primary, kZNSelectionStatePrimary);
    for (const ZNExploreKey &key : others)
        keys.emplace_back(key, kZNSelectionStateSelected);
    ctrl->clearAndSetBrowserSelection(keys);
}

void ELFilmstrip::selectionKeys(ZNExploreKey &primary, std::vector<ZNExploreKey> &keys)
{
    primary = ZNExploreKey();
    keys.clear();
    if (VemoFilmstripController *ctrl = controller())
        ctrl->selectionKeys(primary, keys);
}

ZNExploreKey ELFilmstrip::mostSelectedKey()
{
    VemoFilmstripController *ctrl = controller();
    return ctrl ? ctrl->mostSelectedKey() : ZNExploreKey();
}

std::vector<ZNExploreKey> ELFilmstrip::sortedSelectionKeys()
{
    VemoFilmstripController *ctrl = controller();
    return ctrl ? ctrl->sortedSelectionKeys() : std::vector<ZNExploreKey>();
}

void ELFilmstrip::ensureItemsVisible(const std::vector<ZNExploreKey> &keys, const ZNExploreKey &focus)
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->ensureItemsVisible(keys, focus);
}

bool ELFilmstrip::hasItems()
{
    VemoFilmstripController *ctrl = controller();
    return !ctrl || !ctrl->sceneEmpty();
}

bool ELFilmstrip::selectAll()
{
    VemoFilmstripController *ctrl = controller();
    return ctrl && ctrl->selectAllBrowseItems();
}

bool ELFilmstrip::clearSelection()
{
    VemoFilmstripController *ctrl = controller();
    return ctrl && ctrl->clearSelectedBrowseItems();
}

void ELFilmstrip::deselectMostSelected()
{
    VemoFilmstripController *ctrl = controller();
    if (ctrl && ctrl->selectedCount() > 1)
        ctrl->deselectMostSelected();
}

void ELFilmstrip::selectItem(const ZNExploreKey &key)
{
    VemoFilmstripController *ctrl = controller();
    if (!ctrl)
        return;
    if (key.isValid())
        ctrl->selectBrowseItem(key);
    else
        ctrl->clearSelectedBrowseItems();
}

void ELFilmstrip::selectPreviousItem()
{
    VemoFilmstripController *ctrl = controller();
    if (ctrl && mStrip->viewWidget() && mStrip->viewWidget()->isEnabled())
        ctrl->handleLeftArrowKeyDown();
}

void ELFilmstrip::selectNextItem()
{
    VemoFilmstripController *ctrl = controller();
    if (ctrl && mStrip->viewWidget() && mStrip->viewWidget()->isEnabled())
        ctrl->handleRightArrowKeyDown();
}

void ELFilmstrip::horizontallyCenterSelection()
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->horizontallyCenterSelection();
}

void ELFilmstrip::setSelectionChangePolicy(std::function<bool(int)> policy)
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setSelectionChangePolicy(std::move(policy));
}

void ELFilmstrip::setKeyOverride(std::function<bool(QKeyEvent *)> keyOverride)
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setKeyOverride(std::move(keyOverride));
}

void ELFilmstrip::setContext(const QString &context)
{
    VemoFilmstripController *ctrl = controller();
    if (!ctrl)
        return;
    ctrl->setContext(context);
    if (context.isEmpty()) {
        setSelectionChangePolicy({});
        return;
    }
    QPointer<VemoFilmstripController> guarded(ctrl);
    setSelectionChangePolicy([guarded](int change) {
        return !guarded || guarded->selectedCount() + change != 0;
    });
}

bool ELFilmstrip::connectItemsInitialized(QObject *receiver, const char *method)
{
    VemoFilmstripController *ctrl = controller();
    if (!ctrl || !receiver || !method)
        return false;
    return bool(QObject::connect(ctrl, SIGNAL(itemsInitialized(int)), receiver, method));
}

bool ELFilmstrip::disconnectItemsInitialized(QObject *receiver, const char *method)
{
    VemoFilmstripController *ctrl = controller();
    if (!ctrl || !receiver || !method)
        return false;
    return QObject::disconnect(ctrl, SIGNAL(itemsInitialized(int)), receiver, method);
}

// ---------------------------------------------------------------------------
// Thumbnails and edits

void ELFilmstrip::reprocessPreview(const ZNExploreKey &key)
{
    VemoFilmstripModel *items = model();
    const int row = items ? items->indexOfKey(key) : -1;
    if (row >= 0)
        items->reloadThumbnail(items->path(row));
}

void ELFilmstrip::updateItemMetaData(const ZNExploreKey &key)
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->updateItemMetaData(key);
}

void ELFilmstrip::rotateSelection(bool clockwise)
{
    VemoFilmstripController *ctrl = controller();
    VemoBrowserItemEditHandler *handler = mLeader ? mLeader->editHandler() : nullptr;
    if (!ctrl || !handler)
        return;
    const std::vector<ZNExploreKey> keys = ctrl->sortedSelectionKeys();
    if (keys.empty())
        return;
    handler->AddRef();
    const int result = handler->rotate(keys, clockwise);
    handler->Release();
    if (result != 0 && result != kCancelled)
        ZNLogEvent(result, __FILE__, __LINE__);
}

void ELFilmstrip::rotate90CW()
{
    rotateSelection(true);
}

void ELFilmstrip::rotate90CCW()
{
    rotateSelection(false);
}

void ELFilmstrip::setSettingsForPhoto(const ZNExploreKey &, ZNNDPresetWrapper *)
{
    logNotAvailable("setSettingsForPhoto");
}

void ELFilmstrip::setPhotoThumbnail(const ZNExploreKey &, ZNNDPresetWrapper *)
{
    logNotAvailable("setPhotoThumbnail(settings)");
}

void ELFilmstrip::setPhotoThumbnail(const ZNExploreKey &, VemoBrowserPreviewParams *)
{
    logNotAvailable("setPhotoThumbnail(preview)");
}

int ELFilmstrip::deleteSelection(TYLUndoStack *, bool)
{
    logNotAvailable("deleteSelection");
    return kNotAvailable;
}

int ELFilmstrip::setSelectionRating(TYLUndoStack *, int)
{
    logNotAvailable("setSelectionRating");
    return kNotAvailable;
}

int ELFilmstrip::setSelectionColor(TYLUndoStack *, int)
{
    logNotAvailable("setSelectionColor");
    return kNotAvailable;
}

void ELFilmstrip::setClient(TYLPluginInterface *, TYLUndoStack *, IZNNDProgressProvider *)
{
    // The strip has no menu of module commands here, so it keeps neither
    // the client nor a reference on the progress display.
    logNotAvailable("setClient");
}

void ELFilmstrip::createPhotoVersion(std::vector<ZNExploreKey> &, const QList<const __CFData *> &)
{
    logNotAvailable("createPhotoVersion");
}

void ELFilmstrip::setUserFlag(TYLUndoStack *, int)
{
    logNotAvailable("setUserFlag");
}

void ELFilmstrip::setMetadata(const ZNExploreKey &, const BItemMetadataParams &)
{
    logNotAvailable("setMetadata");
}

void ELFilmstrip::onRightClickSlot(QPoint posn)
{
    // The menu's entries belong to the active module; whoever builds the
    // menu listens for this.
    emit contextMenuRequested(posn);
}
