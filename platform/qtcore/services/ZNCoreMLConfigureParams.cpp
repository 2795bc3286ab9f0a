#include "platform/qtcore/services/ZNCoreMLConfigureParams.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace {
QMutex gMutex;
ZNCoreMLDeviceID gDefaultAccelerator;
}

void ZNCoreMLConfigureParams::setDefaultAccelerator(const ZNCoreMLDeviceID &id)
{
    QMutexLocker lock(&gMutex);
    gDefaultAccelerator = id;
}

ZNCoreMLDeviceID ZNCoreMLConfigureParams::defaultAccelerator()
{
    QMutexLocker lock(&gMutex);
    return gDefaultAccelerator;
}
