#pragma once

// The navigator pane's controller as the modules see it: the photo
// information it shows, its history and snapshot lists, which of its tabs a
// module uses, and the rating, like and colour-label widgets of its info
// page. The main window hands it out (TYLHost::navigatorCtrlr).

class CBaseCore;
class IUserSnapshotCtrlr;
class QString;
class QUndoStack;
class QWidget;
class ZNExploreKey;
struct ZNPhotoInfo;

class TYLNavigatorCtrlr
{
public:
    virtual ~TYLNavigatorCtrlr() = default;

    // ---- Operations, in slot order.

    virtual void showInfoData(const ZNPhotoInfo &info) = 0;
    // An invalid key clears the info lines.
    virtual void showPhotoInfo(const ZNExploreKey &key) = 0;
    virtual void showDocumentInfo(const QString &path, CBaseCore *document, bool flag) = 0;
    virtual void toggleExpanded() = 0;
    virtual void setHistoryEnabled(bool enabled) = 0;
    virtual void setSnapshotsEnabled(bool enabled) = 0;
    virtual void setUndoStack(QUndoStack *stack) = 0;
    // The navigator widget and its tab buttons.
    virtual void setNavigatorEnabled(bool enabled) = 0;
    // The tabs a module of that kind uses.
    virtual void showBrowseTabs(bool infoOnly) = 0;
    virtual void showEditTabs() = 0;
    virtual void showResizeTabs() = 0;
    // The info page's widgets; null while they do not exist.
    virtual QWidget *ratingWidget() = 0;
    virtual QWidget *likeDislikeWidget() = 0;
    virtual QWidget *colorButton() = 0;
    virtual void showUserMetadataWidgets(bool show) = 0;
    virtual void setUserSnapshotCtrlr(IUserSnapshotCtrlr *controller) = 0;

    // ---- Requests without an operation of their own.

    // Selects the header's tab of that name; false when there is none.
    virtual bool selectTab(const QString &tabName) { return false; }
};
