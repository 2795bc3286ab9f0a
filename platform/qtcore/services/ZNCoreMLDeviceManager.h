#pragma once

// The inference devices of this machine.

#include "platform/qtcore/services/types/ZNCoreMLDeviceID.h"

#include <QtCore/QList>
#include <QtCore/QString>

class ZNCoreMLDeviceManager {
public:
    static ZNCoreMLDeviceManager *sharedInstance();

    int enumerateDeviceIDs(QList<ZNCoreMLDeviceID> &ids) const;
    // The default id (0, 0, 0) always exists.
    bool exists(const ZNCoreMLDeviceID &id) const;
    QString deviceNameByID(const ZNCoreMLDeviceID &id) const;

private:
    ZNCoreMLDeviceManager() = default;
};
