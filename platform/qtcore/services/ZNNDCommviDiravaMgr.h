#pragma once

// The manager of the presets that two products share: it follows the
// settings service's preset messages on a thread of its own. Reference
// counted; started with start() and ended with shutdown().

#include "platform/core/CBaseCore.h"

#include <QtCore/QThread>

class ZNNDServiceParams;

class ZNNDCommviDiravaMgr : public QThread, public CBaseCore {
    Q_OBJECT
public:
    // Keeps a reference on the parameters.
    explicit ZNNDCommviDiravaMgr(ZNNDServiceParams *params);
    ~ZNNDCommviDiravaMgr() override;

    ZNNDServiceParams *params() const { return mParams; }
    // Ends the thread and waits for it.
    int shutdown();
    int stop() { return shutdown(); }

protected:
    void run() override;

private:
    ZNNDServiceParams *mParams;
};
