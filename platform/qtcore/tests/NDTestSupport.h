#pragma once

// What the settings-service tests share: a listener that keeps what it is
// told, byte patterns that show a store which trims or re-encodes, and the
// stop of a standalone service.

#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <functional>

namespace ndtest {

// Keeps every record it receives; optionally runs a hook on each batch.
class Recorder : public IZNNDServiceListener {
public:
    void receive(const QList<ZNNDServiceMsg> &messages) override
    {
        if (hook)
            hook(messages);
        QMutexLocker lock(&mMutex);
        mMessages.append(messages);
    }
    QList<ZNNDServiceMsg> messages() const
    {
        QMutexLocker lock(&mMutex);
        return mMessages;
    }
    QList<ZNNDServiceMsg> of(uint32_t kind) const
    {
        QList<ZNNDServiceMsg> out;
        for (const ZNNDServiceMsg &m : messages())
            if (m.kind == kind)
                out.append(m);
        return out;
    }
    std::function<void(const QList<ZNNDServiceMsg> &)> hook;

private:
    mutable QMutex mMutex;
    QList<ZNNDServiceMsg> mMessages;
};

// Bytes of every value, zero and high bytes included, so that a store that
// trims, re-encodes or stops at a zero byte shows.
inline QByteArray patternBytes(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + seed) & 0xff);
    return bytes;
}

// Closes and releases a standalone service; service is null afterwards.
inline void stopService(ZNNDService *&service)
{
    if (service) {
        service->close();
        service->Release();
        service = nullptr;
    }
}

} // namespace ndtest
