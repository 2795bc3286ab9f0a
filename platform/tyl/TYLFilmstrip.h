#pragma once

// The main window's filmstrip as the modules see it: the selection, the
// thumbnails and metadata of its items, the undoable edits of the selection
// and the strip's look. Reference counted (AddRef, Release); a module gets it
// from the host (TYLHost::filmstrip) and keeps no reference of its own
// beyond the call.
//
// Three sections, as in TYLHost: the operations in slot order (abstract but
// hasItems and setKeyOverride), the other names modules call them by, and
// nothing else yet.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>

#include <functional>
#include <vector>

struct __CFData;
class IFilmstripLeader;
class IZNNDProgressProvider;
class QKeyEvent;
class QObject;
class QString;
class TYLPluginInterface;
class TYLUndoStack;
class VemoBrowserPreviewParams;
class VemoBrowserTheme;
class ZNNDPresetWrapper;
struct BItemMetadataParams;

class TYLFilmstrip : public CBaseCore
{
public:
    // ---- 1. Operations, in slot order.

    // The container the strip's leader shows; an empty key without a leader.
    virtual ZNExploreKey containerKey() = 0;
    virtual void setLeader(IFilmstripLeader *leader) = 0;
    virtual void setCellStyle(VemoBrowserTheme *theme) = 0;
    virtual VemoBrowserTheme *cellStyle() = 0;
    // Shows or hides the strip in the main window (stored).
    virtual void setExpanded(bool expanded) = 0;
    // Replaces the selection: the primary item, then the others.
    virtual void setSelection(const ZNExploreKey &primary, const std::vector<ZNExploreKey> &others) = 0;
    virtual void selectionKeys(ZNExploreKey &primary, std::vector<ZNExploreKey> &keys) = 0;
    virtual ZNExploreKey mostSelectedKey() = 0;
    virtual std::vector<ZNExploreKey> sortedSelectionKeys() = 0;
    virtual void ensureItemsVisible(const std::vector<ZNExploreKey> &keys, const ZNExploreKey &focus) = 0;
    virtual bool isExpanded() = 0;
    virtual bool selectAll() = 0;
    virtual bool clearSelection() = 0;
    // Only when more than one item is selected.
    virtual void deselectMostSelected() = 0;
    virtual bool hasItems() { return true; }
    // An invalid key clears the selection.
    virtual void selectItem(const ZNExploreKey &key) = 0;
    virtual void setSettingsForPhoto(const ZNExploreKey &key, ZNNDPresetWrapper *settings) = 0;
    virtual void setPhotoThumbnail(const ZNExploreKey &key, ZNNDPresetWrapper *settings) = 0;
    virtual void setPhotoThumbnail(const ZNExploreKey &key, VemoBrowserPreviewParams *params) = 0;
    // Drops the item's thumbnail and renders its preview again.
    virtual void reprocessPreview(const ZNExploreKey &key) = 0;
    virtual void updateItemMetaData(const ZNExploreKey &key) = 0;
    // The stack may be null. 0, 1007 when the user declined, or the failure.
    virtual int deleteSelection(TYLUndoStack *stack, bool mostSelectedOnly) = 0;
    // Undoable edits of the selection: a rating 0 to 5, a colour label by
    // its index (0 none), a like flag (4 like, 2 dislike, 0 none).
    virtual int setSelectionRating(TYLUndoStack *stack, int rating) = 0;
    virtual int setSelectionColor(TYLUndoStack *stack, int labelIndex) = 0;
    // The active module, its undo stack and a progress display for long
    // settings work (referenced while held).
    virtual void setClient(TYLPluginInterface *client, TYLUndoStack *stack, IZNNDProgressProvider *progress) = 0;
    // Only while the strip takes input.
    virtual void selectPreviousItem() = 0;
    virtual void selectNextItem() = 0;
    virtual void rotate90CW() = 0;
    virtual void rotate90CCW() = 0;
    // Told the signed change of the number of selected items; false refuses
    // the change.
    virtual void setSelectionChangePolicy(std::function<bool(int)> policy) = 0;
    // Sees the strip's key events first; true consumes one.
    virtual void setKeyOverride(std::function<bool(QKeyEvent *)> keyOverride) {}
    // The strip's itemsInitialized(int) signal, to a SLOT() string.
    virtual bool connectItemsInitialized(QObject *receiver, const char *method) = 0;
    virtual bool disconnectItemsInitialized(QObject *receiver, const char *method) = 0;
    virtual void createPhotoVersion(std::vector<ZNExploreKey> &keys, const QList<const __CFData *> &settings) = 0;
    virtual void horizontallyCenterSelection() = 0;
    virtual void setUserFlag(TYLUndoStack *stack, int flag) = 0;
    // A non-empty context keeps the strip from ending with nothing selected.
    virtual void setContext(const QString &context) = 0;
    // Told whenever the main window shows or hides the strip.
    virtual void setVisibilityCallback(std::function<void(bool)> callback) = 0;
    virtual void setDisplayProfile(const QString &profileName) = 0;
    virtual void setMetadata(const ZNExploreKey &key, const BItemMetadataParams &params) = 0;

    // ---- 2. The same operations under the names modules call them by.

    void selectNext() { selectNextItem(); }
    void selectPrevious() { selectPreviousItem(); }
    void centerSelection() { horizontallyCenterSelection(); }
    void refreshThumbnail(const ZNExploreKey &key) { reprocessPreview(key); }
    void updateItemMetadata(const ZNExploreKey &key) { updateItemMetaData(key); }
    void setItemMetadata(const ZNExploreKey &key, const BItemMetadataParams &params) { setMetadata(key, params); }

protected:
    // Release deletes the object.
    ~TYLFilmstrip() override = default;
};
