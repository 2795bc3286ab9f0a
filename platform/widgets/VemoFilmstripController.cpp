#include "platform/widgets/VemoFilmstripController.h"

#include "platform/widgets/VemoFilmstripItem.h"
#include "platform/widgets/VemoFilmstripModel.h"
#include "platform/widgets/VemoGraphicsView.h"

#include <QtCore/QFile>
#include <QtGui/QColorSpace>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QGraphicsScene>

#include <algorithm>

namespace {

QColorSpace colorSpaceForProfile(const QString &name)
{
    if (name.isEmpty())
        return QColorSpace();
    if (QFile::exists(name)) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            return QColorSpace::fromIccProfile(file.readAll());
        return QColorSpace();
    }
    struct Known {
        const char *text;
        QColorSpace::NamedColorSpace space;
    };
    static const Known known[] = {{"srgb", QColorSpace::SRgb},
                                  {"display p3", QColorSpace::DisplayP3},
                                  {"adobe rgb", QColorSpace::AdobeRgb},
                                  {"prophoto", QColorSpace::ProPhotoRgb}};
    const QString lower = name.toLower();
    for (const Known &entry : known)
        if (lower.contains(QLatin1String(entry.text)))
            return QColorSpace(entry.space);
    return QColorSpace();
}

} // namespace

VemoFilmstripController::VemoFilmstripController(VemoGraphicsView *view, VemoFilmstripModel *model, QObject *parent,
                                                 bool centerOnSelection)
    : QObject(parent)
    , mView(view)
    , mModel(model)
    , mCenterOnSelection(centerOnSelection)
    , mTheme(VemoFilmstripTheme::createDefaultTheme())
{
    if (mModel) {
        connect(mModel, &VemoFilmstripModel::photoInserted, this, &VemoFilmstripController::onPhotoInserted);
        connect(mModel, &VemoFilmstripModel::photoRemoved, this, &VemoFilmstripController::onPhotoRemoved);
        connect(mModel, &VemoFilmstripModel::modelReset, this, &VemoFilmstripController::onModelReset);
        connect(mModel, &VemoFilmstripModel::thumbnailChanged, this, &VemoFilmstripController::onThumbnailChanged);
        mModel->setThumbnailSize(mTheme.thumbnailSize);
    }
    if (mView) {
        mView->applyTheme(mTheme);
        connect(mView, &VemoGraphicsView::itemPressed, this, &VemoFilmstripController::onItemPressed);
        connect(mView, &VemoGraphicsView::itemRightClicked, this, &VemoFilmstripController::onItemRightClicked);
        connect(mView, &VemoGraphicsView::keyPressed, this, &VemoFilmstripController::onKeyPressed);
        connect(mView, &VemoGraphicsView::itemDoubleClicked, this, [this](VemoFilmstripItem *item) {
            emit itemDoubleClicked(item->path());
        });
        mView->viewport()->installEventFilter(this);
        // The scene deletes the cells with the view.
        connect(mView, &QObject::destroyed, this, [this] { mItems.clear(); });
    }
}

VemoFilmstripController::~VemoFilmstripController()
{
    deleteItems();
}

VemoGraphicsView *VemoFilmstripController::view() const
{
    return mView;
}

VemoFilmstripModel *VemoFilmstripController::model() const
{
    return mModel;
}

void VemoFilmstripController::deleteItems()
{
    if (mView)
        qDeleteAll(mItems);
    mItems.clear();
}

void VemoFilmstripController::makeItems()
{
    deleteItems();
    if (mModel && mView) {
        for (int row = 0; row < mModel->count(); ++row)
            mItems.push_back(makeItem(row));
    }
    layoutItems();
}

void VemoFilmstripController::loadItems()
{
    makeItems();
    if (!mModel || !mView)
        return;
    // The selection may name photos the model no longer holds.
    applySelection(mSelected, mCurrent);
    emit itemsInitialized(int(mItems.size()));
}

