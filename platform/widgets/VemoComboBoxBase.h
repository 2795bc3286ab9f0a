#pragma once

#include <QtWidgets/QComboBox>

// The library's combo box. While its list is open, moving over an entry
// emits highlighted(int) (so a pane can preview it), picking one emits
// activated(int), and the list closing, picked or not, emits hidingPopup().
// hidingPopup comes from the event loop right after the close, so on a pick
// it always follows activated.
class VemoComboBoxBase : public QComboBox
{
    Q_OBJECT
public:
    explicit VemoComboBoxBase(QWidget *parent = nullptr);

    // Sets the index without any signal.
    void setCurrentIndexAndBlockSignals(int index);
    bool isPopupVisible() const { return mPopupShown; }

    void showPopup() override;
    void hidePopup() override;

signals:
    void showingPopup();
    void hidingPopup();

private:
    bool mPopupShown = false;
};
