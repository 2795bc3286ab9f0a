#include "app/widgets/ELBreadcrumbBar.h"

#include "app/settings/ELSettings.h"
#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreItemLocker.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"

#include <QtCore/QStorageInfo>
#include <QtGui/QFont>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace {

// One catalog item read for the menu, released when it goes.
class ItemCopy
{
public:
    ItemCopy(const ZNExploreKey &key, int flags)
    {
        if (ZNExploreService *service = ZNExploreService::sharedInstance())
            service->readCopy(key, flags, mItem);
    }
    ~ItemCopy()
    {
        if (mItem)
            mItem->Release();
    }
    ItemCopy(const ItemCopy &) = delete;
    ItemCopy &operator=(const ItemCopy &) = delete;

    ZNExploreBaseItem *get() const { return mItem; }
    explicit operator bool() const { return mItem != nullptr; }
    ZNQtPath path() const
    {
        ZNExploreItemLocker lock(mItem);
        return mItem ? mItem->path() : ZNQtPath();
    }

private:
    ZNExploreBaseItem *mItem = nullptr;
};

// The name the system gives the volume, else its root path.
QString volumeDisplayName(const ZNQtPath &volume)
{
    const QStorageInfo storage(volume.path());
    const QString name = storage.isValid() ? storage.displayName() : QString();
    return name.isEmpty() ? volume.platformSpecificPath() : name;
}

} // namespace

ELBreadcrumbBar::ELBreadcrumbBar(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<ZNExploreKey>();
    qRegisterMetaType<Crumb>();
    qRegisterMetaType<CrumbList>();
}

ELBreadcrumbBar::~ELBreadcrumbBar() = default;

void ELBreadcrumbBar::setLocationCallback(KeyCallback callback)
{
    mLocationCallback = std::move(callback);
}

void ELBreadcrumbBar::setLeftArrowCallback(ArrowCallback callback)
{
    mLeftArrowCallback = std::move(callback);
}

void ELBreadcrumbBar::setRightArrowCallback(ArrowCallback callback)
{
    mRightArrowCallback = std::move(callback);
}

void ELBreadcrumbBar::setFileCallback(KeyCallback callback)
{
    mFileCallback = std::move(callback);
}

void ELBreadcrumbBar::onBreadcrumb(const ZNExploreKey &key)
{
    if (mLocationCallback)
        mLocationCallback(key);
}

void ELBreadcrumbBar::onLeftArrow()
{
    if (mLeftArrowCallback)
        mLeftArrowCallback();
}

void ELBreadcrumbBar::onRightArrow()
{
    if (mRightArrowCallback)
        mRightArrowCallback();
}

void ELBreadcrumbBar::onBreadcrumbsChanged(const CrumbList &breadcrumbs)
{
    mBreadcrumbs = breadcrumbs;
}

void ELBreadcrumbBar::onDesktop()
{
    ZNExploreService *service = ZNExploreService::sharedInstanceAddRef();
    if (!service)
        return;
    ZNExploreBaseItem *item = nullptr;
    service->discoverFolder(ZNQtPathUtils::desktopPath(), item);
    if (item) {
        if (mLocationCallback)
            mLocationCallback(item->key());
        item->Release();
    }
    service->Release();
}

void ELBreadcrumbBar::onLocation()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const ZNExploreKey key = ZNExploreKey::fromVariant(action->data());
    if (!key.isValid())
        return;

    if (ZNExploreService::isKeyFolderType(key)) {
        if (mLocationCallback)
            mLocationCallback(key);
        emit currentLocationChanged(key);
        emit currentFilenameChanged(ZNExploreKey());
    } else if (ZNExploreService::isKeyVersionType(key) || ZNExploreService::isKeyPhotoType(key)) {
        if (mFileCallback)
            mFileCallback(key);
        emit currentFilenameChanged(key);
    }
}

void ELBreadcrumbBar::onLocationBtn(const QPoint &point)
{
    QMenu *menu = createLocationMenu();
    menu->exec(point);
    menu->deleteLater();
}

QMenu *ELBreadcrumbBar::createLocationMenu()
{
    auto *menu = new QMenu;
    addFolderPathSection(menu);
    menu->addSeparator();
    addRecentFoldersSection(menu);
    menu->addSeparator();
    addRecentFilesSection(menu);
    return menu;
}

void ELBreadcrumbBar::addHeading(QMenu *menu, const QString &title)
{
    QAction *heading = menu->addAction(title);
    QFont font = heading->font();
    font.setPointSize(10);
    font.setWeight(QFont::Medium);
    font.setItalic(true);
    heading->setFont(font);
}

void ELBreadcrumbBar::addEntry(QMenu *menu, const QString &title, const ZNExploreKey &key)
{
    QAction *entry = menu->addAction(title);
    entry->setData(key.toVariant());
    connect(entry, &QAction::triggered, this, &ELBreadcrumbBar::onLocation);
}

void ELBreadcrumbBar::addFolderPathSection(QMenu *menu)
{
    // The deepest folder first.
    addHeading(menu, tr("Folder Path"));
    for (auto crumb = mBreadcrumbs.crbegin(); crumb != mBreadcrumbs.crend(); ++crumb) {
        const ZNExploreKey key = ZNExploreKey::fromVariant(crumb->second);
        if (!key.isValid())
            continue;
        const ItemCopy item(key, 0);
        if (!item)
            continue;
        const ZNQtPath path = item.path();
        if (path.isVolume())
            addEntry(menu, volumeDisplayName(path), key);
        else if (item.get()->type() == kZNExploreItemFolder)
            addEntry(menu, crumb->first, key);
    }
}

void ELBreadcrumbBar::addRecentSection(QMenu *menu, const QList<ZNExploreKey> &keys, const EntryTitle &title)
{
    int added = 0;
    for (const ZNExploreKey &key : keys) {
        if (added == kMaxRecentEntries)
            break;
        const ItemCopy item(key, ZNExploreService::kReadSkipMetadata);
        if (!item)
            continue;
        if (const std::optional<QString> text = title(*item.get(), item.path())) {
            addEntry(menu, *text, key);
            ++added;
        }
    }
}

void ELBreadcrumbBar::addRecentFoldersSection(QMenu *menu)
{
    addHeading(menu, tr("Recent Folders"));
    ELSettings *settings = ELSettings::sharedInstance();
    if (!settings)
        return;
    QList<ZNExploreKey> folders;
    for (const ZNExploreKey &key : settings->recentContainerList()) {
        if (ZNExploreService::isKeyFolderType(key))
            folders.append(key);
    }
    addRecentSection(menu, folders, [](const ZNExploreBaseItem &item, const ZNQtPath &path) -> std::optional<QString> {
        if (!path.exists())
            return std::nullopt;
        ZNExploreItemLocker lock(&item);
        return item.name().isEmpty() ? path.platformSpecificPath() : item.name();
    });
}

void ELBreadcrumbBar::addRecentFilesSection(QMenu *menu)
{
    addHeading(menu, tr("Recent Files"));
    ELSettings *settings = ELSettings::sharedInstance();
    if (!settings)
        return;
    // A version has no file of its own: it stays listed when its photo's
    // file is gone.
    addRecentSection(menu, settings->recentList2(),
                     [](const ZNExploreBaseItem &item, const ZNQtPath &path) -> std::optional<QString> {
                         if (!ZNExploreService::isPhotoAnalog(&item))
                             return std::nullopt;
                         if (item.type() != kZNExploreItemVersion && !path.exists())
                             return std::nullopt;
                         ZNExploreItemLocker lock(&item);
                         return item.name();
                     });
}
