#pragma once

// Brings the user's data of the previous product version over, in two
// phases that each run once per product version: 0 the local data (run
// right after the crash trackers start), 1 the cloud data (run before cloud
// sync starts).
//
// Which phases are done is one integer of the settings store
// ("DataMigrationFromPreviousVersionFinished"): bits 8 to 30 hold the
// product version, the low bits the phases done for it (1 for phase 0, 2 for
// phase 1). The store belongs to the application, so the application hands
// the record's reader and writer over before the first phase runs
// (setRecordStore); without them no phase counts as done and nothing is
// recorded.

#include "platform/core/ZNProgressRef.h"

#include <QtCore/QString>

#include <functional>

class ELMigrateUserData
{
public:
    struct RecordStore {
        std::function<int()> read;
        // Stores the record and writes the store back.
        std::function<void(int)> write;
    };
    static void setRecordStore(RecordStore store);

    ELMigrateUserData();
    ~ELMigrateUserData();
    ELMigrateUserData(const ELMigrateUserData &) = delete;
    ELMigrateUserData &operator=(const ELMigrateUserData &) = delete;

    // Runs the phase unless it is done for this version, then records it.
    // progress may be null; errorText receives a message for the user when
    // the phase fails. 0 or the logged error code.
    int migrate(int phase, ZNProgressRef progress, QString &errorText);

    // The record holds this product version and the phase's bit.
    static bool isPhaseDone(int phase);

    // The phase's bit in the record: 1, 2, or 0 for an unknown phase.
    static int phaseBit(int phase);
    // The product version as the record keeps it (the release number
    // shifted left by 8).
    static int versionMark();
    // The record after the phase succeeded.
    static int recordAfter(int record, int phase);
};
