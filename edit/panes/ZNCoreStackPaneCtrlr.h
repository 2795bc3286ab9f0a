#pragma once

// The pane controller of one persona: the registry of the filter classes
// the persona can show, and the list of filter panes it shows now, each
// bound to one bundle of the persona's group, in display order.
//
// Requests of the user interface (add a filter, delete one, drag a pane)
// become undoable stack commands; the model's notifications, which the
// persona forwards, become pane operations (create and bind, drop, move,
// refresh). Where an added filter lands relative to the current target
// (the filter targeting) is decided here.
//
// The controller holds one reference on every listed pane and drops it
// exactly once, when the pane leaves the list (or with the controller).
// The container, stack controller, undo stack and editor controller are
// the persona's; the controller only uses them. GUI thread only.

#include "edit/panes/ZNCoreStackPane.h"
#include "edit/panes/ZNCoreStackPaneInfo.h"
#include "edit/panes/ZNCoreStackPaneSetup.h"
#include "platform/core/CBaseCore.h"
#include "platform/widgets/VemoPanes.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <map>
#include <memory>
#include <vector>

class IZNPreferences;
class PCController;
class TYLUndoStack;
class ZNCoreStackBundle;
class ZNCoreStackBundleInfo;
class ZNCoreStackCtrlr;
class ZNCoreStackGroup;
class ZNCoreStackNode;

class ZNCoreStackPaneCtrlr : public QObject, public CBaseCore
{
    Q_OBJECT
public:
    // The source name failures are logged under.
    static constexpr const char *kLogSource = "Source/Common/Plugin/ZNCoreStackPaneCtrlr.qt";

    ZNCoreStackPaneCtrlr();
    ~ZNCoreStackPaneCtrlr() override;

    // ---- What the persona sets when it is set up (not owned).
    void setStackCtrlr(ZNCoreStackCtrlr *stackCtrlr) { mStackCtrlr = stackCtrlr; }
    ZNCoreStackCtrlr *stackCtrlr() const { return mStackCtrlr; }
    void setUndoStack(TYLUndoStack *undoStack) { mUndoStack = undoStack; }
    TYLUndoStack *undoStack() const { return mUndoStack; }
    void setGroupClassID(const QString &classID) { mGroupClassID = classID; }
    QString groupClassID() const { return mGroupClassID; }
    void setPaneContainer(VemoPanes *container) { mPaneContainer = container; }
    VemoPanes *paneContainer() const { return mPaneContainer; }
    PCController *moduleCtrlr() const { return mModuleCtrlr; }
    void setPersonalityID(const QByteArray &id) { mPersonalityID = id; }
    QByteArray personalityID() const { return mPersonalityID; }
    // Panes ordered by ascending bundle weight instead of stack order.
    void setSortByWeight(bool sort) { mSortByWeight = sort; }
    bool sortByWeight() const { return mSortByWeight; }
    // Select a pane when the panes are shown or the model changes.
    void setAutoSelectPane(bool select) { mAutoSelectPane = select; }
    bool autoSelectPane() const { return mAutoSelectPane; }
    // The class whose pane showPanes opens.
    void setPreferredPaneClassID(const QString &classID) { mPreferredPaneClassID = classID; }
    QString preferredPaneClassID() const { return mPreferredPaneClassID; }
    // A pane selected for a node is also expanded.
    void setForceNewlyCreatedPanelOpen(bool open) { mForceNewlyCreatedPanelOpen = open; }
    bool forceNewlyCreatedPanelOpen() const { return mForceNewlyCreatedPanelOpen; }

    // ---- Registry.
    // Files a class of the persona's group, with the names and picker flags
    // of its bundle information. A class filed already keeps its first
    // entry, which is returned. Null when the stack knows no such class.
    ZNCoreStackPaneInfo *registerPaneInfo(const QString &classID, ZNCoreStackPaneInfo::Factory paneFactory,
                                          bool moveable, bool selectable);
    ZNCoreStackPaneInfo *paneInfoWithClassID(const QString &classID) const;
    // The registry in class-id order (for the filter picker and table).
    const std::map<QString, std::unique_ptr<ZNCoreStackPaneInfo>> &paneInfos() const { return mPaneInfos; }

