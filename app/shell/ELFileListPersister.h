#pragma once

// An ordered list of file and folder bookmarks, most recent first, kept
// between runs as an XML property list whose root array holds each
// bookmark's info dictionary. An entry can be hidden (the bookmark's removed
// mark): it stays at the end of the list but is not reported by paths().
// Used on the GUI thread only; no lock.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class ZNBookmark;

class ELFileListPersister
{
public:
    ELFileListPersister();
    virtual ~ELFileListPersister();

    ELFileListPersister(const ELFileListPersister &) = delete;
    ELFileListPersister &operator=(const ELFileListPersister &) = delete;

    // The most entries kept, -1 for no limit. Applies from the next
    // addPath or load on.
    void setMaxCount(int maxCount) { mMaxCount = maxCount; }
    int maxCount() const { return mMaxCount; }

    // Puts the path (in native separators) at the front: an entry with the
    // same path (ignoring case and Unicode composition) moves there and is
    // shown again, otherwise a new bookmark is made (a folder bookmark when
    // the path is a folder on disk). Beyond the limit the last entry goes.
    // Returns the front entry, held by the list; null for an empty path or
    // when no bookmark can be made.
    ZNBookmark *addPath(const QString &path);
    // Hides the entry of the path and moves it to the end; null when there
    // is none.
    ZNBookmark *removePath(const QString &path);
    ZNBookmark *hidePath(const QString &path) { return removePath(path); }
    // The first entry whose path equals the text ignoring case (no Unicode
    // normalisation); null when there is none.
    ZNBookmark *entryForPath(const QString &path) const;
    // Appends the paths of the entries that are not hidden, in list order.
    void paths(QStringList &out) const;
    void clear();

    int count() const { return int(mEntries.size()); }
    ZNBookmark *entryAt(int index) const { return mEntries.value(index); }

    // Appends the entries of a stored list, up to the limit. Empty bytes
    // change nothing. 0, or -1 when the bytes are not a property-list array
    // (the list is then unchanged).
    int load(const QByteArray &data);
    // Appends the stored form of the whole list, hidden entries included.
    void save(QByteArray &out) const;

private:
    int indexOf(const QString &path) const;

    QList<ZNBookmark *> mEntries; // one reference each
    int mMaxCount = -1;
};
