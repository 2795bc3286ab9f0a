#pragma once

#include "platform/widgets/VemoToolButton.h"

class QTimer;

// The mask button of a pane header: it shows a thumbnail of the pane's
// mask (an icon set from outside), or the plain mask symbol after
// resetIcon(). It reports the mouse entering at once (mouseEnter), again
// when the mouse has rested on it for a moment (mouseEnterDelayed, for a
// hover preview) and leaving (mouseLeave). A leave before the delay ran
// out cancels the delayed report.
class VemoMaskToolButton : public VemoToolButton
{
    Q_OBJECT
public:
    explicit VemoMaskToolButton(QWidget *parent = nullptr);

    // Milliseconds between mouseEnter and mouseEnterDelayed.
    void setEnterDelay(int ms);
    int enterDelay() const;
    bool isEnterDelayPending() const;

    // Back to the plain mask symbol.
    void resetIcon();
    bool showsPlainIcon() const { return mPlainIcon; }
    // A thumbnail; the plain symbol is drawn over nothing.
    void setThumbnailIcon(const QIcon &icon);

    QSize sizeHint() const override;

signals:
    void mouseEnter();
    void mouseEnterDelayed();
    void mouseLeave();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *mDelay;
    bool mPlainIcon = true;
};
