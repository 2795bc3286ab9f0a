#include "platform/qtcore/services/ZNCoreMLRemoteInferenceService.h"

// Thin stand-in: records the address and the provider; it sends no request.

ZNCoreMLRemoteInferenceService *ZNCoreMLRemoteInferenceService::sharedInstance()
{
    static ZNCoreMLRemoteInferenceService instance;
    return &instance;
}

int ZNCoreMLRemoteInferenceService::startup(const QString &url, std::shared_ptr<ZNCoreMLAuthProvider> provider)
{
    mUrl = url;
    mProvider = std::move(provider);
    mStarted = true;
    return 0;
}

int ZNCoreMLRemoteInferenceService::shutdown()
{
    mStarted = false;
    mProvider.reset();
    return 0;
}
