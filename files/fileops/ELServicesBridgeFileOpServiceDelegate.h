#pragma once

// The first delegate of the file-operation service: it keeps the catalog,
// the preview service and the settings service in step with what file
// operations change on disk. It holds the settings service for its whole
// life.

#include "files/fileops/ELFileOpServiceDelegate.h"

class ZNNDService;

class ELServicesBridgeFileOpServiceDelegate : public ELFileOpServiceDelegate
{
public:
    ELServicesBridgeFileOpServiceDelegate();
    ~ELServicesBridgeFileOpServiceDelegate() override;

    // Called before every other delegate.
    int order() const override { return 0; }

    // Null when no settings service runs.
    ZNNDService *settingsService() const { return mNDService; }

    // The notifications keep the defaults for now: pausing previews and the
    // folder watcher, stack and album upkeep and preview rekeying come when
    // the preview service, the watcher and the catalog's change bus offer
    // those calls.

private:
    ZNNDService *mNDService = nullptr;
};
