#pragma once

// The start module's controller: where photos given to a single-purpose
// edition turn into opened documents.

#include "platform/widgets/VemoFilmstripControllerFactory.h"

class BLCtrlr
{
public:
    // The filmstrip controller of the editions that edit photos one by one:
    // a factory that makes a ZNStandaloneEditFilmstripController on the
    // strip's view and model, with the strip as its parent.
    static VemoFilmstripControllerFactory createStandaloneFilmstripController();
};
