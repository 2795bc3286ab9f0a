#include "platform/qtcore/services/ZNCoreStackConfigJob.h"

ZNCoreStackConfigJob::ZNCoreStackConfigJob(QObject *parent) : QObject(parent) {}
ZNCoreStackConfigJob::~ZNCoreStackConfigJob() = default;

int ZNCoreStackConfigJob::processMainThread()
{
    return mError;
}

bool ZNCoreStackConfigJob::allowOneJob() const
{
    return false;
}
