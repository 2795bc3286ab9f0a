#pragma once

// Automatic crop suggestions and the user's stored crop choices.

#include <QtCore/QString>

class ZNAIAutoCropMgr {
public:
    static ZNAIAutoCropMgr *sharedInstance();

    int startup(const QString &productName);
    int shutdown();
    bool isStarted() const { return mStarted; }

private:
    ZNAIAutoCropMgr() = default;
    bool mStarted = false;
    QString mProductName;
};
