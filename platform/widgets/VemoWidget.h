#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

// A widget whose Tab key walks a list of controls it is given, in that
// order, instead of Qt's creation order; or, with children-only on, stays
// among its own descendants.
class VemoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VemoWidget(QWidget *parent = nullptr);
    ~VemoWidget() override;

    // The controls Tab visits, in order; the last one leads back to the
    // first. Widgets that are hidden or disabled are skipped.
    void setTabFocusList(const QList<QWidget *> &widgets);
    QList<QWidget *> tabFocusList() const;
    void setTabFocusChildrenOnly(bool childrenOnly);
    bool tabFocusChildrenOnly() const { return mChildrenOnly; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QList<QPointer<QWidget>> mTabFocusList;
    bool mChildrenOnly = false;
};
