#pragma once

#include "platform/widgets/VemoWidget.h"

class QLayout;

// A framed area of a pane column: a panel background with an optional
// border, rounded where it starts or ends a group of panes. Besides the
// plain look it has a hovered look and two selection looks, one for the
// pane that is the current target of the editor and one for a pane that
// contains that target.
class VemoFramePane : public VemoWidget
{
    Q_OBJECT
public:
    // Selection looks (paneSelectionState).
    enum SelectionState {
        SelectionNone = 0,
        // The pane holds the target (a layer pane whose filter is the
        // target): a thin accent outline.
        SelectionContainsTarget = 4,
        // The pane is itself the target: a strong accent outline.
        SelectionTarget = 6,
    };
    // Which part of a group the frame draws (setPanePart).
    enum PanePart {
        PartWhole = 0,
        PartHeader = 1,
        PartBody = 2,
        // Only the body background, without border or rounding; for a
        // frame placed inside another.
        PartContent = 3,
    };
    // Margin around the controls of a sub-pane's body.
    static constexpr int kSubPaneMargin = 6;

    explicit VemoFramePane(QWidget *parent = nullptr);

    // 0 plain panel, 1 a darker well, 2 a lighter card; other values plain.
    void setPaneStyle(int style);
    int paneStyle() const { return mPaneStyle; }
    // 0 no border, 1 a one-pixel border.
    void setPaneBorderStyle(int style);
    int paneBorderStyle() const { return mBorderStyle; }
    void setPanePart(int part);
    int panePart() const { return mPanePart; }
    void setBackgroundPaneRole(int role);
    int backgroundPaneRole() const { return mBackgroundRole; }

    // The look of an expanded pane; sub-panes also fold their body.
    virtual void setPaneExpanded(bool expanded);
    bool isPaneExpanded() const { return mExpanded; }
    void setPaneSelectionState(int state);
    int paneSelectionState() const { return mSelectionState; }
    // Selected is the target look; unselected clears any selection look.
    void setPaneSelected(bool selected);
    bool isPaneSelected() const { return mSelectionState != SelectionNone; }
    // A selected pane whose marks are hidden keeps its state but draws none.
    void setPaneSelectionVisible(bool visible);
    bool isPaneSelectionVisible() const { return mSelectionVisible; }
    void setPaneHovered(bool hovered);
    bool isPaneHovered() const { return mHovered; }
    void setPaneIsFirst(bool first);
    bool paneIsFirst() const { return mFirst; }
    void setPaneIsLast(bool last);
    bool paneIsLast() const { return mLast; }

    // Restyles the frame panes of a layout as a group: the first and last
    // visible ones round their outer corners.
    static void updatePaneStates(QLayout *layout);

signals:
    void paneSelectionStateChanged(int state);

protected:
    void paintEvent(QPaintEvent *event) override;
    QColor frameBackground() const;

private:
    int mPaneStyle = 0;
    int mBorderStyle = 0;
    int mPanePart = PartWhole;
    int mBackgroundRole = 0;
    int mSelectionState = SelectionNone;
    bool mSelectionVisible = true;
    bool mExpanded = true;
    bool mHovered = false;
    bool mFirst = false;
    bool mLast = false;
};
