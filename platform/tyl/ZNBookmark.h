#pragma once

// A lasting reference to a file or folder: its path, whether it is a folder,
// an access token (empty on this system) and a "removed" mark that lists of
// recent items use. Every creator hands out one reference (CBaseCore).
//
// Byte form (save / load): an XML property list whose root dictionary holds
// "path" (a non-empty string) and "folder" (a boolean, false when absent);
// nothing else is read or written, so the removed mark and the token stay
// out of it. The info dictionary (getInfoCopy / load) holds "path"
// (string), "folder" and "removed" (booleans) and, when there is one,
// "data" (the token).

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class ZNBookmark : public CBaseCore
{
public:
    // 1005: the bytes or the dictionary are not a bookmark; 1026: no path.
    static constexpr int kErrBadBookmark = 1005;
    static constexpr int kErrNoPath = 1026;

    // A new bookmark of path; out gets one reference, or null on failure.
    static int create(const QString &path, bool isFolder, ZNBookmark *&out);
    // A new bookmark from saved bytes; out null on failure.
    static int load(const QByteArray &bytes, ZNBookmark *&out);

    // An empty bookmark (no path), one reference; fill it with load(info).
    ZNBookmark();

    // Takes path, folder flag, removed mark and token from an info
    // dictionary; on failure the bookmark is unchanged.
    int load(CFDictionaryRef info);
    // A new dictionary (one reference for the caller).
    CFDictionaryRef getInfoCopy() const;
    QByteArray save() const;

    QString path() const { return mPath; }
    void setPath(const QString &path) { mPath = path; }
    bool isFolder() const { return mFolder; }
    void setFolder(bool folder) { mFolder = folder; }
    bool isRemoved() const { return mRemoved; }
    void setRemoved(bool removed) { mRemoved = removed; }
    QByteArray data() const { return mData; }
    void setData(const QByteArray &data) { mData = data; }

    // Access to the item outside a sandbox. This system has no sandbox, so
    // access always exists; check-out and check-in only count.
    int checkout();
    int checkin();
    bool isCheckedOut() const { return mCheckouts > 0; }
    static bool hasSandboxAccess(const QString &path, bool recursive);

protected:
    ~ZNBookmark() override;

private:
    QString mPath;
    bool mFolder = false;
    bool mRemoved = false;
    QByteArray mData;
    int mCheckouts = 0;
};
