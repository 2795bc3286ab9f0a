#include "rawengine/processing/ZNRawBase.h"

ZNRawBase::ZNRawBase() = default;

ZNRawBase::~ZNRawBase() = default;

QString ZNRawBase::objectName() const
{
    return mName;
}

void ZNRawBase::setObjectName(const QString &name)
{
    mName = name;
}

void ZNRawBase::setCancelPtr(bool *flag)
{
    mCancel = flag;
}

void ZNRawBase::cancel(bool *flag)
{
    if (flag)
        mCancel = flag;
    raiseFlag(mCancel);
}
