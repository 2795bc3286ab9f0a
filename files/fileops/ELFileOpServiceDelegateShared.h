#pragma once

// The application's own delegate of the file-operation service, registered
// right after the services bridge. It reacts to nothing itself: it holds the
// second place in the call order, ahead of the browse module's delegates.

#include "files/fileops/ELFileOpServiceDelegate.h"

#include <QtCore/QObject>

class ELFileOpServiceDelegateShared : public QObject, public ELFileOpServiceDelegate
{
    Q_OBJECT
public:
    ELFileOpServiceDelegateShared() = default;

    int order() const override { return 1; }
};
