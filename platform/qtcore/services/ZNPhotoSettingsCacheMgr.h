#pragma once

// The shared cache of rendered intermediate results that photo settings
// refer to (so that equal settings on many photos are computed once).

#include "platform/qtcore/services/types/ZNNDServiceMsg.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class ZNPhotoSettingsCacheMgr {
public:
    // Called with the settings service's messages, on the service's thread.
    using Callback = std::function<void(const QList<ZNNDServiceMsg> &messages)>;

    static ZNPhotoSettingsCacheMgr *sharedInstance();

    int initialize(const QString &productName);
    int shutdown();
    bool isInitialized() const { return mInitialized; }
    void setCB(Callback callback);
    const Callback &callback() const { return mCallback; }
    int purge();

private:
    ZNPhotoSettingsCacheMgr() = default;
    bool mInitialized = false;
    QString mProductName;
    Callback mCallback;
};
