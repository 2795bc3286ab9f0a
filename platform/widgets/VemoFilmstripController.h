#pragma once

// What a filmstrip does: it builds one cell per photo of the model in the
// view's scene, keeps the selection (a set of photos, one of them the most
// selected), and turns clicks and keys in the view into selection changes.
//
// Selection changes made through the controller first ask the selection
// policy, when one is set, with the signed change in the number of selected
// photos; a change the policy refuses is not made. Photos leaving the model
// leave the selection without asking.
//
// Subclasses adapt the cells through finishItemInit and configureBrowserItem
// and the mouse through the two right-click slots. The constructor builds no
// cells (the hooks would not reach a subclass yet): loadItems does, and the
// filmstrip calls it right after it made its controller.
//
// Photos with catalog keys (a strip driven by a leader) can also be selected
// and read back by key. The controller tells apart what the user picks (a
// press on a cell, the arrow keys, a right click: itemPicked) from what
// code selects (no signal beyond browseItemSelectionChanged).

#include "platform/qtcore/services/types/EZNSelectionState.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/widgets/VemoFilmstripTheme.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <utility>
#include <vector>

class IFilmstripLeader;
class QImage;
class QKeyEvent;
class VemoFilmstripItem;
class VemoFilmstripModel;
class VemoGraphicsView;

class VemoFilmstripController : public QObject
{
    Q_OBJECT
public:
    using SelectionChangePolicy = std::function<bool(int change)>;
    // Sees every key pressed in the view first; true when it handled it.
    using KeyOverride = std::function<bool(QKeyEvent *event)>;
    // A key and how it is to take part in the selection.
    using KeyStatePair = std::pair<ZNExploreKey, EZNSelectionState>;

    // centerOnSelection: the most-selected cell is scrolled to the middle of
    // the view after each change, instead of only into view.
    VemoFilmstripController(VemoGraphicsView *view, VemoFilmstripModel *model, QObject *parent = nullptr,
                            bool centerOnSelection = false);
    ~VemoFilmstripController() override;

    VemoGraphicsView *view() const;
    VemoFilmstripModel *model() const;
    bool centersOnSelection() const { return mCenterOnSelection; }

    // Makes the cells of all photos the model holds now (again).
    void loadItems();
    bool sceneEmpty() const { return mItems.empty(); }
    VemoFilmstripItem *itemForRow(int row) const;
    VemoFilmstripItem *itemForPath(const QString &path) const;
    VemoFilmstripItem *itemForKey(const ZNExploreKey &key) const;

    // The leader that drives the strip, if any: not owned, the owner clears
    // it before the leader goes. Setting it configures every cell again.
    void setLeader(IFilmstripLeader *leader);
    IFilmstripLeader *leader() const { return mLeader; }

    // The most-selected photo; empty when nothing is selected.
    QString currentPath() const { return mCurrent; }
    int currentRow() const;
    // Selected photos in strip order.
    QStringList selectedPaths() const;
    int selectedCount() const { return int(mSelected.size()); }
    EZNSelectionState selectionState(const QString &path) const;

    // The same by key; photos without a key are left out.
    // In the order they were selected.
    std::vector<ZNExploreKey> selectionKeys() const;
    void selectionKeys(ZNExploreKey &mostSelected, std::vector<ZNExploreKey> &keys) const;
    ZNExploreKey mostSelectedKey() const;
    // In strip order.
    std::vector<ZNExploreKey> sortedSelectionKeys() const;
    std::vector<ZNExploreKey> sortedKeys() const;

    // Each returns true when the selection changed.
    // Makes the photo the most selected; alone, or added to the selection.
    bool selectPath(const QString &path, bool addToSelection = false);
    bool selectBrowseItem(const ZNExploreKey &key, bool addToSelection = false);
    // Replaces the selection: the key with state kZNSelectionStatePrimary
    // becomes the most selected (without one, the last listed); keys the
    // strip does not hold are left out.
    bool clearAndSetBrowserSelection(const std::vector<KeyStatePair> &keys);
    bool selectRow(int row, bool addToSelection = false);
    // Adds the photo, or takes it out of the selection.
    bool togglePath(const QString &path);
    // Adds the photos from the most-selected one to path, in strip order.
    bool extendSelectionTo(const QString &path);
    bool selectAllBrowseItems();
    bool clearSelectedBrowseItems();
    // Takes the most-selected photo out of the selection; the most recently
    // selected of the rest becomes the most selected.
    bool deselectMostSelected();
    // The photo after or before the most-selected one becomes the only
    // selected photo; with nothing selected, the first photo. False at the
    // ends of the strip.
    bool selectNextBrowseItem();
    bool selectPreviousBrowseItem();
    // The arrow keys of the view.
    void handleRightArrowKeyDown() { selectNextBrowseItem(); }
    void handleLeftArrowKeyDown() { selectPreviousBrowseItem(); }