    // ---- The pane list, driven by the persona.
    // Creates, binds and lists the bundle's pane at index (-1: the
    // bundle's index in its group; ignored while sorting by weight), and
    // with wrapInContainer shows it in the container. 0 also for a class
    // without panes; 1005 no bundle; 1016 no bundle information or no
    // registry entry for its class; 1002 no pane made; or the bind's
    // failure. Nothing is listed on failure.
    int insertPane(ZNCoreStackBundle *bundle, int index, bool wrapInContainer);
    // Drops the node's pane and selects a neighbour while the container
    // shows. 0 also when no pane shows the node; 1005 no node.
    int removePaneForNode(ZNCoreStackNode *node);
    // Moves the node's pane to the gap before index (counted before the
    // move; past the end or negative: last). 1005 no node, 1016 no pane.
    int movePane(ZNCoreStackNode *node, int index);
    // Binds the pane to the node again (no command). 1026 pane or node
    // missing, 1016 class unknown or not registered, or the pane's failure.
    int rebindPane(ZNCoreStackPane *pane, ZNCoreStackBundle *node);
    int rebindPaneAt(int index, ZNCoreStackBundle *node);
    // Every listed pane to its own bundle, in order; stops at the first
    // failure.
    int rebindPanes();
    // Hands every shown pane the editor controller, then keeps it.
    void rebindAllPanes(PCController *moduleCtrlr);
    // Keeps (unbound) the panes of permanent nodes, drops the others, and
    // empties the registry: the persona registers its classes again before
    // panes can be made.
    void purgePanes();
    // Takes the panes of non-permanent nodes out of the container; the
    // list stays.
    void removeAllPanes();
    // Wraps the listed panes the container lacks, collapsed while
    // "DevelopPanesFirstShow" is set, and opens the preferred (or first).
    void showPanes();

    // ---- Requests of the user interface.
    // Adds a filter of the class by the targeting rules (one insert
    // command; a placeholder target is deleted first). bundle is an
    // optional ready-made bundle; group is not consulted, the bundle goes
    // into the persona's group. 1005 (unlogged) for an empty, unknown or
    // unregistered class; 0 when the rules refuse (nothing pushed).
    int insertBundleWithClassID(const QString &classID, ZNCoreStackGroup *group, ZNCoreStackBundle *bundle);
    // Pushes the bundle's delete command. 0; 1005 no bundle.
    int deleteBundle(ZNCoreStackBundle *bundle);

    // ---- Selection and presentation.
    bool selectPaneForNode(ZNCoreStackNode *node);
    void setSelectedPaneForNode(ZNCoreStackNode *node, bool select);
    void selectFirstPaneIfNone();
    void setSelectionVisible(bool visible);
    void ensurePaneVisible(VemoPane *containerPane);
    ZNCoreStackPane *selectedPane() const;
    // Presentation 1 for the target bundle's pane, 0 for the others.
    void updateTargetPresentation(ZNCoreStackBundle *target);
    // Refreshes the panes the changed node affects.
    void updatePanesFor(ZNCoreStackNode *item);
    void updateMaskThumbnails();

    // ---- Queries.
    int paneCount() const { return int(mPanes.size()); }
    ZNCoreStackPane *paneAt(int index) const;
    // The list position of the first pane bound to node; false and the end
    // position when none is.
    bool findPaneForBundle(ZNCoreStackNode *node, int &position) const;
    ZNCoreStackPane *paneWithID(int paneID) const;
    // The container's pane of that id when it is a filter pane.
    ZNCoreStackPane *filterPaneWithID(int paneID) const;
    ZNCoreStackPane *paneWithClassID(const QString &classID) const;
    bool panesMoveable() const;

public slots:
    // A container pane was dragged from index to the gap before index
    // (counted before the move): an undoable move of the bundle.
    void moveBundle(int32_t inSrcIndex, int32_t inDstIndex);

private:
    struct Listed {
        ZNCoreStackPane *pane = nullptr;
        // The pane is also a widget: its Qt parent may delete it first.
        QPointer<ZNCoreStackPane> alive;
    };

    // The information of a class of the persona's group; null without it.
    ZNCoreStackBundleInfo *bundleInfoFor(const QString &classID) const;
    ZNCoreStackPaneSetup setupFor(ZNCoreStackBundle *node, const ZNCoreStackBundleInfo *info,
                                  const ZNCoreStackPaneInfo *entry) const;
    // The weight-sorted or stack-order position of a new pane.
    int insertPosition(const ZNCoreStackPane *pane, ZNCoreStackBundle *bundle, int index) const;
    void wrapPane(ZNCoreStackPane *pane, const ZNCoreStackBundleInfo *info, const ZNCoreStackPaneInfo *entry,
                  int position, bool append);
    void disconnectMoves(ZNCoreStackPane *pane);
    void releasePane(const Listed &listed) const;
    int indexOfNode(const ZNCoreStackNode *node) const;
    bool developPanesFirstShow() const;

    bool mForceNewlyCreatedPanelOpen = false;
    std::map<QString, std::unique_ptr<ZNCoreStackPaneInfo>> mPaneInfos;
    std::vector<Listed> mPanes;
    ZNCoreStackCtrlr *mStackCtrlr = nullptr;
    TYLUndoStack *mUndoStack = nullptr;
    QString mGroupClassID;
    QPointer<VemoPanes> mPaneContainer;
    PCController *mModuleCtrlr = nullptr;
    bool mSortByWeight = false;
    bool mAutoSelectPane = false;
    QByteArray mPersonalityID;
    QString mPreferredPaneClassID;
};
