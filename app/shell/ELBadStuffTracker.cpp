#include "app/shell/ELBadStuffTracker.h"
#include "app/shell/ELStepSupport.h"

#include "files/tracking/ELBadFileTracker.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNQtPathUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>

#include <atomic>
#include <cstring>
#include <mutex>

int gCrashCallbackContext = 0;

namespace {

constexpr int kErrMissingObject = 1006;
constexpr int kErrNotOpened = 1002;
const char *const kSlotFileName = "BadSettingsScratch";

std::atomic<bool> gLogging{false};

void readLoggingSwitch()
{
    gLogging = ZNConfig::sharedInstance()->valueBool(QStringLiteral("bad_stuff_tracker"),
                                                     QStringLiteral("bad_stuff_tracker_log"), false);
}


uint32_t atomicExchange(unsigned char *slot, int offset, uint32_t value)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t *>(slot + offset)).exchange(value);
}

uint32_t atomicLoad(const unsigned char *slot, int offset)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t *>(const_cast<unsigned char *>(slot) + offset)).load();
}

// The id as UTF-8, cut to the capacity, NUL-terminated in its 37 bytes.
void storeId(unsigned char *slot, int offset, const QString &id)
{
    const QByteArray bytes = id.toUtf8();
    const int length = qMin<int>(int(bytes.size()), ELBadStuffTracker::kIdCapacity);
    std::memset(slot + offset, 0, ELBadStuffTracker::kIdCapacity + 1);
    std::memcpy(slot + offset, bytes.constData(), size_t(length));
}

QByteArray storedId(const unsigned char *slot, int offset)
{
    const char *text = reinterpret_cast<const char *>(slot + offset);
    return QByteArray(text, int(qstrnlen(text, ELBadStuffTracker::kIdCapacity)));
}

} // namespace

ELBadStuffTracker *ELBadStuffTracker::instance()
{
    static ELBadStuffTracker tracker;
    return &tracker;
}

ELBadStuffTracker::ELBadStuffTracker()
{
    static std::once_flag once;
    std::call_once(once, [] {
        readLoggingSwitch();
        ZNConfig::sharedInstance()->registerCallback(QStringLiteral("bad_stuff_tracker"),
                                                     std::function<void()>(readLoggingSwitch));
    });
}

ELBadStuffTracker::~ELBadStuffTracker()
{
    unmap();
}

uint64_t ELBadStuffTracker::startSlot(uint32_t threadId, uint64_t slotCount)
{
    if (slotCount == 0)
        return 0;
    const uint64_t h = uint64_t(threadId) * 0xff51afd7ed558ccdULL;
    return (h ^ (h >> 33)) % slotCount;
}

int ELBadStuffTracker::open(const ZNQtPath &folder, uint64_t slotCount)
{
    m_folderPath = folder;
    m_slotFilePath = folder.appended(QLatin1String(kSlotFileName), false);
    m_slotCount = slotCount;
    m_fileSize = slotCount * kSlotSize;

    if (m_slotFilePath.exists()) {
        const int mapped = mapSlotFile();
        if (mapped != 0)
            return EL_LOGGED(mapped);
        crashScanActiveSlots();
        const int closed = closeCrashSlots();
        if (closed != 0)
            return EL_LOGGED(closed);
    }
    return EL_LOGGED(mapSlotFile());
}

int ELBadStuffTracker::mapSlotFile()
{
    unmap();
    auto file = std::make_unique<QFile>(m_slotFilePath.nativePath());
    if (!file->open(QIODevice::ReadWrite) || !file->resize(qint64(m_fileSize)))
        return kErrNotOpened;
    unsigned char *data = file->map(0, qint64(m_fileSize));
    if (!data)
        return kErrMissingObject;
    m_mappedFile = std::move(file);
    m_slots = data;
    return 0;
}