    void setSelectionChangePolicy(SelectionChangePolicy policy);
    // What the policy answers for a change (true without a policy).
    bool selectionChangeAllowed(int change) const;
    void setKeyOverride(KeyOverride keyOverride);

    void ensureSelectionVisible();
    void horizontallyCenterSelection();
    // Scrolls the focus item into view, or the first of the keys the strip
    // holds when there is no focus item.
    void ensureItemsVisible(const std::vector<ZNExploreKey> &keys, const ZNExploreKey &focus);
    // Repaints the photo's cell.
    void updateItemMetaData(const ZNExploreKey &key);

    void setCellStyle(const VemoFilmstripTheme &theme);
    VemoFilmstripTheme getCellStyle() const { return mTheme; }
    // Thumbnails are shown converted to the display's colour profile when
    // the name is one of the common colour spaces (sRGB, Display P3, Adobe
    // RGB, ProPhoto RGB) or the path of an ICC profile; otherwise as read.
    void setDisplayProfile(const QString &profileName);
    QString displayProfile() const { return mDisplayProfile; }
    // A free text that owners use to tell which job the strip serves.
    void setContext(const QString &context) { mContext = context; }
    QString context() const { return mContext; }

signals:
    void browseItemSelectionChanged();
    void rightClickSignal(QPoint globalPos);
    void itemDoubleClicked(const QString &path);
    // The user made the photo the most selected one: a press on its cell,
    // an arrow, Home or End key, or a right click. Selections made by code
    // are never reported here.
    void itemPicked(const QString &path);
    // The cells were made again for all photos (loadItems, a model reset).
    void itemsInitialized(int count);

protected:
    // Called once for every cell made, before it is configured. The base
    // ties the cell to browseItemSelectionChanged so that it repaints its
    // selection frame.
    virtual void finishItemInit(VemoFilmstripItem *item, int row);
    // Called whenever a cell is (re)configured for its row: name,
    // thumbnail and look.
    virtual void configureBrowserItem(VemoFilmstripItem *item, int row);
    // The photo under the pointer at the last right click; empty over empty
    // space.
    QString rightClickedPath() const { return mRightClickedPath; }

    // Presses on a cell's own controls (its rotate arrows) reach the cell
    // before they become a selection.
    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    // Selects the photo under the pointer unless it is selected already,
    // then emits rightClickSignal.
    virtual void rightClickSlot(QPoint globalPos);
    // A right click with Shift held; the base treats it as a plain one.
    virtual void shiftRightClickSlot(QPoint globalPos);

private:
    bool applySelection(QStringList selected, QString current);
    void announceSelection();
    void onPhotoInserted(int row);
    void onPhotoRemoved(int row);
    void onModelReset();
    void onThumbnailChanged(int row);
    void onItemPressed(VemoFilmstripItem *item, Qt::KeyboardModifiers modifiers);
    void onItemRightClicked(VemoFilmstripItem *item, const QPoint &globalPos, Qt::KeyboardModifiers modifiers);
    void onKeyPressed(QKeyEvent *event);
    // Reports a pick when the user's action made target the most selected.
    void reportPick(const QString &before, const QString &target);
    VemoFilmstripItem *makeItem(int row);
    void makeItems();
    void deleteItems();
    void layoutItems();
    QImage displayImage(const QImage &image) const;

    QPointer<VemoGraphicsView> mView;
    QPointer<VemoFilmstripModel> mModel;
    IFilmstripLeader *mLeader = nullptr;
    bool mCenterOnSelection = false;
    std::vector<VemoFilmstripItem *> mItems;  // owned by the view's scene, in model order
    QStringList mSelected;                    // in the order they were selected
    QString mCurrent;
    QString mRightClickedPath;
    SelectionChangePolicy mPolicy;
    KeyOverride mKeyOverride;
    VemoFilmstripTheme mTheme;
    QString mDisplayProfile;
    QString mContext;
};
