#pragma once

#include "platform/widgets/VemoProgressWidgetBase.h"

// A progress display laid over its parent widget (the preview): a
// translucent veil over the whole parent with a panel in the middle that
// shows a text and a bar. It follows the parent's size and is not part of
// any layout. Clicks pass through to the parent unless a modal progress is
// pushed.
class VemoOverlayProgressWidget : public VemoProgressWidgetBase
{
    Q_OBJECT
public:
    explicit VemoOverlayProgressWidget(QWidget *parent = nullptr);

    // The middle panel, in this widget's coordinates.
    QRect panelRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void modalChanged(bool modal) override;
    bool event(QEvent *event) override;

private:
    void followParent();
};
