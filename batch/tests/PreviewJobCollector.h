#pragma once

// Queues preview jobs of 320 x 320 for the filmstrip and collects their
// results, which the service delivers on its own threads.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <condition_variable>
#include <mutex>

class PreviewJobCollector
{
public:
    explicit PreviewJobCollector(ZNPreviewSvc *service) : mService(service) {}

    int queue(const QString &path, const QString &guid, const char *key)
    {
        ZNPreviewSvcParams params;
        params.path = ZNQtPath(path);
        params.key = ZNExploreKey(QByteArray(key));
        params.guid = guid;
        params.size = QSize(320, 320);
        params.requester = QStringLiteral("RecentFilmstrip");
        int jobId = 0;
        return mService->queueJob(
            params,
            [this](const ZNPreviewSvcJobResult &result) {
                std::lock_guard<std::mutex> lock(mMutex);
                mResults.append(result);
                mDone.notify_all();
            },
            &jobId);
    }

    // True once count results arrived within the time.
    bool waitFor(int count, std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mDone.wait_for(lock, limit, [&] { return mResults.size() == count; });
    }

    // Read once waitFor said every result is in.
    const QList<ZNPreviewSvcJobResult> &results() const { return mResults; }

private:
    ZNPreviewSvc *mService;
    std::mutex mMutex;
    std::condition_variable mDone;
    QList<ZNPreviewSvcJobResult> mResults;
};
