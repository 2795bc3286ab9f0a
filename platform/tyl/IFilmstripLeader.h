#pragma once

// The object that drives a filmstrip: what the strip shows (a result view of
// the catalog), how its items are labelled and drawn, and what a click on an
// item does. Each module has its own leader and gives it to the main
// window's strip (TYLFilmstrip::setLeader). Reference counted.
//
// Three sections, as in TYLHost: the operations in slot order, the other
// names the modules call them by, and nothing else yet. A leader overrides
// the operations of section 1; callers may use either name.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtGui/QImage>

#include <vector>

class QAbstractItemDelegate;
class QSize;
class QString;
class VemoBrowserItemEditHandler;
class ZNExploreResultView;
struct ZNRenderContext;

class IFilmstripLeader : public CBaseCore
{
public:
    // What the strip is told by its leader.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void leaderAttached() {}
        // The leader's items or state changed: the strip reloads them.
        virtual void itemsChanged() = 0;
        // One item changed: the strip repaints it.
        virtual void itemChanged(const ZNExploreKey &key) = 0;
    };

    // ---- 1. Operations, in slot order.

    // The container the leader shows; empty by default.
    virtual ZNExploreKey containerKey() { return ZNExploreKey(); }
    virtual ZNExploreResultView *resultView() = 0;
    // The item's thumbnail at the size; outValid tells whether it is final,
    // outSerial and outExtra what the strip caches it under.
    virtual QImage imageForItem(const ZNExploreKey &key, const QSize &size, ZNRenderContext *renderContext, bool flag,
                                bool *outValid, int *outSerial, int *outExtra) = 0;
    virtual QString labelForItem(const ZNExploreKey &key, int labelType) = 0;
    virtual ZNExploreKey parent(const ZNExploreKey &key) = 0;
    virtual bool isContainer(const ZNExploreKey &key) = 0;
    virtual bool isVideo(const ZNExploreKey &key) = 0;
    virtual ZNQtPath getObjectPathByID(const ZNExploreKey &key) = 0;
    virtual ZNExploreKey getObjectIDByPath(const ZNQtPath &path) = 0;
    virtual int serialForKey(const ZNExploreKey &key) = 0;
    // Not owned; the strip's model.
    virtual void setListener(Listener *listener) = 0;
    virtual void itemClicked(const ZNExploreKey &key) = 0;
    virtual void itemDoubleClicked(const ZNExploreKey &key) = 0;
    // In-place edits of the items; null for none. Not retained for the
    // caller.
    virtual VemoBrowserItemEditHandler *editHandler() = 0;
    // A new delegate that draws the items' metadata, owned by the caller;
    // null for none.
    virtual QAbstractItemDelegate *createMetadataDelegate() = 0;
    // Thumbnails the strip no longer shows (visible false) may be dropped.
    virtual void setPurgeable(const std::vector<ZNExploreKey> &keys, bool visible) = 0;
    virtual bool isActive() = 0;
    virtual bool providesFolderPreviews() { return false; }
    virtual QImage previewForFolder(const ZNExploreKey &key, ZNRenderContext *renderContext, const QSize &size)
    {
        return QImage();
    }
    virtual QImage overlayForItem(const ZNExploreKey &key) { return QImage(); }
    // Clicks on an item's stack badge and on its reject mark.
    virtual void stackClicked(const ZNExploreKey &key) {}
    virtual void cullRejectClicked(const ZNExploreKey &key) {}

    // ---- 2. The same operations under the names modules call them by.

    ZNExploreKey currentLocationKey() { return containerKey(); }
    ZNQtPath pathForKey(const ZNExploreKey &key) { return getObjectPathByID(key); }
    ZNExploreKey keyForPath(const ZNQtPath &path) { return getObjectIDByPath(path); }
    int itemSerial(const ZNExploreKey &key) { return serialForKey(key); }
    void selectItem(const ZNExploreKey &key) { itemClicked(key); }
    void activateItem(const ZNExploreKey &key) { itemDoubleClicked(key); }
    bool isEnabled() { return isActive(); }

protected:
    // Release deletes the object.
    ~IFilmstripLeader() override = default;
};
