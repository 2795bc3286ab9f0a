#pragma once

// Moves the cloud-sync data of the previous product version over, once,
// when the sync service asks for it. One migrator for the process.

#include <atomic>

class IZNHostConfig;

class ELCloudConnectMigrator
{
public:
    // Makes the process's migrator (a later call replaces it). firstLaunch
    // is the settings' first-launch value of this product version; the
    // host configuration (not owned) decides whether migrating is allowed.
    static void create(int firstLaunch, const IZNHostConfig *hostConfig);
    static ELCloudConnectMigrator *sharedInstance();

    // 1026 without a migrator; 0 at once when the product has no cloud
    // sync; otherwise migrates (asynchronously: queued on the main thread)
    // and returns 0 or the migration's code. done tells whether the
    // migration has finished by the time this returns.
    static int migrate(bool async, bool &done);

    int firstLaunch() const { return mFirstLaunch; }
    int migrationCount() const { return mMigrations; }

private:
    ELCloudConnectMigrator() = default;
    int runMigration();

    int mFirstLaunch = 0;
    const IZNHostConfig *mHostConfig = nullptr;
    std::atomic<int> mMigrations{0};
};
