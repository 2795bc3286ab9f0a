#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"

#include "platform/core/ZNProgress.h"

#include <QtCore/QMutexLocker>

IZNBackgroundTaskMgrImplementation::ProgressHolder::~ProgressHolder()
{
    ZNProgressRelease(handle.load());
}

IZNBackgroundTaskMgrImplementation::IZNBackgroundTaskMgrImplementation() = default;
IZNBackgroundTaskMgrImplementation::~IZNBackgroundTaskMgrImplementation() = default;

void IZNBackgroundTaskMgrImplementation::cancel() {}

bool IZNBackgroundTaskMgrImplementation::isCanceled() const
{
    return ZNProgressGetCancel(stageProgress()) || ZNProgressGetCancel(itemProgress());
}

void IZNBackgroundTaskMgrImplementation::takeProgress(ZNProgressRef stage, ZNProgressRef item)
{
    ZNProgressRelease(mStageProgress.handle.exchange(stage));
    ZNProgressRelease(mItemProgress.handle.exchange(item));
}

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
