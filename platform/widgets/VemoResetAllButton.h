#pragma once

#include "platform/widgets/VemoButton.h"

// A compact icon button of the footer bar for the module-wide "all
// settings" commands (reset all, sync all). Without an icon of its own it
// shows a circular reset arrow. Its face appears only under the mouse.
class VemoResetAllButton : public VemoButton
{
    Q_OBJECT
public:
    explicit VemoResetAllButton(QWidget *parent = nullptr);

protected:
    void paintFallbackIcon(QPainter &painter, const QRectF &rect, const QColor &color) override;
    bool hasFallbackIcon() const override { return true; }
};
