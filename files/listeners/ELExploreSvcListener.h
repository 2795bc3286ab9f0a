#pragma once

#include "files/listeners/ELServiceListener.h"

// Listens to the catalog service for changes the application must act on.
class ELExploreSvcListener : public ELServiceListener
{
    Q_OBJECT
public:
    using ELServiceListener::ELServiceListener;

signals:
    // The catalog's account was signed out: the application must quit.
    void logoutAndQuitApp();
};
