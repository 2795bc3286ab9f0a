#pragma once

#include "files/listeners/ELServiceListener.h"

// Listens to the non-destructive settings service.
class ELNDSvcListener : public ELServiceListener
{
    Q_OBJECT
public:
    using ELServiceListener::ELServiceListener;
};
