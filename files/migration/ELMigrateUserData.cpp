#include "files/migration/ELMigrateUserData.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QMutex>

namespace {

constexpr int kVersionMask = 0x7fffff00;

QMutex gStoreMutex;
ELMigrateUserData::RecordStore gStore;

ELMigrateUserData::RecordStore store()
{
    QMutexLocker lock(&gStoreMutex);
    return gStore;
}

} // namespace

void ELMigrateUserData::setRecordStore(RecordStore recordStore)
{
    QMutexLocker lock(&gStoreMutex);
    gStore = std::move(recordStore);
}

ELMigrateUserData::ELMigrateUserData() = default;
ELMigrateUserData::~ELMigrateUserData() = default;

int ELMigrateUserData::phaseBit(int phase)
{
    return phase == 0 ? 1 : phase == 1 ? 2 : 0;
}

int ELMigrateUserData::versionMark()
{
    bool ok = false;
    const int version = ZNCFStringToQString(kZNProductVersionNumber).toInt(&ok, 10);
    return (ok ? version : 1) << 8;
}

int ELMigrateUserData::recordAfter(int record, int phase)
{
    if ((record & kVersionMask) == versionMark())
        return record | phaseBit(phase);
    return versionMark() | phaseBit(phase);
}

bool ELMigrateUserData::isPhaseDone(int phase)
{
    const RecordStore recordStore = store();
    if (!recordStore.read)
        return false;
    const int record = recordStore.read();
    const int bit = phaseBit(phase);
    return (record & kVersionMask) == versionMark() && bit != 0 && (record & bit) != 0;
}

// Leaves out the components themselves (photo settings, preferences, disk
// cache, catalog, corrupt-files log, style advisor, auto-crop cache, cloud
// settings): the services that own them do not keep data of an earlier
// version yet, so a phase has nothing to bring over and only records that
// it ran.
int ELMigrateUserData::migrate(int phase, ZNProgressRef progress, QString &errorText)
{
    Q_UNUSED(progress);
    errorText.clear();
    if (isPhaseDone(phase))
        return 0;
    const RecordStore recordStore = store();
    if (recordStore.read && recordStore.write)
        recordStore.write(recordAfter(recordStore.read(), phase));
    return 0;
}