VemoFilmstripItem *VemoFilmstripController::makeItem(int row)
{
    auto *item = new VemoFilmstripItem(mModel->path(row), [this](const QString &path) { return selectionState(path); });
    mView->scene()->addItem(item);
    finishItemInit(item, row);
    configureBrowserItem(item, row);
    return item;
}

void VemoFilmstripController::finishItemInit(VemoFilmstripItem *item, int)
{
    connect(this, &VemoFilmstripController::browseItemSelectionChanged, item, &VemoFilmstripItem::onSelectionChanged,
            Qt::UniqueConnection);
}

void VemoFilmstripController::configureBrowserItem(VemoFilmstripItem *item, int row)
{
    if (!item || !mModel)
        return;
    item->setTheme(mTheme);
    item->setKey(mModel->key(row));
    item->setName(mModel->name(row));
    item->setThumbnail(displayImage(mModel->thumbnail(row)));
    item->setThumbnailFailed(mModel->thumbnailState(row) == VemoFilmstripModel::kThumbnailFailed);
}

QImage VemoFilmstripController::displayImage(const QImage &image) const
{
    const QColorSpace display = colorSpaceForProfile(mDisplayProfile);
    if (image.isNull() || !display.isValid())
        return image;
    QImage tagged = image;
    // Photos without a profile are taken to be sRGB.
    if (!tagged.colorSpace().isValid())
        tagged.setColorSpace(QColorSpace(QColorSpace::SRgb));
    if (tagged.colorSpace() == display)
        return image;
    return tagged.convertedToColorSpace(display);
}

void VemoFilmstripController::layoutItems()
{
    if (!mView)
        return;
    const QSize cell = mTheme.cellSize();
    const int step = cell.width() + mTheme.spacing;
    for (size_t i = 0; i < mItems.size(); ++i)
        mItems[i]->setPos(mTheme.spacing + int(i) * step, mTheme.spacing);
    const int width = mTheme.spacing + int(mItems.size()) * step;
    mView->scene()->setSceneRect(0, 0, std::max(width, 1), mTheme.rowHeight());
}

VemoFilmstripItem *VemoFilmstripController::itemForRow(int row) const
{
    return row >= 0 && row < int(mItems.size()) ? mItems[size_t(row)] : nullptr;
}

VemoFilmstripItem *VemoFilmstripController::itemForPath(const QString &path) const
{
    for (VemoFilmstripItem *item : mItems)
        if (item->path() == path)
            return item;
    return nullptr;
}

VemoFilmstripItem *VemoFilmstripController::itemForKey(const ZNExploreKey &key) const
{
    return mModel ? itemForRow(mModel->indexOfKey(key)) : nullptr;
}

void VemoFilmstripController::setLeader(IFilmstripLeader *leader)
{
    if (leader == mLeader)
        return;
    mLeader = leader;
    // Cells take what they need of the leader (its edit handler) when
    // configured.
    for (size_t row = 0; row < mItems.size(); ++row)
        configureBrowserItem(mItems[row], int(row));
}

int VemoFilmstripController::currentRow() const
{
    return mModel && !mCurrent.isEmpty() ? mModel->indexOf(mCurrent) : -1;
}

QStringList VemoFilmstripController::selectedPaths() const
{
    QStringList result;
    if (!mModel)
        return result;
    for (const QString &path : mModel->photos())
        if (mSelected.contains(path))
            result.append(path);
    return result;
}

EZNSelectionState VemoFilmstripController::selectionState(const QString &path) const
{
    if (!path.isEmpty() && path == mCurrent)
        return kZNSelectionStatePrimary;
    return mSelected.contains(path) ? kZNSelectionStateSelected : kZNSelectionStateNone;
}

std::vector<ZNExploreKey> VemoFilmstripController::selectionKeys() const
{
    std::vector<ZNExploreKey> keys;
    if (!mModel)
        return keys;
    for (const QString &path : mSelected)
        if (const ZNExploreKey key = mModel->key(mModel->indexOf(path)); key.isValid())
            keys.push_back(key);
    return keys;
}

void VemoFilmstripController::selectionKeys(ZNExploreKey &mostSelected, std::vector<ZNExploreKey> &keys) const
{
    mostSelected = mostSelectedKey();
    keys = selectionKeys();
}

