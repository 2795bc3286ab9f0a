#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"

#include <QtCore/QMutexLocker>

IZNBackgroundTaskMgrImplementation::IZNBackgroundTaskMgrImplementation() = default;
IZNBackgroundTaskMgrImplementation::~IZNBackgroundTaskMgrImplementation() = default;

void IZNBackgroundTaskMgrImplementation::cancel() {}

void IZNBackgroundTaskMgrImplementation::addError(const ZNBackgroundTaskProgressError &error)
{
    QMutexLocker lock(&mMutex);
    mErrors.append(error);
}

QList<ZNBackgroundTaskProgressError> IZNBackgroundTaskMgrImplementation::errors() const
{
    QMutexLocker lock(&mMutex);
    return mErrors;
}

QString IZNBackgroundTaskMgrImplementation::name() const
{
    QMutexLocker lock(&mMutex);
    return mName;
}

void IZNBackgroundTaskMgrImplementation::setName(const QString &name)
{
    QMutexLocker lock(&mMutex);
    mName = name;
}
