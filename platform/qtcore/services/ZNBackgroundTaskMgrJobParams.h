#pragma once

// How the background task manager runs one job and whom it tells when the
// job has ended. Reference counted: addJob takes its own reference.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNBackgroundTaskProgressError.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class IZNBackgroundTaskMgrImplementation;

class ZNBackgroundTaskMgrJobParams : public CBaseCore {
public:
    // Runs on the manager's thread that ran the job, after the job ended:
    // the job, its result (1007 when it was cancelled before it ran) and
    // the errors it reported.
    using Callback = std::function<void(IZNBackgroundTaskMgrImplementation *job, int result,
                                        const QList<ZNBackgroundTaskProgressError> &errors)>;

    ZNBackgroundTaskMgrJobParams() = default;

    void setCallback(Callback callback) { mCallback = std::move(callback); }
    const Callback &callback() const { return mCallback; }

    bool showProgress = false;   // list the job in the progress display
    int threadCount = 0;         // threads the job may use itself (0: one)
    int priority = 100;
    QString title;               // shown to the user
    QString category;            // the owner's kind of job ("Export", "Edit.Save", ...)
    int clientID = 0;            // from makeClientID; 0 belongs to no client
    bool modal = false;          // the progress display blocks the window
    int weight = 1;

private:
    Callback mCallback;
};
