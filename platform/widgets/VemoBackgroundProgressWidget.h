#pragma once

#include "platform/widgets/VemoProgressWidgetBase.h"

// The footer bar's quiet progress display for background jobs: a line of
// text and a thin bar, shown only while jobs run.
class VemoBackgroundProgressWidget : public VemoProgressWidgetBase
{
    Q_OBJECT
public:
    explicit VemoBackgroundProgressWidget(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
