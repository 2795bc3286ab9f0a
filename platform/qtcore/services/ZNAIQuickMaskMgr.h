#pragma once

// The AI quick-mask models and their background work.

#include <QtCore/QString>

class ZNBackgroundTaskMgr;

class ZNAIQuickMaskMgr {
public:
    static ZNAIQuickMaskMgr *sharedInstance();

    int startup(ZNBackgroundTaskMgr *taskMgr, const QString &productName);
    int shutdown();
    bool isStarted() const { return mStarted; }
    ZNBackgroundTaskMgr *taskMgr() const { return mTaskMgr; }

private:
    ZNAIQuickMaskMgr() = default;
    bool mStarted = false;
    ZNBackgroundTaskMgr *mTaskMgr = nullptr;
    QString mProductName;
};
