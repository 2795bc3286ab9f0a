#pragma once

// Remote machine-learning inference (image editing on a server). This build
// sends nothing over the network: the service only accepts a server on this
// machine (a loopback address), for development and tests, and an empty
// address leaves it off.

#include "platform/qtcore/services/ZNCoreMLAuthProvider.h"

#include <QtCore/QString>

#include <memory>

class ZNCoreMLRemoteInferenceService {
public:
    static ZNCoreMLRemoteInferenceService *sharedInstance();

    // 0: started, or (for an empty url) left off. 1005 for an address that is
    // not an http(s) url of a loopback host: the service stays off.
    int startup(const QString &url, std::shared_ptr<ZNCoreMLAuthProvider> provider);
    int shutdown();
    bool isStarted() const { return mStarted; }
    QString url() const { return mUrl; }
    std::shared_ptr<ZNCoreMLAuthProvider> provider() const { return mProvider; }

    static bool isLoopbackUrl(const QString &url);

private:
    ZNCoreMLRemoteInferenceService() = default;
    bool mStarted = false;
    QString mUrl;
    std::shared_ptr<ZNCoreMLAuthProvider> mProvider;
};
