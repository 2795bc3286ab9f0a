#pragma once

// A settings-service listener that hands the messages to a function: how
// the preview service and the photo-settings cache follow stored (203) and
// removed (208) photo settings. listen() adds one to the service (when the
// service exists), stop() takes it off again.

#include "platform/qtcore/services/IZNNDServiceListener.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <functional>

class ZNNDMessageForwarder : public IZNNDServiceListener {
public:
    using Handler = std::function<void(const QList<ZNNDServiceMsg> &messages)>;

    // A forwarder listening to the service (one reference for the caller),
    // or null when there is no service.
    static ZNNDMessageForwarder *listen(Handler handler)
    {
        ZNNDService *service = ZNNDService::sharedInstanceAddRef();
        if (!service)
            return nullptr;
        auto *forwarder = new ZNNDMessageForwarder(std::move(handler));
        service->addListener(forwarder);
        service->Release();
        return forwarder;
    }
    // Takes the forwarder off the service and drops the caller's reference.
    static void stop(ZNNDMessageForwarder *&forwarder)
    {
        if (!forwarder)
            return;
        if (ZNNDService *service = ZNNDService::sharedInstanceAddRef()) {
            service->removeListener(forwarder);
            service->Release();
        }
        forwarder->Release();
        forwarder = nullptr;
    }

    void receive(const QList<ZNNDServiceMsg> &messages) override
    {
        if (mHandler)
            mHandler(messages);
    }

private:
    explicit ZNNDMessageForwarder(Handler handler) : mHandler(std::move(handler)) {}
    const Handler mHandler;
};
