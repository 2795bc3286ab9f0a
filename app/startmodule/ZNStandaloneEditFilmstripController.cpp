#include "app/startmodule/ZNStandaloneEditFilmstripController.h"

#include "platform/tyl/IFilmstripLeader.h"
#include "platform/widgets/VemoFilmstripItem.h"

ZNStandaloneEditFilmstripController::ZNStandaloneEditFilmstripController(VemoGraphicsView *view,
                                                                         VemoFilmstripModel *model, QObject *parent)
    : VemoFilmstripController(view, model, parent, true)
{
    // Refuses a change that leaves nothing selected, and one that adds
    // nothing to an empty selection. Counted over the selected cells rather
    // than their keys: a strip of plain files (no leader, no keys) keeps the
    // same rule.
    setSelectionChangePolicy([this](int change) { return selectedCount() + change != 0; });
}

ZNStandaloneEditFilmstripController::~ZNStandaloneEditFilmstripController() = default;

void ZNStandaloneEditFilmstripController::finishItemInit(VemoFilmstripItem *item, int row)
{
    VemoFilmstripController::finishItemInit(item, row);
    if (item)
        connect(this, &VemoFilmstripController::browseItemSelectionChanged, item,
                &VemoFilmstripItem::onSelectionChanged, Qt::UniqueConnection);
}

void ZNStandaloneEditFilmstripController::configureBrowserItem(VemoFilmstripItem *item, int row)
{
    VemoFilmstripController::configureBrowserItem(item, row);
    if (!item)
        return;
    // A cell configured after the leader left must not keep the old
    // leader's edits.
    item->setEditHandler(leader() ? leader()->editHandler() : nullptr);
}

void ZNStandaloneEditFilmstripController::rightClickSlot(QPoint globalPos)
{
    VemoFilmstripController::rightClickSlot(globalPos);
}

void ZNStandaloneEditFilmstripController::shiftRightClickSlot(QPoint)
{
}
