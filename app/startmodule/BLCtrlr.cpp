#include "app/startmodule/BLCtrlr.h"

#include "app/startmodule/ZNStandaloneEditFilmstripController.h"
#include "platform/widgets/VemoFilmstrip.h"

VemoFilmstripControllerFactory BLCtrlr::createStandaloneFilmstripController()
{
    return [](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *strip) -> VemoFilmstripController * {
        return new ZNStandaloneEditFilmstripController(view, model, strip);
    };
}
