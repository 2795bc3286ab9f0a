#pragma once

#include <QtWidgets/QMenu>

// The library's menu. With sub-menu triggering on, a click on an entry
// that opens a sub-menu also triggers the sub-menu's own action, so a
// sub-menu can double as a command.
class VemoMenu : public QMenu
{
    Q_OBJECT
public:
    explicit VemoMenu(QWidget *parent = nullptr);
    explicit VemoMenu(const QString &title, QWidget *parent = nullptr);

    void setSubMenuTriggerEnabled(bool enabled);
    bool isSubMenuTriggerEnabled() const { return mSubMenuTrigger; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool mSubMenuTrigger = false;
};

// A menu in the application's menu style (the theme's colours and
// rounded popup), titled title.
VemoMenu *ZNWidgetsCreateStyledMenu(const QString &title, QWidget *parent = nullptr);
// Gives an existing menu the same style.
void ZNWidgetsInitStyledMenu(QMenu *menu);
