#include "platform/widgets/VemoWidget.h"

VemoWidget::VemoWidget(QWidget *parent)
    : QWidget(parent)
{
}

VemoWidget::~VemoWidget() = default;

void VemoWidget::setTabFocusList(const QList<QWidget *> &widgets)
{
    mTabFocusList.clear();
    for (QWidget *widget : widgets)
        if (widget)
            mTabFocusList.append(widget);
}

QList<QWidget *> VemoWidget::tabFocusList() const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &widget : mTabFocusList)
        if (widget)
            result.append(widget);
    return result;
}

void VemoWidget::setTabFocusChildrenOnly(bool childrenOnly)
{
    mChildrenOnly = childrenOnly;
}

bool VemoWidget::focusNextPrevChild(bool next)
{
    const QList<QWidget *> list = tabFocusList();
    QWidget *current = focusWidget();
    if (!list.isEmpty()) {
        int at = -1;
        for (int i = 0; i < list.size(); ++i)
            if (list[i] == current || list[i]->isAncestorOf(current))
                at = i;
        if (at >= 0) {
            const int n = int(list.size());
            for (int step = 1; step <= n; ++step) {
                QWidget *candidate = list[((at + (next ? step : -step)) % n + n) % n];
                if (candidate->isVisible() && candidate->isEnabled()) {
                    candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    return true;
                }
            }
            return true;
        }
    }
    if (mChildrenOnly && current && isAncestorOf(current)) {
        // Walk Qt's focus chain but stay inside this widget.
        QWidget *candidate = current;
        do {
            candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
            if (candidate != this && isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled()
                && (candidate->focusPolicy() & Qt::TabFocus)) {
                candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        } while (candidate && candidate != current);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}
