#pragma once

// Remote machine-learning inference (image editing on a server).

#include "platform/qtcore/services/ZNCoreMLAuthProvider.h"

#include <QtCore/QString>

#include <memory>

class ZNCoreMLRemoteInferenceService {
public:
    static ZNCoreMLRemoteInferenceService *sharedInstance();

    // An empty url leaves the service without a server.
    int startup(const QString &url, std::shared_ptr<ZNCoreMLAuthProvider> provider);
    int shutdown();
    bool isStarted() const { return mStarted; }
    QString url() const { return mUrl; }
    std::shared_ptr<ZNCoreMLAuthProvider> provider() const { return mProvider; }

private:
    ZNCoreMLRemoteInferenceService() = default;
    bool mStarted = false;
    QString mUrl;
    std::shared_ptr<ZNCoreMLAuthProvider> mProvider;
};
