// The crash-slot file: marks taken and released by thread, a crash flag
// surviving into the next start, and the limits of the table.

#include "app/shell/ELBadStuffTracker.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

struct SlotFolder : ::testing::Test {
    QTemporaryDir dir;
    ZNQtPath folder() const { return ZNQtPath(dir.path(), true); }
    QByteArray fileBytes() const
    {
        QFile file(dir.filePath(QStringLiteral("BadSettingsScratch")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The slot that a thread holds in the file as it is on disk; -1 if none.
    static int slotOf(const QByteArray &bytes, uint32_t threadId)
    {
        for (int i = 0; i * 96 < bytes.size(); ++i) {
            uint32_t inUse = 0, holder = 0;
            std::memcpy(&inUse, bytes.constData() + i * 96 + ELBadStuffTracker::kInUseOffset, 4);
            std::memcpy(&holder, bytes.constData() + i * 96 + ELBadStuffTracker::kThreadIdOffset, 4);
            if (inUse && holder == threadId)
                return i;
        }
        return -1;
    }
};

TEST_F(SlotFolder, CrashedMarkIsReadAtTheNextOpenAndTheFileStartsOver)
{
    {
        // A run that dies while two threads apply presets; only one of them
        // is the thread that crashed.
        ELBadStuffTracker run;
        ASSERT_EQ(run.open(folder(), 512), 0);
        EXPECT_EQ(fileBytes(), QByteArray(49152, '\0'));
        run.crashMarkStart(QStringLiteral("photo-a"), QStringLiteral("preset-a"), 101);
        run.crashMarkStart(QStringLiteral("photo-b"), QStringLiteral("preset-b"), 202);
        run.markThreadCrashed(202);
        // Leaving without closeCrashSlots is what a crash does.
    }
    const QByteArray crashed = fileBytes();
    ASSERT_EQ(crashed.size(), 49152);
    EXPECT_GE(slotOf(crashed, 101), 0);
    EXPECT_GE(slotOf(crashed, 202), 0);

    ELBadStuffTracker next;
    ASSERT_EQ(next.open(folder(), 512), 0);
    ASSERT_EQ(next.crashedSettings().size(), 1);
    EXPECT_EQ(next.crashedSettings().first().first, QStringLiteral("photo-b"));
    EXPECT_EQ(next.crashedSettings().first().second, QByteArray("preset-b"));
    EXPECT_EQ(fileBytes(), QByteArray(49152, '\0'));

    EXPECT_EQ(next.closeCrashSlots(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("BadSettingsScratch"))));
}

TEST_F(SlotFolder, LongIdsAreCutTo36Bytes)
{
    ELBadStuffTracker tracker;
    ASSERT_EQ(tracker.open(folder(), 512), 0);
    const QString photo = QString(40, QLatin1Char('p'));
    // 35 ASCII bytes and a two-byte character: the cut falls inside it.
    const QString preset = QString(35, QLatin1Char('x')) + QChar(0x00e9) + QStringLiteral("tail");
    tracker.crashMarkStart(photo, preset, 7);
    const QByteArray bytes = fileBytes();
    const int slot = slotOf(bytes, 7);
    ASSERT_GE(slot, 0);
    const char *base = bytes.constData() + slot * 96;
    EXPECT_EQ(QByteArray(base), QByteArray(36, 'p'));
    EXPECT_EQ(QByteArray(base + 37), preset.toUtf8().left(36));
    EXPECT_EQ(base[36], '\0');
    EXPECT_EQ(base[73], '\0');
}

TEST_F(SlotFolder, ThreadsWithTheSameStartTakeNeighboursAndFreeOnlyTheirOwn)
{
    // Two thread ids whose probes start at the same slot.
    uint32_t first = 1, second = 0;
    for (uint32_t id = 2; id < 100000 && !second; ++id) {
        if (ELBadStuffTracker::startSlot(id, 512) == ELBadStuffTracker::startSlot(first, 512))
            second = id;
    }
    ASSERT_NE(second, 0u);
    const int start = int(ELBadStuffTracker::startSlot(first, 512));

    ELBadStuffTracker tracker;
    ASSERT_EQ(tracker.open(folder(), 512), 0);
    tracker.crashMarkStart(QStringLiteral("a"), QStringLiteral("1"), first);
    tracker.crashMarkStart(QStringLiteral("b"), QStringLiteral("2"), second);
    QByteArray bytes = fileBytes();
    EXPECT_EQ(slotOf(bytes, first), start);
    EXPECT_EQ(slotOf(bytes, second), (start + 1) % 512);

    tracker.crashMarkEnd(first);
    bytes = fileBytes();
    EXPECT_EQ(slotOf(bytes, first), -1);
    EXPECT_EQ(slotOf(bytes, second), (start + 1) % 512);
    EXPECT_EQ(bytes.mid(start * 96, 96), QByteArray(96, '\0'));
}

TEST_F(SlotFolder, FullTableAndClosedTrackerRecordNothing)
{
    ELBadStuffTracker closed;
    closed.crashMarkStart(QStringLiteral("a"), QStringLiteral("1"), 1);   // nothing mapped: no effect
    EXPECT_EQ(closed.closeCrashSlots(), 0);

    ELBadStuffTracker tracker;
    ASSERT_EQ(tracker.open(folder(), 4), 0);
    for (uint32_t id = 1; id <= 4; ++id)
        tracker.crashMarkStart(QStringLiteral("photo"), QStringLiteral("preset"), id);
    const QByteArray full = fileBytes();
    tracker.crashMarkStart(QStringLiteral("photo"), QStringLiteral("preset"), 5);
    tracker.crashMarkEnd(5);
    tracker.markThreadCrashed(5);
    EXPECT_EQ(fileBytes(), full);
    for (uint32_t id = 1; id <= 4; ++id)
        EXPECT_GE(slotOf(full, id), 0) << id;
}

// A slot file that cannot be opened ends open with an error.
TEST_F(SlotFolder, UnusableSlotFileIsAnError)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("BadSettingsScratch")));
    ELBadStuffTracker tracker;
    EXPECT_EQ(tracker.open(folder(), 512), 1002);
    EXPECT_FALSE(tracker.isOpen());
}

} // namespace
