#pragma once

// A light read-only look into the settings store of a service data folder,
// for tools that run without the settings service (the catalog upgrade).
// It opens the store read-only and reads one photo's settings under the
// current key. Not thread-safe: one owner uses it.

#include "platform/qtcore/services/ZNNDPresetWrapper.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

class ZNNDServiceParams;
class ZNNDStore;

class ZNNDSlimService {
public:
    ZNNDSlimService();
    ~ZNNDSlimService();

    // 0, or 1002 when there is no store to read (logged).
    int open(ZNNDServiceParams *params);
    void close();
    bool isOpen() const { return mStore != nullptr; }

    // The photo's settings under the current key of the params (out null
    // when there are none); 1005 for an empty GUID, 1026 when not open.
    int getGuid(const QString &guid, ZNNDPresetWrapper *&out);

private:
    std::shared_ptr<ZNNDStore> mStore;
    QByteArray mCurrentKey;
};
