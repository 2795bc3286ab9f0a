#include "platform/document/ZNDocInProgress.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kRecordName = "ZNDocCrashInProgress.log";

// The record file: a header that names its layout, then the slots. Every
// field has a fixed size so that the next run can read what a dead process
// left behind.
constexpr char kMagic[8] = {'Z', 'N', 'D', 'o', 'c', 'I', 'P', '1'};
constexpr uint32_t kSlotCount = 256;
constexpr size_t kPathBytes = 1024;  // with the terminating NUL

struct RecordHeader {
    char magic[8];
    uint32_t slotCount;
    uint32_t slotSize;
};

enum SlotState : uint8_t {
    kFree = 0,
    kReading = 1,
    kCrashed = 2,
    // Taken by a Begin that is still writing the thread and the path; the
    // crash path skips it, recovery ignores it.
    kClaiming = 3,
};

struct Slot {
    uint32_t thread;
    uint8_t state;
    uint8_t reserved[3];
    char path[kPathBytes];
};

static_assert(sizeof(RecordHeader) == 16);
static_assert(sizeof(Slot) == 8 + kPathBytes);
static_assert(offsetof(Slot, thread) == 0 && offsetof(Slot, state) == 4 && offsetof(Slot, path) == 8);
static_assert(std::atomic_ref<uint8_t>::is_always_lock_free && std::atomic_ref<uint32_t>::is_always_lock_free,
              "the crash path may only use lock-free atomics");

constexpr size_t kRecordSize = sizeof(RecordHeader) + kSlotCount * sizeof(Slot);

// The mapping. Begin, End and the crash path read gSlots only while counted
// in gUsers, so that Stop can take the pointer away and then wait until no
// one uses the pages before it unmaps them. gGeneration tells the slots of
// one start from those of the next, for Ends that outlive a restart.
std::atomic<Slot *> gSlots{nullptr};
std::atomic<uint32_t> gGeneration{0};
std::atomic<int> gUsers{0};

// Start and Stop only; never taken by the reading or the crash path.
std::mutex gLifecycleMutex;
void *gMapping = nullptr;

std::mutex gRecoveredMutex;
std::vector<std::string> gRecovered;

class MappingUse {
public:
    MappingUse()
    {
        gUsers.fetch_add(1);
        table = gSlots.load();
        generation = gGeneration.load();
    }
    ~MappingUse() { gUsers.fetch_sub(1); }
    MappingUse(const MappingUse &) = delete;
    MappingUse &operator=(const MappingUse &) = delete;

    Slot *table;
    uint32_t generation;
};

std::atomic_ref<uint8_t> stateOf(Slot &slot)
{
    return std::atomic_ref<uint8_t>(slot.state);
}

std::atomic_ref<uint32_t> threadOf(Slot &slot)
{
    return std::atomic_ref<uint32_t>(slot.thread);
}

// The slots each thread holds, innermost last, so that End finds its own
// Begin without scanning the whole record. Plain data in thread-local
// storage: no allocation, no constructor to run.
constexpr uint32_t kThreadDepth = 32;

struct OpenFile {
    uint32_t generation;
    int32_t slot;  // -1: the Begin was not recorded (every slot taken)
    uint32_t hash;
};

struct ThreadFiles {
    OpenFile files[kThreadDepth];
    uint32_t depth;
    // Begins beyond kThreadDepth, neither recorded nor remembered; the same
    // number of Ends (the innermost ones) match them.
    uint32_t lost;
};

constinit thread_local ThreadFiles tFiles{};

uint32_t pathHash(const char *path)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(path); *c; ++c)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}

