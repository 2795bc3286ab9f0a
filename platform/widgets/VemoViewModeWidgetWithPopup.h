#pragma once

#include "platform/widgets/ViewMode.h"

#include <QtWidgets/QWidget>

class QButtonGroup;
class QMenu;
class VemoToolButton;

// The row of view-mode buttons (grid, detail, filmstrip, compare, map) with
// a pop-up button that lists the same modes as a menu, for when the row is
// cut short. One mode is checked at a time; a click on a button or a menu
// entry reports the mode.
class VemoViewModeWidgetWithPopup : public QWidget
{
    Q_OBJECT
public:
    explicit VemoViewModeWidgetWithPopup(QWidget *parent = nullptr);

    // Checks the button of mode without a click; emits
    // viewModeButtonClicked only when emitSignal is true. A hidden or
    // disabled mode, or a number that is no mode, checks the last mode that
    // can be checked instead.
    void setCurrentOrLastButton(int mode, bool emitSignal);
    ViewMode currentViewMode() const;

    void setButtonVisible(ViewMode mode, bool visible);
    bool isButtonVisible(ViewMode mode) const;
    void setButtonEnabled(ViewMode mode, bool enabled);
    VemoToolButton *button(ViewMode mode) const;
    QMenu *popupMenu() const { return mMenu; }

signals:
    void viewModeButtonClicked(ViewMode mode);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void rebuildMenu();
    bool usable(int mode) const;

    QButtonGroup *mGroup;
    VemoToolButton *mPopupButton;
    QMenu *mMenu;
};
