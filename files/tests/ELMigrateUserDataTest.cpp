#include "files/migration/ELMigrateUserData.h"

#include <gtest/gtest.h>

namespace {

// The record keeps the phases of one version: a phase of the current
// version adds its bit; a record of another version is replaced.
TEST(MigrateUserData, RecordAfterAPhase)
{
    const int now = ELMigrateUserData::versionMark();
    const int older = now - (1 << 8);
    struct Case {
        int record;
        int phase;
        int expected;
    };
    const Case cases[] = {
        {0, 0, now | 1},
        {now | 1, 1, now | 3},
        {now | 2, 0, now | 3},
        {older | 3, 0, now | 1},
        {older | 1, 1, now | 2},
        {now, 7, now},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ELMigrateUserData::recordAfter(c.record, c.phase), c.expected)
            << c.record << " phase " << c.phase;
}

TEST(MigrateUserData, EachPhaseRunsOncePerVersion)
{
    int record = (ELMigrateUserData::versionMark() - (1 << 8)) | 3;   // both done, by the previous version
    int writes = 0;
    ELMigrateUserData::setRecordStore({[&] { return record; }, [&](int value) { record = value; ++writes; }});

    EXPECT_FALSE(ELMigrateUserData::isPhaseDone(0));
    ELMigrateUserData migration;
    QString error = QStringLiteral("stale");
    EXPECT_EQ(migration.migrate(0, nullptr, error), 0);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(ELMigrateUserData::isPhaseDone(0));
    EXPECT_FALSE(ELMigrateUserData::isPhaseDone(1));
    EXPECT_EQ(migration.migrate(0, nullptr, error), 0);
    EXPECT_EQ(writes, 1);

    ELMigrateUserData::setRecordStore({});
    EXPECT_FALSE(ELMigrateUserData::isPhaseDone(0));
}

} // namespace
