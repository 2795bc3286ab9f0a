#include "platform/qtcore/services/ZNCoreMLDeviceManager.h"

// Thin stand-in: it finds no accelerator, so only the default id exists.

ZNCoreMLDeviceManager *ZNCoreMLDeviceManager::sharedInstance()
{
    static ZNCoreMLDeviceManager instance;
    return &instance;
}

int ZNCoreMLDeviceManager::enumerateDeviceIDs(QList<ZNCoreMLDeviceID> &ids) const
{
    ids.clear();
    return 0;
}

bool ZNCoreMLDeviceManager::exists(const ZNCoreMLDeviceID &id) const
{
    return id.isDefault();
}

QString ZNCoreMLDeviceManager::deviceNameByID(const ZNCoreMLDeviceID &id) const
{
    Q_UNUSED(id);
    return QString();
}