// How many bytes of the path a slot keeps: all of it when it fits, else cut
// before the character that would not fit whole.
size_t recordedLength(const char *path)
{
    size_t length = std::strlen(path);
    if (length < kPathBytes)
        return length;
    length = kPathBytes - 1;
    while (length > 0 && (static_cast<unsigned char>(path[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

bool slotHoldsPath(const Slot &slot, const char *path)
{
    const size_t length = recordedLength(path);
    return std::memcmp(slot.path, path, length) == 0 && slot.path[length] == 0;
}

int claimSlot(Slot *table, uint32_t thread, const char *path)
{
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        Slot &slot = table[i];
        uint8_t expected = kFree;
        if (stateOf(slot).load(std::memory_order_relaxed) != kFree
            || !stateOf(slot).compare_exchange_strong(expected, kClaiming, std::memory_order_acquire))
            continue;
        threadOf(slot).store(thread, std::memory_order_relaxed);
        const size_t length = recordedLength(path);
        std::memcpy(slot.path, path, length);
        slot.path[length] = 0;
        stateOf(slot).store(kReading, std::memory_order_release);
        return int(i);
    }
    return -1;
}

QString recordPath(const char *folder)
{
    return QFile::decodeName(folder) + QLatin1Char('/') + QLatin1String(kRecordName);
}

void unmapLocked()
{
    if (!gSlots.exchange(nullptr))
        return;
    while (gUsers.load() != 0)
        std::this_thread::yield();
    ::munmap(gMapping, kRecordSize);
    gMapping = nullptr;
}

void setRecovered(std::vector<std::string> recovered)
{
    std::lock_guard<std::mutex> lock(gRecoveredMutex);
    gRecovered = std::move(recovered);
}

} // namespace

int ZNDocRecoverLastCrashInProgress(const char *folder)
{
    if (!folder || !folder[0]) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    QFile file(recordPath(folder));
    if (!file.exists()) {
        setRecovered({});
        return 0;
    }
    QByteArray record;
    if (file.open(QIODevice::ReadOnly))
        record = file.read(qint64(kRecordSize) + 1);
    RecordHeader header{};
    if (size_t(record.size()) == kRecordSize)
        std::memcpy(&header, record.constData(), sizeof header);
    if (size_t(record.size()) != kRecordSize || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0
        || header.slotCount != kSlotCount || header.slotSize != sizeof(Slot)) {
        setRecovered({});
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }

    std::vector<std::string> recovered;
    QSet<QByteArray> seen;
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        const char *slot = record.constData() + sizeof(RecordHeader) + i * sizeof(Slot);
        if (uint8_t(slot[offsetof(Slot, state)]) != kCrashed)
            continue;
        const char *path = slot + offsetof(Slot, path);
        const QByteArray bytes(path, qsizetype(::strnlen(path, kPathBytes - 1)));
        if (bytes.isEmpty() || seen.contains(bytes))
            continue;
        seen.insert(bytes);
        recovered.emplace_back(bytes.constData(), size_t(bytes.size()));
    }
    setRecovered(std::move(recovered));
    return 0;
}

CFIndex ZNDocGetLastCrashInProgressCount()
{
    std::lock_guard<std::mutex> lock(gRecoveredMutex);
    return CFIndex(gRecovered.size());
}

bool ZNDocGetLastCrashInProgress(CFIndex index, const char **path)
{
    std::lock_guard<std::mutex> lock(gRecoveredMutex);
    if (!path || index < 0 || size_t(index) >= gRecovered.size())
        return false;
    *path = gRecovered[size_t(index)].c_str();
    return true;
}

int ZNDocStartInProgressPersistence(const char *folder)
{
    if (!folder || !folder[0]) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    std::lock_guard<std::mutex> lock(gLifecycleMutex);
    unmapLocked();
    if (!QDir().mkpath(QFile::decodeName(folder))) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    const QByteArray path = QFile::encodeName(recordPath(folder));
    // Truncating clears the last run's record; the blocks are allocated at
    // once so that a full disk fails here and not as a bus error in a write
    // to the mapping later.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    void *mapping = MAP_FAILED;
    if (fd >= 0 && ::posix_fallocate(fd, 0, off_t(kRecordSize)) == 0)
        mapping = ::mmap(nullptr, kRecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd >= 0)
        ::close(fd);
    if (mapping == MAP_FAILED) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    RecordHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.slotCount = kSlotCount;
    header.slotSize = sizeof(Slot);
    std::memcpy(mapping, &header, sizeof header);

    gMapping = mapping;
    gGeneration.fetch_add(1);
    gSlots.store(reinterpret_cast<Slot *>(static_cast<char *>(mapping) + sizeof(RecordHeader)));
    return 0;
}

int ZNDocStopInProgressPersistence()
{
    std::lock_guard<std::mutex> lock(gLifecycleMutex);
    unmapLocked();
    return 0;
}

bool ZNDocIsInProgressPersistenceRunning()
{
    return gSlots.load() != nullptr;
}

void ZNDocBeginFileInProgress(const char *path)
{
    if (!path || !path[0])
        return;
    const MappingUse use;
    if (!use.table)
        return;
    ThreadFiles &files = tFiles;
    if (files.depth == kThreadDepth) {
        ++files.lost;
        return;
    }
    const int slot = claimSlot(use.table, ZNProcessGetCurrentThreadID(), path);
    files.files[files.depth++] = OpenFile{use.generation, slot, pathHash(path)};
}

void ZNDocEndFileInProgress(const char *path)
{
    if (!path || !path[0])
        return;
    ThreadFiles &files = tFiles;
    if (files.lost > 0) {
        --files.lost;
        return;
    }
    const MappingUse use;
    const uint32_t hash = pathHash(path);
    for (uint32_t i = files.depth; i-- > 0;) {
        const OpenFile open = files.files[i];
        const bool current = use.table && open.generation == use.generation && open.slot >= 0;
        if (open.hash != hash || (current && !slotHoldsPath(use.table[open.slot], path)))
            continue;
        std::memmove(&files.files[i], &files.files[i + 1], (files.depth - i - 1) * sizeof(OpenFile));
        --files.depth;
        if (current) {
            // A slot the crash path has marked stays marked: the record
            // must still name the file when the process goes on to die.
            uint8_t expected = kReading;
            stateOf(use.table[open.slot]).compare_exchange_strong(expected, kFree, std::memory_order_release);
        }
        return;
    }
}

void ZNDocMarkCrashedThread(uint32_t threadID)
{
    // Async-signal-safe: lock-free atomics on the mapped pages only. The
    // slots of the thread being marked are stable while it crashes, as only
    // that thread frees or claims them.
    const MappingUse use;
    if (!use.table)
        return;
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        Slot &slot = use.table[i];
        if (stateOf(slot).load(std::memory_order_acquire) != kReading
            || threadOf(slot).load(std::memory_order_relaxed) != threadID)
            continue;
        uint8_t expected = kReading;
        stateOf(slot).compare_exchange_strong(expected, kCrashed);
    }
}