ZNExploreKey VemoFilmstripController::mostSelectedKey() const
{
    return mModel && !mCurrent.isEmpty() ? mModel->key(mModel->indexOf(mCurrent)) : ZNExploreKey();
}

std::vector<ZNExploreKey> VemoFilmstripController::sortedSelectionKeys() const
{
    std::vector<ZNExploreKey> keys;
    if (!mModel)
        return keys;
    for (int row = 0; row < mModel->count(); ++row)
        if (mSelected.contains(mModel->path(row)) && mModel->key(row).isValid())
            keys.push_back(mModel->key(row));
    return keys;
}

std::vector<ZNExploreKey> VemoFilmstripController::sortedKeys() const
{
    std::vector<ZNExploreKey> keys;
    if (!mModel)
        return keys;
    for (int row = 0; row < mModel->count(); ++row)
        if (mModel->key(row).isValid())
            keys.push_back(mModel->key(row));
    return keys;
}

bool VemoFilmstripController::applySelection(QStringList selected, QString current)
{
    // Only photos of the model, each once, the most-selected one included.
    QStringList clean;
    for (const QString &path : std::as_const(selected))
        if (mModel && mModel->indexOf(path) >= 0 && !clean.contains(path))
            clean.append(path);
    if (!current.isEmpty() && (!mModel || mModel->indexOf(current) < 0))
        current.clear();
    if (!current.isEmpty() && !clean.contains(current))
        clean.append(current);
    if (current.isEmpty() && !clean.isEmpty())
        current = clean.last();

    const bool sameSet = clean.size() == mSelected.size()
                         && std::all_of(clean.begin(), clean.end(), [this](const QString &p) { return mSelected.contains(p); });
    if (sameSet && current == mCurrent) {
        mSelected = clean;
        return false;
    }
    if (!selectionChangeAllowed(int(clean.size()) - int(mSelected.size())))
        return false;
    mSelected = clean;
    mCurrent = current;
    announceSelection();
    return true;
}

void VemoFilmstripController::announceSelection()
{
    emit browseItemSelectionChanged();
    ensureSelectionVisible();
}

bool VemoFilmstripController::selectPath(const QString &path, bool addToSelection)
{
    if (!mModel || mModel->indexOf(path) < 0)
        return false;
    return applySelection(addToSelection ? mSelected + QStringList{path} : QStringList{path}, path);
}

bool VemoFilmstripController::selectBrowseItem(const ZNExploreKey &key, bool addToSelection)
{
    return mModel ? selectPath(mModel->path(mModel->indexOfKey(key)), addToSelection) : false;
}

bool VemoFilmstripController::clearAndSetBrowserSelection(const std::vector<KeyStatePair> &keys)
{
    if (!mModel)
        return false;
    QStringList selected;
    QString current;
    for (const KeyStatePair &entry : keys) {
        const QString path = mModel->path(mModel->indexOfKey(entry.first));
        if (path.isEmpty())
            continue;
        selected.append(path);
        if (entry.second == kZNSelectionStatePrimary && current.isEmpty())
            current = path;
    }
    return applySelection(selected, current);
}

bool VemoFilmstripController::selectRow(int row, bool addToSelection)
{
    return mModel ? selectPath(mModel->path(row), addToSelection) : false;
}

bool VemoFilmstripController::togglePath(const QString &path)
{
    if (!mSelected.contains(path))
        return selectPath(path, true);
    QStringList rest = mSelected;
    rest.removeAll(path);
    return applySelection(rest, path == mCurrent ? QString() : mCurrent);
}

bool VemoFilmstripController::extendSelectionTo(const QString &path)
{
    if (!mModel)
        return false;
    const int to = mModel->indexOf(path);
    if (to < 0)
        return false;
    const int from = currentRow() >= 0 ? currentRow() : to;
    QStringList selected = mSelected;
    for (int row = std::min(from, to); row <= std::max(from, to); ++row)
        selected.append(mModel->path(row));
    // The anchor stays the most selected, so a further Shift-click
    // measures from the same photo.
    return applySelection(selected, mCurrent.isEmpty() ? path : mCurrent);
}

