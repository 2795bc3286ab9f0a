#pragma once

#include "platform/widgets/VemoSubPanes.h"

#include "platform/widgets/VemoPaneHeader.h"

#include <QtCore/QPointer>

class QMenu;
class VemoPane;
class VemoPanes;

// The body of a pane in a pane column: the pane's controls, plus the state
// its header shows (name, editable name, on/off switch, overflow menu) and
// its expanded, user-hidden and height state. The header exists from the
// start; the container pane (VemoPane) that takes this widget as its body
// shows that header above it, so the state is the same in or out of a
// column.
class VemoPaneControlsWidget : public VemoSubPanes
{
    Q_OBJECT
public:
    explicit VemoPaneControlsWidget(QWidget *parent = nullptr);
    ~VemoPaneControlsWidget() override;

    // Unique for the life of the program; the container pane carries the
    // same id.
    int paneID() const { return mPaneID; }
    // The container pane that shows this body, if any.
    VemoPane *pane() const;
    // The header, built on first use with createHeader's widget in it.
    VemoPaneHeader *header();

    void setHeaderName(const QString &name);
    QString headerName() const;
    void setHeaderNameEditable(bool editable);
    bool isHeaderNameEditable() const;

    void setOnOffVisible(bool visible);
    bool isOnOffVisible() const;
    void setOnOffRetainSizeWhenHidden(bool retain);
    // Emits onOffChanged when the state changes.
    void setOnOffChecked(bool checked);
    void setOnOffCheckedAndBlockSignals(bool checked);
    bool isOnOffChecked() const;
    void setOnOffEnabled(bool enabled);
    bool isOnOffEnabled() const;

    void setOverflowMenuVisible(bool visible);
    bool isOverflowMenuVisible() const;
    // Fills and runs the overflow menu at a global position.
    void showOverflowMenu(const QPoint &globalPos);

    // Emits expandedChanged when the state changes; a pane in a container
    // folds its body.
    void setExpanded(bool expanded);
    bool isExpanded() const { return mExpanded; }

    // Whether the user may hide the pane from the column (a Window menu
    // entry), and whether it is hidden; kept in the column's preferences.
    void setUserHidable(bool hidable);
    bool userHidable() const { return mUserHidable; }
    void setUserHidden(bool hidden);
    bool userHidden() const { return mUserHidden; }

    // The selection marks of the container pane.
    void setSelectionVisible(bool visible);

    // The height the body was laid out for; -1 until set.
    virtual void setBaseHeight(int height);
    virtual int baseHeight() const { return mBaseHeight; }
    // The body grew (or shrank) by delta: the base height follows, a fixed
    // height follows, and the column lays out again.
    virtual void autoResizeHeightIncrement(int delta);

    // Called by the column after the pane was added, and before it is taken
    // out.
    virtual void didAddToContainer(VemoPanes *container);
    virtual void willRemoveFromContainer();

public slots:
    void toggleUserHidden();

signals:
    void onOffChanged(bool on);
    void expandedChanged(bool expanded);
    void headerNameChanged(const QString &name);
    void userHiddenChanged(bool hidden);
    void heightIncremented(int delta);

protected:
    // The overflow menu's entries; the default adds none.
    virtual void populateOverflowMenu(QMenu *menu);
    // The user switched the pane on or off (after onOffChanged).
    virtual void onOnOffChanged(bool on);
    // The user renamed the pane; the default emits headerNameChanged.
    virtual void onHeaderNameChanged(const QString &name);
    // Widgets the pane adds to its header and below its body; none by
    // default. Called once, when the header is first needed.
    virtual QWidget *createHeader();
    virtual QWidget *createFooter();

private:
    friend class VemoPane;
    void onHeaderToggled(bool on);
    QWidget *footer();

    int mPaneID;
    QPointer<VemoPaneHeader> mHeader;
    bool mHeaderCreated = false;
    QPointer<QWidget> mFooter;
    bool mFooterCreated = false;
    bool mExpanded = true;
    bool mUserHidable = false;
    bool mUserHidden = false;
    int mBaseHeight = -1;
};
