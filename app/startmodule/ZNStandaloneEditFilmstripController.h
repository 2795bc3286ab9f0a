#pragma once

// The filmstrip controller of the editions that edit photos one by one: the
// strip lists the photos handed to the application, and there is always one
// in hand. Its selection rule keeps at least one photo selected once one
// is; Shift + right click does nothing; the strip scrolls to keep the photo
// in hand centred. In-place edits of a cell (turning it) come with the
// leader that opens the photos; until then a cell shows its photo only.

#include "platform/widgets/VemoFilmstripController.h"

class ZNStandaloneEditFilmstripController : public VemoFilmstripController
{
    Q_OBJECT
public:
    ZNStandaloneEditFilmstripController(VemoGraphicsView *view, VemoFilmstripModel *model, QObject *parent);
    ~ZNStandaloneEditFilmstripController() override;

protected slots:
    void shiftRightClickSlot(QPoint globalPos) override;
};
