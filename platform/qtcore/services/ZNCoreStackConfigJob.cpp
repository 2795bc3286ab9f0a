#include "platform/qtcore/services/ZNCoreStackConfigJob.h"

#include "platform/qtcore/services/ZNCoreStackCtrlr.h"

ZNCoreStackConfigJob::ZNCoreStackConfigJob(QObject *parent) : QObject(parent) {}
ZNCoreStackConfigJob::~ZNCoreStackConfigJob() = default;

int ZNCoreStackConfigJob::process()
{
    return 0;
}

int ZNCoreStackConfigJob::processMainThread()
{
    return mError;
}

bool ZNCoreStackConfigJob::allowOneJob() const
{
    return false;
}

void ZNCoreStackConfigJob::setStackCtrlr(ZNCoreStackCtrlr *ctrlr)
{
    mCtrlr = ctrlr;
    mAlive = ctrlr ? ctrlr->aliveToken() : nullptr;
}
