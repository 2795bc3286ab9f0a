#pragma once

// One HDR request: the photos chosen for it, the checks of their number,
// and the merge. This edition does not merge photos into HDR photos: a
// request with a usable number of photos is answered with a message that
// says so. The number checks and the hand-over of photos by key or by path
// are those of the editions that merge.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;
class TYLHost;
class ZNQtPath;

class BRHDRMgr : public QObject
{
    Q_OBJECT
public:
    // Receives the module to open a created photo in, and its key.
    using OpenInHandler = std::function<void(const QString &pluginID, const ZNExploreKey &key)>;

    // The most photos one merge takes.
    static constexpr int kMaxPhotos = 13;

    explicit BRHDRMgr(QObject *parent = nullptr);
    ~BRHDRMgr() override;

    // Replaces the photos.
    void setItems(std::vector<ZNExploreKey> keys);
    // Empties the photos, then finds each path's photo in the catalog, in
    // order, and appends its key. The first failure ends the loop and is
    // returned (logged unless it is a cancel); the keys found before it
    // stay. 1063 without a catalog.
    int setItemsFromPaths(const QList<ZNQtPath> &paths);
    const std::vector<ZNExploreKey> &keys() const { return mKeys; }

    // The request, with message boxes over parent: fewer than 2 photos or
    // more than kMaxPhotos are refused with a message and 1007. Otherwise
    // the user is told that HDR merging is not part of this edition and
    // the result is 1025 (logged). The handler would receive the created
    // photo; none is created here.
    int createHdr(QWidget *parent, OpenInHandler handler = {});

    // Shows the created photo and opens it in the module; the start
    // module's manager replaces both.
    virtual int openIn(const std::string &pluginID);
    virtual int revealResult(const ZNExploreKey &key);

    // The main window's host interface, set by the caller; may be null.
    TYLHost *host = nullptr;

protected:
    static void showMessage(QWidget *parent, const QString &title, const QString &text);

    std::vector<ZNExploreKey> mKeys;
    ZNExploreKey mSavedKey;
};
