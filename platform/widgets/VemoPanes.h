#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "platform/widgets/VemoPane.h"

class IVemoPanePreferences;
class QAbstractButton;
class QVBoxLayout;
class VemoPaneControlsWidget;

// A column of panes (VemoPane). Each pane is a header (disclosure triangle,
// name; a click on the triangle folds the pane) over a body. The column
// keeps one selected pane, lets the user reorder moveable panes by
// dragging their headers, and in solo mode keeps one pane open at a time.
// Whether a pane is expanded, and whether the user hid it altogether, is
// kept in the pane preferences under the column's group and the pane's
// name (the controls body's object name, else its header name); a pane
// added later, or a column given its preferences later, starts in the
// state kept there.
class VemoPanes : public QWidget
{
    Q_OBJECT
public:
    explicit VemoPanes(QWidget *parent = nullptr);
    ~VemoPanes() override;

    // Holds a reference to preferences; null lets go of it.
    void setPreferences(IVemoPanePreferences *preferences);
    IVemoPanePreferences *preferences() const { return mPreferences; }
    // The group the states are kept under; the object name when not set.
    void setPreferencesGroup(const QString &group);
    QString preferencesGroup() const;

    // Puts pane at index (past the end or negative: last) and returns its
    // index. The column takes the pane as a child. updateLayout false
    // leaves the geometry update to a later call (several inserts).
    int insertPane(VemoPane *pane, int index, bool updateLayout = true);
    int addPane(VemoPane *pane) { return insertPane(pane, -1, true); }
    // Wraps a controls widget into a new pane at the end.
    VemoPane *addControlsWidget(VemoPaneControlsWidget *controls);
    VemoPane *insertControlsWidget(VemoPaneControlsWidget *controls, int index);
    // A pane named title over a plain body.
    int addPane(const QString &title, QWidget *body);
    int insertPane(int index, const QString &title, QWidget *body);

    // Deletes the pane and its body.
    void removePane(VemoPane *pane);
    // Takes the controls widget's pane out and deletes it; the controls
    // widget is left without a parent for its owner.
    void removeControlsWidget(VemoPaneControlsWidget *controls);
    // Moves pane to the gap before index, counted before the move; an index
    // past the end or negative moves it to the end.
    void movePane(VemoPane *pane, int index, bool updateLayout = true);

    int paneCount() const { return int(mPanes.size()); }
    VemoPane *paneAt(int index) const;
    int indexOfPane(const VemoPane *pane) const;
    int indexOfPane(const QString &headerName) const;
    int indexOfBody(const QWidget *body) const;
    VemoPane *paneWithID(int paneID) const;
    VemoPaneControlsWidget *controlsWidgetAtIndex(int index) const;
    QWidget *paneBody(int index) const;
    QString paneTitle(int index) const;
    // The pane index of a y position in the column's coordinates: the gap
    // the position lies closest to, from 0 to paneCount.
    int gapAt(int y) const;

    void setPaneExpanded(int index, bool expanded);
    bool isPaneExpanded(int index) const;
    void setPaneUserHidden(int index, bool hidden);
    bool isPaneUserHidden(int index) const;

    VemoPane *selectedPane() const { return mSelected; }
    // Null clears the selection; a pane that is not selectable is refused.
    void setSelectedPane(VemoPane *pane);
    void clearSelection() { setSelectedPane(nullptr); }
    // Shows or hides the selected pane's marks, the selection kept.
    void setPaneSelectionVisible(bool visible);
    bool isPaneSelectionVisible() const { return mSelectionVisible; }

    void setPanesMoveable(bool moveable);
    bool panesMoveable() const { return mMoveable; }
    // Solo mode: expanding a pane folds every other one.
    void setSoloPaneEnabled(bool enabled);
    bool isSoloPaneEnabled() const { return mSolo; }
    void setPaneStyle(int style);
    int paneStyle() const { return mPaneStyle; }

    // Scrolls the enclosing scroll area so the pane (or any widget inside
    // the column) shows.
    void ensurePaneVisible(VemoPane *pane);
    void ensureWidgetVisible(QWidget *widget);

signals:
    void paneExpandedChanged(int index, bool expanded);
    void selectedPaneChanged(VemoPane *pane);
    void updateGeometryComplete();

private:
    void applyStoredState(VemoPane *pane);
    void onPaneExpanded(VemoPane *pane, bool expanded);
    void finishLayout();
    QString preferenceName(const VemoPane *pane) const;

    QList<VemoPane *> mPanes;
    QVBoxLayout *mLayout;
    IVemoPanePreferences *mPreferences = nullptr;
    QString mGroup;
    QPointer<VemoPane> mSelected;
    bool mSelectionVisible = true;
    bool mMoveable = true;
    bool mSolo = false;
    int mPaneStyle = 0;
};
