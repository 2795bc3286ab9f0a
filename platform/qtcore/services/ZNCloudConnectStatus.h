#pragma once

// A snapshot of the cloud-sync service's state, as it reports it to its
// control centre. Storage amounts are in megabytes.

#include <cstdint>

struct ZNCloudConnectStatus {
    bool enabled = false;
    bool subscriptionExpired = false;
    bool versionTooOld = false;
    bool internetConnection = false;
    bool loggedIn = false;
    bool loginFailed = false;
    bool ready = false;
    bool paused = false;
    // Any other failure the service ran into.
    bool error = false;
    int32_t pendingJobs = 0;
    int32_t uploadsDone = 0;
    int32_t uploadsTotal = 0;
    bool storageKnown = false;
    int64_t storageUsed = 0;
    int64_t storageQuota = 0;
};
