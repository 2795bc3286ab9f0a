#pragma once

// The inference devices of this machine: the processor, (1, 0, 0). The id
// (0, 0, 0) ("Auto") always exists and lets the service choose.

#include "platform/qtcore/services/types/ZNCoreMLDeviceID.h"

#include <QtCore/QList>
#include <QtCore/QString>

class ZNCoreMLDeviceManager {
public:
    static ZNCoreMLDeviceManager *sharedInstance();
    static ZNCoreMLDeviceID cpuDevice();

    // The real devices, in a stable order (not "Auto").
    int enumerateDeviceIDs(QList<ZNCoreMLDeviceID> &ids) const;
    bool exists(const ZNCoreMLDeviceID &id) const;
    // "Auto" for (0, 0, 0); empty for an unknown id.
    QString deviceNameByID(const ZNCoreMLDeviceID &id) const;
    // The device "Auto" stands for.
    ZNCoreMLDeviceID defaultAcceleratorID() const;

private:
    ZNCoreMLDeviceManager() = default;
};
