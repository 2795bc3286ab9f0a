#pragma once

// The service behind the browse sources. It holds no data: its operations
// work on the catalog, the settings and the persisted volume list. This
// part gives access to folders outside the sandbox: at start-up it checks
// out the stored bookmarks of the cloud-storage folders and of the user's
// volumes.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class ZNBookmark;

class ELSourcesModel
{
public:
    // The three cloud-storage clients, in this order.
    static const QStringList &cloudClientNames();

    // Where the stored bookmarks live: the settings store keeps the cloud
    // folders' bookmarks, the volume list the volumes'. The application
    // supplies them at start-up; a missing function finds nothing.
    struct BookmarkStore {
        // The client's local folder; empty when the client is not installed.
        std::function<QString(const QString &clientName)> cloudFolder;
        // The client's stored bookmark, held by the store; null when none.
        std::function<ZNBookmark *(const QString &clientName)> cloudBookmark;
        // The persisted volumes' paths.
        std::function<QStringList()> volumePaths;
        // The volume list's bookmark of a path, held by the list; null when
        // none.
        std::function<ZNBookmark *(const QString &path)> volumeBookmark;
    };
    static void setBookmarkStore(BookmarkStore store);

    using BookmarkProvider = std::function<ZNBookmark *(const ZNQtPath &path)>;

    // Made on first use, never destroyed.
    static ELSourcesModel *sharedInstance();

    // Checks out the bookmark of every installed cloud client's folder
    // (Dropbox, Google Drive, OneDrive) and of every persisted volume.
    static void checkoutPersistedBookmarks();
    // True when a bookmark was checked out: false for an empty path, for a
    // path the process can reach already (its bookmark is not touched), and
    // when the provider has no bookmark.
    static bool checkoutBookmark(const ZNQtPath &path, const BookmarkProvider &provider);
    // True when a bookmark was checked in: false for an empty path, without
    // a bookmark, or when the process cannot reach the path.
    static bool checkinBookmark(const ZNQtPath &path, const BookmarkProvider &provider);

private:
    ELSourcesModel() = default;
};
