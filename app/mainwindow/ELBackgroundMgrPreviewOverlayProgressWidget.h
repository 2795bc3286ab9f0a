#pragma once

#include "files/progress/ELBackgroundMgrProgressWidget.h"

class VemoOverlayProgressWidget;

// The background task manager's second display: the overlay on top of the
// preview. The hand-over to the GUI thread is the progress area's.
class ELBackgroundMgrPreviewOverlayProgressWidget : public ELBackgroundMgrProgressWidget
{
    Q_OBJECT
public:
    explicit ELBackgroundMgrPreviewOverlayProgressWidget(VemoOverlayProgressWidget *overlay);
};
