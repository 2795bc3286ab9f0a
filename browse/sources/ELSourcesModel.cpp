#include "browse/sources/ELSourcesModel.h"

#include "platform/tyl/ZNBookmark.h"

namespace {

ELSourcesModel::BookmarkStore &bookmarkStore()
{
    static ELSourcesModel::BookmarkStore store;
    return store;
}

} // namespace

const QStringList &ELSourcesModel::cloudClientNames()
{
    static const QStringList names = {QStringLiteral("Dropbox"), QStringLiteral("Google Drive"),
                                      QStringLiteral("OneDrive")};
    return names;
}

void ELSourcesModel::setBookmarkStore(BookmarkStore store)
{
    bookmarkStore() = std::move(store);
}

ELSourcesModel *ELSourcesModel::sharedInstance()
{
    static ELSourcesModel *instance = new ELSourcesModel;
    return instance;
}

void ELSourcesModel::checkoutPersistedBookmarks()
{
    const BookmarkStore &store = bookmarkStore();
    if (store.cloudFolder) {
        for (const QString &client : cloudClientNames()) {
            const QString folder = store.cloudFolder(client);
            if (folder.isEmpty())
                continue;
            checkoutBookmark(ZNQtPath(folder, true), [&store, client](const ZNQtPath &) {
                return store.cloudBookmark ? store.cloudBookmark(client) : nullptr;
            });
        }
    }
    if (store.volumePaths) {
        for (const QString &volume : store.volumePaths()) {
            checkoutBookmark(ZNQtPath(volume, true), [&store](const ZNQtPath &path) {
                return store.volumeBookmark ? store.volumeBookmark(path.path()) : nullptr;
            });
        }
    }
}

bool ELSourcesModel::checkoutBookmark(const ZNQtPath &path, const BookmarkProvider &provider)
{
    if (path.isEmpty() || ZNBookmark::hasSandboxAccess(path.path(), true))
        return false;
    ZNBookmark *bookmark = provider ? provider(path) : nullptr;
    return bookmark && bookmark->checkout() == 0;
}

bool ELSourcesModel::checkinBookmark(const ZNQtPath &path, const BookmarkProvider &provider)
{
    if (path.isEmpty())
        return false;
    ZNBookmark *bookmark = provider ? provider(path) : nullptr;
    return bookmark && ZNBookmark::hasSandboxAccess(path.path(), true) && bookmark->checkin() == 0;
}
