#pragma once

// How a filmstrip gets a controller of its owner's choosing: the factory
// gets the strip's view and model and the strip itself (to be the Qt parent)
// and returns a new controller, or null when it cannot make one.

#include <functional>

class VemoFilmstrip;
class VemoFilmstripController;
class VemoFilmstripModel;
class VemoGraphicsView;

using VemoFilmstripControllerFactory =
    std::function<VemoFilmstripController *(VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *strip)>;
