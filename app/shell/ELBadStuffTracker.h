#pragma once

// Crash slots: remembers, across a crash, which preset was being applied to
// which photo on the thread that crashed, so that the next start can keep
// that pair from being applied again.
//
// The slots live in the file "BadSettingsScratch", mapped into memory and
// shared by every thread; a slot is 96 bytes:
//   0  photo id, at most 36 bytes of UTF-8, NUL-terminated (37 bytes)
//   37 preset id, likewise (37 bytes)
//   74 crashed flag (1 byte), then 5 zero bytes
//   80 start time, signed 64-bit seconds since 1970 UTC
//   88 in-use word, 32-bit, written only by atomic exchange
//   92 holding thread's id, 32-bit, written only by atomic exchange
// A thread's slots are probed from a hash of its id, wrapping once around
// the table. Because the file is mapped, a flag set by a dying process
// reaches the disk without a write call. A normal shutdown deletes the file,
// so only a crashed (or killed) process leaves one behind.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <cstdint>
#include <memory>

class QFile;

class ELBadStuffTracker
{
public:
    static constexpr uint64_t kSlotSize = 96;
    static constexpr int kPhotoIdOffset = 0;
    static constexpr int kPresetIdOffset = 37;
    static constexpr int kIdCapacity = 36;
    static constexpr int kCrashedOffset = 74;
    static constexpr int kStartTimeOffset = 80;
    static constexpr int kInUseOffset = 88;
    static constexpr int kThreadIdOffset = 92;

    // The process-wide tracker, created on first use.
    static ELBadStuffTracker *instance();

    // A closed tracker; the program uses instance(), tests make their own.
    ELBadStuffTracker();
    ~ELBadStuffTracker();
    ELBadStuffTracker(const ELBadStuffTracker &) = delete;
    ELBadStuffTracker &operator=(const ELBadStuffTracker &) = delete;

    // Reads the flagged slots a previous run left in folder (into
    // crashedSettings), throws that file away and maps a fresh, all-zero one
    // of slotCount slots. 0 or the logged error code.
    int open(const ZNQtPath &folder, uint64_t slotCount);
    // Unmaps the slot file and deletes it. 0 or the logged error code.
    int closeCrashSlots();
    // closeCrashSlots, for the step that stops the tracker.
    int shutdown();

    // Marks that threadId applies presetId to photoId: takes the thread's
    // first free slot. Nothing happens while closed or when every slot is
    // taken.
    void crashMarkStart(const QString &photoId, const QString &presetId, uint32_t threadId);
    // Frees the slot that threadId holds.
    void crashMarkEnd(uint32_t threadId);
    // Flags the slot that threadId holds as crashed: one byte, no lock, no
    // allocation, so the crash handler may call it.
    void markThreadCrashed(uint32_t threadId);
    // Appends every slot that is in use and flagged to crashedSettings.
    void crashScanActiveSlots();

    // (photo id, preset id) pairs found flagged by open, in slot order.
    const QList<QPair<QString, QByteArray>> &crashedSettings() const { return m_crashedSettings; }
    bool isOpen() const { return m_slots != nullptr; }
    uint64_t slotCount() const { return m_slotCount; }
    ZNQtPath slotFilePath() const { return m_slotFilePath; }

    // Where a thread's probe starts in a table of slotCount slots.
    static uint64_t startSlot(uint32_t threadId, uint64_t slotCount);

private:
    int mapSlotFile();
    void unmap();
    unsigned char *slotAt(uint64_t index) const { return m_slots + index * kSlotSize; }
    // The slot threadId holds, or null.
    unsigned char *heldSlot(uint32_t threadId) const;

    std::unique_ptr<QFile> m_mappedFile;
    ZNQtPath m_folderPath;
    ZNQtPath m_slotFilePath;
    uint64_t m_slotCount = 0;
    uint64_t m_fileSize = 0;
    unsigned char *m_slots = nullptr;
    QList<QPair<QString, QByteArray>> m_crashedSettings;
};

// Handed to the crash reporter with the address of gCrashCallbackContext;
// runs on the crashing thread and flags that thread's crash slot and the
// file it was reading.
void elCrashCallback(void *context);
extern int gCrashCallbackContext;
