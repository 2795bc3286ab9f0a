#include "platform/qtcore/services/ZNCoreStackConfigJobHealMap.h"

#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

ZNCoreStackConfigJobHealMap::ZNCoreStackConfigJobHealMap()
{
    setObjectName(QStringLiteral("ZNCoreStackConfigJobHealMap"));
}

ZNCoreStackConfigJobHealMap::~ZNCoreStackConfigJobHealMap() = default;

int ZNCoreStackConfigJobHealMap::initialize(PCStackDocCtrlr *docCtrlr, PCStackCtrlr *stackCtrlr)
{
    if (!stackCtrlr)
        return ZNCoreStack::kErrNoObject;
    mDoc = ZNRef<PCStackDocCtrlr>::retain(docCtrlr);
    mTarget = ZNRef<PCStackCtrlr>::retain(stackCtrlr);
    mSource = ZNRef<PCStackCtrlr>::retain(stackCtrlr);
    setStackCtrlr(stackCtrlr);
    return 0;
}

bool ZNCoreStackConfigJobHealMap::canProcessMainThread() const
{
    return mTarget && !stackClosed() && !isCanceled();
}

int ZNCoreStackConfigJobHealMap::process()
{
    return isCanceled() ? ZNCoreStack::kErrCancelled : 0;
}

int ZNCoreStackConfigJobHealMap::processMainThread()
{
    if (mCompletion)
        mCompletion(this);
    return 0;
}
