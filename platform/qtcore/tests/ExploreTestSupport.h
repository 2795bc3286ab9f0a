#pragma once

// Shared by the catalog tests: a scratch folder holding the datastore and
// the photos, the running shared service, a listener that records notices,
// and paths of the real camera files.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/IZNExploreServiceListener.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <functional>

namespace ExploreTest {

inline QString samplePhoto()
{
    return QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg");
}

inline QString testPhotosDir()
{
    return QStringLiteral(HD_TESTDATA_PHOTOS);
}

// Runs the main loop until cond holds or timeoutMs passes.
inline bool waitFor(const std::function<bool()> &cond, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

class RecordingListener : public IZNExploreServiceListener {
public:
    void exploreServiceChanged(const QList<ZNExploreServiceChange> &batch) override
    {
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        changes.append(batch);
    }
    QList<ZNExploreServiceChange> of(int kind) const
    {
        QList<ZNExploreServiceChange> out;
        for (const ZNExploreServiceChange &c : changes)
            if (c.kind == kind)
                out.append(c);
        return out;
    }
    QList<ZNExploreServiceChange> changes;
    bool onMainThread = true;
};

class CatalogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mScratch.isValid());
        ASSERT_TRUE(QDir().mkpath(photosDir()));
    }

    void TearDown() override { ZNExploreService::shutdown(); }

    QString storeDir() const { return mScratch.filePath(QStringLiteral("store")); }
    QString photosDir() const { return mScratch.filePath(QStringLiteral("photos")); }
    QString databaseFile() const { return storeDir() + QStringLiteral("/ExploreService.db"); }

    ZNExploreParams params() const
    {
        ZNExploreParams p;
        p.setValue(ZNExploreParams::kDatastoreLocation, storeDir());
        return p;
    }

    // Starts the shared service on the scratch datastore.
    ZNExploreService *start(const ZNExploreParams &p, bool *needsUpgrade = nullptr)
    {
        const int result = ZNExploreService::initialize(p, 0, needsUpgrade);
        EXPECT_EQ(result, 0);
        return ZNExploreService::sharedInstance();
    }
    ZNExploreService *start() { return start(params()); }

    // A new service object on the same database.
    ZNExploreService *restart()
    {
        ZNExploreService::shutdown();
        return start();
    }

    // Copies a file into the scratch photos folder (or a folder under it).
    ZNQtPath copyIn(const QString &source, const QString &name)
    {
        const QString target = photosDir() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return ZNQtPath(target);
    }

    ZNQtPath writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString target = photosDir() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(target).path());
        QFile file(target);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return ZNQtPath(target);
    }

    QTemporaryDir mScratch;
};

} // namespace ExploreTest
