#pragma once

#include <QtWidgets/QToolBar>

class QAbstractButton;
class QButtonGroup;

// A fixed tool well: a toolbar that cannot be moved or floated, draws no
// panel of its own (the bar it sits on shows through) and holds buttons.
// With the button group on, its checkable buttons are exclusive.
class VemoToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit VemoToolbar(Qt::Orientation orientation, QWidget *parent = nullptr);

    void addButton(QAbstractButton *button);
    // Inserts before the item at index; an index past the end appends.
    void insertButton(int index, QAbstractButton *button);
    void removeButton(QAbstractButton *button);
    QList<QAbstractButton *> buttons() const;

    void setButtonGroupEnabled(bool enabled);
    bool isButtonGroupEnabled() const { return mGroupEnabled; }
    QButtonGroup *buttonGroup() const { return mGroup; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QButtonGroup *mGroup;
    bool mGroupEnabled = true;
};
