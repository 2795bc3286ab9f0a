#pragma once

// One inference device: vendor id, device id and the device's number among
// equal devices. The id (0, 0, 0) lets the inference library choose.

#include <QtCore/QMetaType>

#include <cstdint>

struct ZNCoreMLDeviceID {
    int64_t vendorID = 0;
    int64_t deviceID = 0;
    int64_t number = 0;

    ZNCoreMLDeviceID() = default;
    ZNCoreMLDeviceID(int64_t inVendorID, int64_t inDeviceID, int64_t inNumber)
        : vendorID(inVendorID), deviceID(inDeviceID), number(inNumber) {}

    bool isDefault() const { return vendorID == 0 && deviceID == 0 && number == 0; }

    friend bool operator==(const ZNCoreMLDeviceID &a, const ZNCoreMLDeviceID &b)
    {
        return a.vendorID == b.vendorID && a.deviceID == b.deviceID && a.number == b.number;
    }
    friend bool operator!=(const ZNCoreMLDeviceID &a, const ZNCoreMLDeviceID &b) { return !(a == b); }
};

Q_DECLARE_METATYPE(ZNCoreMLDeviceID)
