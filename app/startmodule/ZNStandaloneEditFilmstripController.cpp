#include "app/startmodule/ZNStandaloneEditFilmstripController.h"

ZNStandaloneEditFilmstripController::ZNStandaloneEditFilmstripController(VemoGraphicsView *view,
                                                                         VemoFilmstripModel *model, QObject *parent)
    : VemoFilmstripController(view, model, parent, true)
{
    // Refuses a change that leaves nothing selected, and one that adds
    // nothing to an empty selection.
    setSelectionChangePolicy([this](int change) { return selectedCount() + change != 0; });
}

ZNStandaloneEditFilmstripController::~ZNStandaloneEditFilmstripController() = default;

void ZNStandaloneEditFilmstripController::shiftRightClickSlot(QPoint)
{
}