void ELBadStuffTracker::unmap()
{
    if (!m_mappedFile)
        return;
    if (m_slots)
        m_mappedFile->unmap(m_slots);
    m_mappedFile->close();
    m_mappedFile.reset();
    m_slots = nullptr;
}

int ELBadStuffTracker::closeCrashSlots()
{
    if (gLogging)
        ZNLog("ELBadStuffTracker::closeCrashSlots");
    unmap();
    if (m_slotFilePath.isEmpty() || !m_slotFilePath.exists())
        return 0;
    return EL_LOGGED(ZNQtPathUtils::deleteItem(m_slotFilePath));
}

int ELBadStuffTracker::shutdown()
{
    return EL_LOGGED(closeCrashSlots());
}

void ELBadStuffTracker::crashMarkStart(const QString &photoId, const QString &presetId, uint32_t threadId)
{
    if (!m_slots)
        return;
    const uint64_t start = startSlot(threadId, m_slotCount);
    for (uint64_t probe = 0; probe < m_slotCount; ++probe) {
        unsigned char *slot = slotAt((start + probe) % m_slotCount);
        if (atomicExchange(slot, kInUseOffset, 1) != 0)
            continue;
        storeId(slot, kPhotoIdOffset, photoId);
        storeId(slot, kPresetIdOffset, presetId);
        atomicExchange(slot, kThreadIdOffset, threadId);
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        std::memcpy(slot + kStartTimeOffset, &now, sizeof now);
        if (gLogging)
            ZNLog("ELBadStuffTracker::crashMarkStart %d, %s, %s", int(threadId),
                  storedId(slot, kPhotoIdOffset).constData(), storedId(slot, kPresetIdOffset).constData());
        return;
    }
}

unsigned char *ELBadStuffTracker::heldSlot(uint32_t threadId) const
{
    if (!m_slots)
        return nullptr;
    const uint64_t start = startSlot(threadId, m_slotCount);
    for (uint64_t probe = 0; probe < m_slotCount; ++probe) {
        unsigned char *slot = slotAt((start + probe) % m_slotCount);
        if (atomicLoad(slot, kInUseOffset) != 0 && atomicLoad(slot, kThreadIdOffset) == threadId)
            return slot;
    }
    return nullptr;
}

void ELBadStuffTracker::crashMarkEnd(uint32_t threadId)
{
    unsigned char *slot = heldSlot(threadId);
    if (!slot)
        return;
    std::memset(slot, 0, kCrashedOffset);
    atomicExchange(slot, kThreadIdOffset, 0);
    slot[kCrashedOffset] = 0;
    std::memset(slot + kStartTimeOffset, 0, sizeof(int64_t));
    atomicExchange(slot, kInUseOffset, 0);
}

void ELBadStuffTracker::markThreadCrashed(uint32_t threadId)
{
    if (unsigned char *slot = heldSlot(threadId))
        slot[kCrashedOffset] = 1;
}

void ELBadStuffTracker::crashScanActiveSlots()
{
    if (!m_slots)
        return;
    for (uint64_t i = 0; i < m_slotCount; ++i) {
        const unsigned char *slot = slotAt(i);
        if (atomicLoad(slot, kInUseOffset) == 0 || slot[kCrashedOffset] == 0)
            continue;
        const QByteArray photo = storedId(slot, kPhotoIdOffset);
        const QByteArray preset = storedId(slot, kPresetIdOffset);
        m_crashedSettings.append({QString::fromUtf8(photo), preset});
        if (gLogging)
            ZNLog("ELBadStuffTracker::crashScanActiveSlots %s %s", photo.constData(), preset.constData());
    }
}

void elCrashCallback(void *context)
{
    if (!context)
        return;
    const uint32_t threadId = ZNProcessGetCurrentThreadID();
    ELBadStuffTracker::instance()->markThreadCrashed(threadId);
    ELBadFileTracker::sharedInstance()->markCrashedThread(threadId);
}