bool VemoFilmstripController::selectAllBrowseItems()
{
    return mModel ? applySelection(mModel->photos(), mCurrent) : false;
}

bool VemoFilmstripController::clearSelectedBrowseItems()
{
    return applySelection({}, QString());
}

bool VemoFilmstripController::deselectMostSelected()
{
    if (mCurrent.isEmpty())
        return false;
    QStringList rest = mSelected;
    rest.removeAll(mCurrent);
    return applySelection(rest, QString());
}

bool VemoFilmstripController::selectNextBrowseItem()
{
    if (!mModel || mModel->count() == 0)
        return false;
    const int row = currentRow();
    if (row < 0)
        return selectRow(0);
    return row + 1 < mModel->count() && selectRow(row + 1);
}

bool VemoFilmstripController::selectPreviousBrowseItem()
{
    if (!mModel || mModel->count() == 0)
        return false;
    const int row = currentRow();
    if (row < 0)
        return selectRow(0);
    return row > 0 && selectRow(row - 1);
}

void VemoFilmstripController::setSelectionChangePolicy(SelectionChangePolicy policy)
{
    mPolicy = std::move(policy);
}

bool VemoFilmstripController::selectionChangeAllowed(int change) const
{
    return !mPolicy || mPolicy(change);
}

void VemoFilmstripController::setKeyOverride(KeyOverride keyOverride)
{
    mKeyOverride = std::move(keyOverride);
}

void VemoFilmstripController::ensureSelectionVisible()
{
    if (mCenterOnSelection) {
        horizontallyCenterSelection();
        return;
    }
    if (VemoFilmstripItem *item = itemForPath(mCurrent); item && mView)
        mView->ensureVisible(item, mTheme.spacing, 0);
}

void VemoFilmstripController::horizontallyCenterSelection()
{
    if (VemoFilmstripItem *item = itemForPath(mCurrent); item && mView)
        mView->centerOn(item);
}

void VemoFilmstripController::ensureItemsVisible(const std::vector<ZNExploreKey> &keys, const ZNExploreKey &focus)
{
    if (!mView)
        return;
    VemoFilmstripItem *item = itemForKey(focus);
    for (auto it = keys.begin(); !item && it != keys.end(); ++it)
        item = itemForKey(*it);
    if (item)
        mView->ensureVisible(item, mTheme.spacing, 0);
}

void VemoFilmstripController::updateItemMetaData(const ZNExploreKey &key)
{
    if (VemoFilmstripItem *item = itemForKey(key))
        item->update();
}

void VemoFilmstripController::setCellStyle(const VemoFilmstripTheme &theme)
{
    mTheme = theme;
    if (mView)
        mView->applyTheme(theme);
    if (mModel)
        mModel->setThumbnailSize(theme.thumbnailSize);
    for (size_t row = 0; row < mItems.size(); ++row)
        configureBrowserItem(mItems[row], int(row));
    layoutItems();
}

void VemoFilmstripController::setDisplayProfile(const QString &profileName)
{
    if (profileName == mDisplayProfile)
        return;
    mDisplayProfile = profileName;
    for (size_t row = 0; row < mItems.size(); ++row)
        configureBrowserItem(mItems[row], int(row));
}

void VemoFilmstripController::onPhotoInserted(int row)
{
    if (!mView || row < 0 || row > int(mItems.size()))
        return;
    mItems.insert(mItems.begin() + row, makeItem(row));
    layoutItems();
}

void VemoFilmstripController::onPhotoRemoved(int row)
{
    if (row < 0 || row >= int(mItems.size()))
        return;
    VemoFilmstripItem *item = mItems[size_t(row)];
    const QString path = item->path();
    mItems.erase(mItems.begin() + row);
    if (mView)
        delete item;
    layoutItems();
    if (!mSelected.contains(path))
        return;
    mSelected.removeAll(path);
    if (mCurrent == path) {
        // The strip keeps a photo in hand: the most recently selected of the
        // rest, or the photo that moved into the removed one's place.
        mCurrent = !mSelected.isEmpty() ? mSelected.last() : mModel ? mModel->path(std::min(row, mModel->count() - 1)) : QString();
        if (!mCurrent.isEmpty() && !mSelected.contains(mCurrent))
            mSelected.append(mCurrent);
    }
    announceSelection();
}

