#pragma once

// What a browser cell does when the user edits its photo in place (the
// rotate arrows, stars, label and flag controls drawn on the cell). The cell
// only collects the gesture; the handler decides what the edit means for the
// photos and carries it out. Reference counted: a cell keeps a reference to
// the handler it was given.
//
// Results: 0 done, 1025 an edit this handler does not support, other codes
// failures of the edit.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class VemoBrowserItemEditHandler : public CBaseCore
{
public:
    static constexpr int kNotSupported = 1025;

    // The edits every handler answers.
    // Stars 0 to 5.
    virtual int setRating(const std::vector<ZNExploreKey> &keys, int stars) = 0;
    // A quarter turn of each photo.
    virtual int rotate(const std::vector<ZNExploreKey> &keys, bool clockwise) = 0;
    // A colour label by its index in the label list (0 none).
    virtual int setColorLabel(const std::vector<ZNExploreKey> &keys, int labelIndex) = 0;
    // 4 like, 2 dislike, 0 none.
    virtual int setLikeFlag(const std::vector<ZNExploreKey> &keys, int flag) = 0;
    // The name edited under the thumbnail.
    virtual int rename(const ZNExploreKey &key, const QString &name) = 0;

    // Edits few handlers support: kNotSupported unless overridden.
    virtual int flip(const std::vector<ZNExploreKey> &keys, bool horizontal);
    virtual int setCaption(const std::vector<ZNExploreKey> &keys, const QString &caption);
    virtual int setTitle(const std::vector<ZNExploreKey> &keys, const QString &title);
    virtual int addKeywords(const std::vector<ZNExploreKey> &keys, const QStringList &keywords);
    virtual int removeKeywords(const std::vector<ZNExploreKey> &keys, const QStringList &keywords);

protected:
    // Release deletes the object.
    ~VemoBrowserItemEditHandler() override;
};
