#pragma once

// The browse controller as the rest of the program reaches it: its
// selection, the metadata edits of the selected photos and the navigator
// controls it shares with the main window. The browse controller exists
// only while the browse module runs.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QString>

#include <vector>

class QImage;
class QJsonObject;
class QWidget;

class IBRController
{
public:
    virtual ~IBRController() = default;

    // Selection and view.
    virtual bool gridContainsKey(const ZNExploreKey &key) = 0;
    // False for the current location itself; true for a folder below it
    // when the view shows nested folders.
    virtual bool isInNestedFolderOfView(const ZNExploreKey &key) = 0;
    virtual void selectItem(const ZNExploreKey &key) = 0;
    virtual ZNExploreKey mostSelectedKey() = 0;
    // The photos a metadata command acts on: the grid selection, or the
    // photo the detail or compare view shows.
    virtual std::vector<ZNExploreKey> targetKeys(int mode, int selection) = 0;
    // image receives a new image owned by the caller, or stays null.
    virtual int readCachedPreview(const ZNExploreKey &key, int width, int height, const QString &profile,
                                  QImage *&image) = 0;

    // One undoable metadata edit of all the keys each.
    virtual void setRating(const std::vector<ZNExploreKey> &keys, int rating) = 0;
    virtual void setLikeDislikeState(const std::vector<ZNExploreKey> &keys, int state) = 0;
    virtual bool setColorLabel(const std::vector<ZNExploreKey> &keys, const QString &label) = 0;

    // The navigator's metadata controls, found through the module host;
    // null when the navigator has none.
    virtual QWidget *ratingWidget() const = 0;
    virtual QWidget *likeDislikeWidget() const = 0;
    virtual QWidget *colorLabelButton() const = 0;

    // A "/camera" request of the local server, for the tethered-shooting
    // pane: the request's JSON object in, the answer's object out. A
    // controller without the pane answers nothing.
    virtual void tetheredShootingRequest(const QJsonObject &request, QJsonObject &response)
    {
        (void)request;
        (void)response;
    }
};
