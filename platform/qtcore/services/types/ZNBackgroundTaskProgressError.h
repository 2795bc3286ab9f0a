#pragma once

// One error that a background job reports to the task manager. Kind 3 is
// fatal for the job's owner; lower kinds are warnings it may show or skip.

#include <QtCore/QMetaType>
#include <QtCore/QString>

struct ZNBackgroundTaskProgressError {
    QString message;
    int code = 0;
    int kind = 0;

    ZNBackgroundTaskProgressError() = default;
    ZNBackgroundTaskProgressError(const QString &inMessage, int inCode, int inKind)
        : message(inMessage), code(inCode), kind(inKind) {}

    friend bool operator==(const ZNBackgroundTaskProgressError &a, const ZNBackgroundTaskProgressError &b)
    {
        return a.code == b.code && a.kind == b.kind && a.message == b.message;
    }
};

Q_DECLARE_METATYPE(ZNBackgroundTaskProgressError)
