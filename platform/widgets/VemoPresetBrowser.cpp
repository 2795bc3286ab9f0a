#include "platform/widgets/VemoPresetBrowser.h"

#include "platform/qtcore/ZNNDModelAdapter.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

enum ItemRole {
    kRoleIsCategory = Qt::UserRole,
    kRoleKey,
};

constexpr int kMaxGridSetting = 15;
constexpr int kTextHeight = 20;

QIcon thumbnailIcon(const QImage &image, const QSize &size)
{
    if (image.isNull())
        return QIcon();
    const QPixmap pixmap = QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The selection frame marks a selected preset; its thumbnail keeps its
    // true colours.
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

ZNExploreKey categoryKeyOf(const QByteArray &value)
{
    ZNExploreKey key;
    key.set(value, true, false, ZNExploreKey::kKeyOriginLocal);
    return key;
}

} // namespace

VemoPresetBrowser::VemoPresetBrowser(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , mTree(new QTreeWidget)
    , mBackButton(new QToolButton)
    , mTitle(new QLabel)
    , mStack(new QStackedWidget)
    , mItems(new QListWidget)
    , mEmptyLabel(new QLabel)
{
    setObjectName(QStringLiteral("VemoPresetBrowser"));
    mTree->setObjectName(QStringLiteral("mCategoryTree"));
    mTree->setHeaderHidden(true);
    mTree->setColumnCount(1);
    mTree->setUniformRowHeights(true);

    mBackButton->setObjectName(QStringLiteral("mBackButton"));
    mBackButton->setAutoRaise(true);
    mBackButton->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    mBackButton->setToolTip(tr("Back"));
    mTitle->setObjectName(QStringLiteral("mCategoryTitle"));

    mStack->setObjectName(QStringLiteral("mStackedViewContainer"));
    mItems->setObjectName(QStringLiteral("mPresetItems"));
    mItems->setMovement(QListView::Static);
    mItems->setResizeMode(QListView::Adjust);
    mItems->setUniformItemSizes(true);
    mItems->setSelectionMode(QAbstractItemView::SingleSelection);
    mItems->viewport()->installEventFilter(this);
    mEmptyLabel->setObjectName(QStringLiteral("mEmptyLabel"));
    mEmptyLabel->setAlignment(Qt::AlignCenter);
    mEmptyLabel->setWordWrap(true);
    mEmptyLabel->setText(tr("No presets in this category."));
    mStack->addWidget(mItems);
    mStack->addWidget(mEmptyLabel);

    auto *contents = new QWidget;
    auto *header = new QHBoxLayout;
    header->setContentsMargins(2, 2, 2, 2);
    header->addWidget(mBackButton);
    header->addWidget(mTitle, 1);
    auto *contentsLayout = new QVBoxLayout(contents);
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    contentsLayout->setSpacing(0);
    contentsLayout->addLayout(header);
    contentsLayout->addWidget(mStack, 1);

    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("mBrowserSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(mTree);
    splitter->addWidget(contents);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(mTree, &QTreeWidget::itemSelectionChanged, this, &VemoPresetBrowser::onTreeSelection);
    connect(mItems, &QListWidget::itemActivated, this, &VemoPresetBrowser::onItemActivated);
    connect(mItems, &QListWidget::itemSelectionChanged, this, [this] {
        const QByteArray id = selectedPreset();
        if (!id.isEmpty())
            emit presetSelected(id);
    });
    connect(mBackButton, &QToolButton::clicked, this, [this] {
        const ZNNDModelAdapter::Category *current = mModel ? mModel->category(mCurrent) : nullptr;
        enterCategory(current ? current->parent : ZNExploreKey());
    });

    applyViewMode();
    rebuildContents();
}

VemoPresetBrowser::~VemoPresetBrowser() = default;

void VemoPresetBrowser::setModel(ZNNDModelAdapter *model)
{
    if (mModel == model)
        return;
    if (mModel)
        disconnect(mModel, nullptr, this, nullptr);
    mModel = model;
    if (mModel) {
        connect(mModel, &ZNNDModelAdapter::modelChanged, this, &VemoPresetBrowser::refresh);
        connect(mModel, &ZNNDModelAdapter::photoDataChanged, this, &VemoPresetBrowser::rebuildContents);
    }
    refresh();
}

void VemoPresetBrowser::setViewMode(int mode)
{
    if (mode != kViewModeThumbnails && mode != kViewModeList)
        return;
    mViewMode = mode;
    applyViewMode();
    rebuildContents();
}

void VemoPresetBrowser::setGridSetting(int setting)
{
    mGridSetting = std::clamp(setting, 0, kMaxGridSetting);
    applyViewMode();
    rebuildContents();
}

QSize VemoPresetBrowser::thumbnailSize() const
{
    const int side = 32 + 12 * mGridSetting;
    return QSize(side, side);
}

void VemoPresetBrowser::setColumnMode(int columns)
{
    mColumnMode = std::max(columns, 0);
    applyViewMode();
}

void VemoPresetBrowser::applyViewMode()
{
    if (mViewMode == kViewModeList) {
        mItems->setViewMode(QListView::ListMode);
        mItems->setFlow(QListView::TopToBottom);
        mItems->setWrapping(false);
        mItems->setIconSize(QSize(32, 32));
        mItems->setGridSize(QSize());
        mItems->setSpacing(1);
        return;
    }
    mItems->setViewMode(QListView::IconMode);
    mItems->setFlow(QListView::LeftToRight);
    mItems->setWrapping(true);
    mItems->setSpacing(0);
    QSize icon = thumbnailSize();
    int cellWidth = icon.width() + 12;
    if (mColumnMode > 0) {
        // A fixed number of columns: the cells share the width, and the
        // thumbnails shrink when they would not fit.
        const int available = std::max(mItems->viewport()->width() - 4, mColumnMode * 24);
        cellWidth = available / mColumnMode;
        const int side = std::min(icon.width(), cellWidth - 12);
        icon = QSize(side, side);
    }
    mItems->setIconSize(icon);
    mItems->setGridSize(QSize(cellWidth, icon.height() + kTextHeight + 8));
}

bool VemoPresetBrowser::enterCategory(const ZNExploreKey &key)
{
    if (key.isValid() && (!mModel || !mModel->hasCategory(key)))
        return false;
    const bool changed = key != mCurrent;
    mCurrent = key;
    selectTreeItem(key);
    rebuildContents();
    if (changed)
        emit categoryChanged(mCurrent);
    return true;
}

QByteArray VemoPresetBrowser::selectedPreset() const
{
    const QList<QListWidgetItem *> selected = mItems->selectedItems();
    if (selected.isEmpty() || selected.first()->data(kRoleIsCategory).toBool())
        return QByteArray();
    return selected.first()->data(kRoleKey).toByteArray();
}

bool VemoPresetBrowser::selectPreset(const QByteArray &id)
{
    for (int row = 0; row < mItems->count(); ++row) {
        QListWidgetItem *item = mItems->item(row);
        if (!item->data(kRoleIsCategory).toBool() && item->data(kRoleKey).toByteArray() == id) {
            mItems->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void VemoPresetBrowser::refresh()
{
    if (mCurrent.isValid() && (!mModel || !mModel->hasCategory(mCurrent))) {
        // The category went away with the reload.
        mCurrent = ZNExploreKey();
        rebuildTree();
        rebuildContents();
        emit categoryChanged(mCurrent);
        return;
    }
    rebuildTree();
    rebuildContents();
}

void VemoPresetBrowser::rebuildTree()
{
    mUpdatingTree = true;
    mTree->clear();
    if (mModel) {
        QHash<QByteArray, QTreeWidgetItem *> items;
        // Parents come before their children in the model's order.
        for (const ZNNDModelAdapter::Category &category : mModel->categories()) {
            QTreeWidgetItem *parent = items.value(category.parent.value());
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(mTree);
            item->setText(0, category.label);
            item->setData(0, kRoleKey, category.key.value());
            items.insert(category.key.value(), item);
        }
    }
    mUpdatingTree = false;
    selectTreeItem(mCurrent);
}

void VemoPresetBrowser::selectTreeItem(const ZNExploreKey &key)
{
    mUpdatingTree = true;
    mTree->clearSelection();
    if (key.isValid()) {
        for (QTreeWidgetItemIterator it(mTree); *it; ++it) {
            if ((*it)->data(0, kRoleKey).toByteArray() == key.value()) {
                for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
                    up->setExpanded(true);
                (*it)->setSelected(true);
                mTree->setCurrentItem(*it);
                mTree->scrollToItem(*it);
                break;
            }
        }
    }
    mUpdatingTree = false;
}

void VemoPresetBrowser::rebuildContents()
{
    const QByteArray selected = selectedPreset();
    mItems->clear();
    const ZNNDModelAdapter::Category *current = mModel ? mModel->category(mCurrent) : nullptr;
    mBackButton->setEnabled(current != nullptr);
    mTitle->setText(current ? current->label : tr("Categories"));
    if (!mModel) {
        mStack->setCurrentWidget(mEmptyLabel);
        return;
    }
    const QSize iconSize = mItems->iconSize();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const ZNNDModelAdapter::Category &category : mModel->childCategories(mCurrent)) {
        auto *item = new QListWidgetItem(folderIcon, category.label, mItems);
        item->setData(kRoleIsCategory, true);
        item->setData(kRoleKey, category.key.value());
        item->setToolTip(category.label);
    }
    for (const ZNNDModelAdapter::Preset &preset : mModel->presets(mCurrent)) {
        auto *item = new QListWidgetItem(preset.name, mItems);
        item->setData(kRoleIsCategory, false);
        item->setData(kRoleKey, preset.id);
        item->setToolTip(preset.name);
        item->setIcon(thumbnailIcon(mModel->thumbnail(preset), iconSize));
    }
    mStack->setCurrentWidget(mItems->count() > 0 ? static_cast<QWidget *>(mItems) : mEmptyLabel);
    if (!selected.isEmpty())
        selectPreset(selected);
}

void VemoPresetBrowser::onItemActivated(QListWidgetItem *item)
{
    if (!item)
        return;
    const QByteArray value = item->data(kRoleKey).toByteArray();
    if (item->data(kRoleIsCategory).toBool()) {
        // Entering rebuilds the list that is still delivering this signal.
        QMetaObject::invokeMethod(this, [this, value] { enterCategory(categoryKeyOf(value)); }, Qt::QueuedConnection);
    } else
        emit presetActivated(value);
}

bool VemoPresetBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // A fixed column count follows the width.
    if (watched == mItems->viewport() && event->type() == QEvent::Resize && mColumnMode > 0
        && mViewMode == kViewModeThumbnails)
        applyViewMode();
    return QWidget::eventFilter(watched, event);
}

void VemoPresetBrowser::onTreeSelection()
{
    if (mUpdatingTree)
        return;
    const QList<QTreeWidgetItem *> selected = mTree->selectedItems();
    if (selected.isEmpty())
        return;
    enterCategory(categoryKeyOf(selected.first()->data(0, kRoleKey).toByteArray()));
}
