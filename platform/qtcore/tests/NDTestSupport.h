#pragma once

// What the settings-service tests share: a listener that keeps what it is
// told, byte patterns that show a store which trims or re-encodes, the
// stop of a standalone service, and a fixture for the tests of what reads
// the shared service.

#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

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

// The shared settings service, in a folder of its own without sidecars,
// for each test; a fixture adds its own parameters in configure.
class SharedServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        auto *params = new ZNNDServiceParams;
        params->serviceDataFolder = ZNQtPath(mDir.filePath(QStringLiteral("nd")), true);
        params->writeSidecars = false;
        configure(*params);
        mService = ZNNDService::sharedInstanceAddRef();
        const int result = mService ? mService->initialize(nullptr, params) : -1;
        params->Release();
        ASSERT_NE(mService, nullptr);
        ASSERT_EQ(result, 0);
    }
    void TearDown() override
    {
        if (mService)
            mService->Release();
        ZNNDService::shutdown();
        ZNNDService::resetForTesting();
    }
    virtual void configure(ZNNDServiceParams &) {}

    // Stores bytes as the settings of the photo guid under key.
    void store(const QString &guid, const QByteArray &key, const QByteArray &bytes)
    {
        auto *settings = new ZNNDPresetWrapper;
        settings->setData(bytes);
        ASSERT_EQ(mService->setSettingForPhoto(guid, key, settings, false, false, QString()), 0);
        settings->Release();
    }

    QTemporaryDir mDir;
    ZNNDService *mService = nullptr;
};

} // namespace ndtest