void VemoFilmstripController::onModelReset()
{
    // Photos that left the model leave the selection without asking; the
    // most selected one, when it left, hands over to the most recently
    // selected of the rest.
    QStringList kept;
    for (const QString &path : std::as_const(mSelected))
        if (mModel && mModel->indexOf(path) >= 0)
            kept.append(path);
    QString current = kept.contains(mCurrent) ? mCurrent : kept.isEmpty() ? QString() : kept.last();
    const bool changed = kept != mSelected || current != mCurrent;
    mSelected = kept;
    mCurrent = current;
    makeItems();
    if (changed)
        announceSelection();
    else
        ensureSelectionVisible();
    emit itemsInitialized(int(mItems.size()));
}

void VemoFilmstripController::onThumbnailChanged(int row)
{
    configureBrowserItem(itemForRow(row), row);
}

void VemoFilmstripController::onItemPressed(VemoFilmstripItem *item, Qt::KeyboardModifiers modifiers)
{
    // A press on empty space keeps the selection: the strip is also where
    // the user grabs the scroll bar.
    if (!item)
        return;
    const QString before = mCurrent;
    const QString path = item->path();
    if (modifiers & Qt::ControlModifier)
        togglePath(path);
    else if (modifiers & Qt::ShiftModifier)
        extendSelectionTo(path);
    else
        selectPath(path);
    reportPick(before, path);
}

void VemoFilmstripController::reportPick(const QString &before, const QString &target)
{
    if (!target.isEmpty() && mCurrent == target && before != target)
        emit itemPicked(target);
}

bool VemoFilmstripController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !mView || watched != mView->viewport())
        return QObject::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint pos = mouse->position().toPoint();
    VemoFilmstripItem *item = mView->itemAtViewportPos(pos);
    if (!item)
        return false;
    return item->handleControlPress(item->mapFromScene(mView->mapToScene(pos)));
}

void VemoFilmstripController::onItemRightClicked(VemoFilmstripItem *item, const QPoint &globalPos,
                                                 Qt::KeyboardModifiers modifiers)
{
    mRightClickedPath = item ? item->path() : QString();
    const QString before = mCurrent;
    const QString path = mRightClickedPath;
    if (modifiers & Qt::ShiftModifier)
        shiftRightClickSlot(globalPos);
    else
        rightClickSlot(globalPos);
    reportPick(before, path);
}

void VemoFilmstripController::rightClickSlot(QPoint globalPos)
{
    if (!mRightClickedPath.isEmpty() && !mSelected.contains(mRightClickedPath))
        selectPath(mRightClickedPath);
    emit rightClickSignal(globalPos);
}

void VemoFilmstripController::shiftRightClickSlot(QPoint globalPos)
{
    rightClickSlot(globalPos);
}

void VemoFilmstripController::onKeyPressed(QKeyEvent *event)
{
    if (mKeyOverride && mKeyOverride(event)) {
        event->accept();
        return;
    }
    const QString before = mCurrent;
    switch (event->key()) {
    case Qt::Key_Left:
        handleLeftArrowKeyDown();
        reportPick(before, mCurrent);
        break;
    case Qt::Key_Right:
        handleRightArrowKeyDown();
        reportPick(before, mCurrent);
        break;
    case Qt::Key_Home:
        selectRow(0);
        reportPick(before, mCurrent);
        break;
    case Qt::Key_End:
        if (mModel)
            selectRow(mModel->count() - 1);
        reportPick(before, mCurrent);
        break;
    default:
        if (event->matches(QKeySequence::SelectAll)) {
            selectAllBrowseItems();
            break;
        }
        return;
    }
    event->accept();
}
