#pragma once

#include "platform/widgets/VemoStepSliderWidget.h"
#include "platform/widgets/ZNCoreViewMode.h"

class QActionGroup;
class VemoToolButton;

// The magnification slider of a preview, with a zoom-stop shortcut button
// in front of it: the button names one zoom stop ("Fit", "100%", ...);
// clicking it asks for that stop, and its menu chooses which stop the
// shortcut goes to.
class VemoZoomSliderWidget : public VemoStepSliderWidget
{
    Q_OBJECT
public:
    explicit VemoZoomSliderWidget(QWidget *parent = nullptr);

    // Emits zoomStopShortcutChanged when the stop differs from the present
    // one; a value that is no zoom stop is ignored.
    void setZoomStopShortcut(ZNCoreViewMode mode);
    ZNCoreViewMode zoomStopShortcut() const { return mShortcut; }
    VemoToolButton *shortcutButton() const { return mShortcutButton; }

signals:
    void zoomStopShortcutChanged(ZNCoreViewMode mode);
    // The shortcut button was clicked: zoom to this stop.
    void zoomStopShortcutClicked(ZNCoreViewMode mode);

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateShortcutButton();

    ZNCoreViewMode mShortcut = kZNCoreViewMode100;
    VemoToolButton *mShortcutButton;
    QActionGroup *mChoices;
};
