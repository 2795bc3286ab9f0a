#pragma once

// The main window's filmstrip as the modules see it (TYLFilmstrip): a
// reference-counted wrapper around the window's strip and its controller.
// It forwards the selection, keyboard and look operations to the
// controller, keeps the context's selection rule (with a context set, the
// strip never ends with nothing selected), and tells an interested module
// when the window shows or hides the strip.
//
// With a leader set, the leader decides what the strip shows: the keys of
// its result view, in order, each with the path the leader gives for it,
// and the thumbnails it renders. The wrapper listens to the leader (its
// items changed: the strip reloads; one item changed, on whatever thread:
// its thumbnail is asked for again on the GUI thread) and tells it what the
// user picks. One cell per key: a key listed twice, or a second key for a
// path already shown, gets no cell of its own, and a key the leader gives no
// path for is not shown.
//
// The strip is not owned and may go first; every operation then does
// nothing. Edits this edition does not offer (ratings, labels, flags,
// versions, deleting, settings thumbnails, metadata) are logged once and
// refused.

#include "platform/tyl/IFilmstripLeader.h"
#include "platform/tyl/TYLFilmstrip.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

class QKeyEvent;
class VemoFilmstrip;
class VemoFilmstripController;
class VemoFilmstripModel;
struct VemoFilmstripTheme;

class ELFilmstrip : public QObject, public TYLFilmstrip, private IFilmstripLeader::Listener
{
    Q_OBJECT
public:
    static constexpr int kNotAvailable = 1025;

    // The strip's controller must exist already.
    explicit ELFilmstrip(VemoFilmstrip *strip);

    VemoFilmstrip *strip() const;
    // Not retained for the caller.
    IFilmstripLeader *leader() const { return mLeader; }

    // How the window shows, hides and reports the strip (stored in the
    // settings there). Without them the wrapper only remembers the state.
    void setExpandHandlers(std::function<void(bool)> setExpanded, std::function<bool()> isExpanded);

    // The look of the strip's cells as a plain value.
    void setBrowserTheme(const VemoFilmstripTheme &theme);
    // The strip's current look; the default look without a controller.
    VemoFilmstripTheme browserTheme() const;

    // The main window calls this after showing or hiding the strip.
    void notifyVisibilityChanged(bool visible);

    // ---- TYLFilmstrip
    ZNExploreKey containerKey() override;
    // Retains the leader and gives back the old one; the strip then shows
    // the leader's items (none without a leader).
    void setLeader(IFilmstripLeader *leader) override;
    // Retains the theme and applies its look.
    void setCellStyle(VemoBrowserTheme *theme) override;
    // The theme last set, or one describing the current look; not retained
    // for the caller.
    VemoBrowserTheme *cellStyle() override;
    void setExpanded(bool expanded) override;
    void setSelection(const ZNExploreKey &primary, const std::vector<ZNExploreKey> &others) override;
    void selectionKeys(ZNExploreKey &primary, std::vector<ZNExploreKey> &keys) override;
    ZNExploreKey mostSelectedKey() override;
    std::vector<ZNExploreKey> sortedSelectionKeys() override;
    void ensureItemsVisible(const std::vector<ZNExploreKey> &keys, const ZNExploreKey &focus) override;
    bool isExpanded() override;
    bool selectAll() override;
    bool clearSelection() override;
    // Only when more than one photo is selected: the most selected one
    // leaves the selection.
    void deselectMostSelected() override;
    // False only when the strip shows no photo.
    bool hasItems() override;
    void selectItem(const ZNExploreKey &key) override;
    void setSettingsForPhoto(const ZNExploreKey &key, ZNNDPresetWrapper *settings) override;
    void setPhotoThumbnail(const ZNExploreKey &key, ZNNDPresetWrapper *settings) override;
    void setPhotoThumbnail(const ZNExploreKey &key, VemoBrowserPreviewParams *params) override;
    // Drops the thumbnail and asks the leader (or the file) again.
    void reprocessPreview(const ZNExploreKey &key) override;
    // Repaints the photo's cell.
    void updateItemMetaData(const ZNExploreKey &key) override;
    int deleteSelection(TYLUndoStack *stack, bool mostSelectedOnly) override;
    int setSelectionRating(TYLUndoStack *stack, int rating) override;
    int setSelectionColor(TYLUndoStack *stack, int labelIndex) override;
    void setClient(TYLPluginInterface *client, TYLUndoStack *stack, IZNNDProgressProvider *progress) override;
    // Only while the strip's view takes input.
    void selectPreviousItem() override;
    void selectNextItem() override;
    // The selection turned through the leader's edit handler; nothing
    // without one.
    void rotate90CW() override;
    void rotate90CCW() override;
    void setSelectionChangePolicy(std::function<bool(int)> policy) override;
    void setKeyOverride(std::function<bool(QKeyEvent *)> keyOverride) override;
    bool connectItemsInitialized(QObject *receiver, const char *method) override;
    bool disconnectItemsInitialized(QObject *receiver, const char *method) override;
    void createPhotoVersion(std::vector<ZNExploreKey> &keys, const QList<const __CFData *> &settings) override;
    void horizontallyCenterSelection() override;
    void setUserFlag(TYLUndoStack *stack, int flag) override;
    // A non-empty context installs the rule that the selection never
    // becomes empty; an empty one removes every rule.
    void setContext(const QString &context) override;
    void setVisibilityCallback(std::function<void(bool)> callback) override;
    void setDisplayProfile(const QString &profileName) override;
    void setMetadata(const ZNExploreKey &key, const BItemMetadataParams &params) override;

signals:
    // A right click on the strip: the place for the strip's context menu,
    // in global coordinates.
    void contextMenuRequested(const QPoint &globalPos);

public slots:
    void onRightClickSlot(QPoint posn);

protected:
    // Release deletes the object; it stops listening to the leader, gives
    // it back and empties the strip of its items.
    ~ELFilmstrip() override;

private:
    // IFilmstripLeader::Listener. itemsChanged reloads at once on the GUI
    // thread (callers select the new items right after) and is passed there
    // from other threads; itemChanged is always queued to the GUI thread.
    void itemsChanged() override;
    void itemChanged(const ZNExploreKey &key) override;

    VemoFilmstripController *controller() const;
    VemoFilmstripModel *model() const;
    void reloadFromLeader();
    void askLeaderForThumbnail(int row);
    void refreshThumbnail(const ZNExploreKey &key);
    void onItemPicked(const QString &path);
    void onItemDoubleClicked(const QString &path);
    void tellLeader(const QString &path, void (IFilmstripLeader::*operation)(const ZNExploreKey &));
    void rotateSelection(bool clockwise);
    void detachLeader();

    QPointer<VemoFilmstrip> mStrip;
    IFilmstripLeader *mLeader = nullptr;
    VemoBrowserTheme *mTheme = nullptr;
    std::function<void(bool)> mVisibilityCallback;
    std::function<void(bool)> mSetExpanded;
    std::function<bool()> mIsExpanded;
    bool mExpanded = false;
};
