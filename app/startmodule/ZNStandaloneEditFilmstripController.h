#pragma once

// The filmstrip controller of the editions that edit photos one by one: the
// strip lists the photos handed to the application, and there is always one
// in hand. Its selection rule keeps at least one photo selected once one
// is; Shift + right click does nothing; the strip scrolls to keep the photo
// in hand centred. While a leader drives the strip, every cell gets the
// leader's edit handler (turning the photo in place); without a leader, or
// with a leader that has none, a cell has no in-place edits.

#include "platform/widgets/VemoFilmstripController.h"

class ZNStandaloneEditFilmstripController : public VemoFilmstripController
{
    Q_OBJECT
public:
    ZNStandaloneEditFilmstripController(VemoGraphicsView *view, VemoFilmstripModel *model, QObject *parent);
    ~ZNStandaloneEditFilmstripController() override;

protected:
    // Ties the cell to the selection signal, so that it repaints its frame.
    void finishItemInit(VemoFilmstripItem *item, int row) override;
    // Gives the cell the leader's edit handler (none without a leader).
    void configureBrowserItem(VemoFilmstripItem *item, int row) override;

protected slots:
    void rightClickSlot(QPoint globalPos) override;
    void shiftRightClickSlot(QPoint globalPos) override;
};
