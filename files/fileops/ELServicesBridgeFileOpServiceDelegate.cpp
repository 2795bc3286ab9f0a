#include "files/fileops/ELServicesBridgeFileOpServiceDelegate.h"

#include "platform/qtcore/services/ZNNDService.h"

ELServicesBridgeFileOpServiceDelegate::ELServicesBridgeFileOpServiceDelegate()
    : mNDService(ZNNDService::sharedInstanceAddRef())
{
}

ELServicesBridgeFileOpServiceDelegate::~ELServicesBridgeFileOpServiceDelegate()
{
    if (mNDService)
        mNDService->Release();
}
