#pragma once

// The entry point for publishing catalog photos to the outside photo
// services. It lives on the GUI thread from the main window's start-up on;
// errors of a finished publish job arrive from the task manager's threads
// and are shown there in one box per job.

#include "platform/qtcore/services/types/ZNBackgroundTaskProgressError.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class BRPublishController : public QObject
{
    Q_OBJECT

public:
    // Made on first use, from any thread.
    static BRPublishController *sharedInstance();
    // Makes the shared controller on the calling (GUI) thread. Returns 0.
    static int init();

    // The text of the box that reports a job's errors.
    static QString errorText(const QList<ZNBackgroundTaskProgressError> &errors);

signals:
    void publishErrors(QList<ZNBackgroundTaskProgressError> errors);

public slots:
    void onPublishErrors(QList<ZNBackgroundTaskProgressError> errors);

private:
    BRPublishController();
};
