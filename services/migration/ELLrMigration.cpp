#include "services/migration/ELLrMigration.h"

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"

ELLrMigration::ELLrMigration() = default;

ELLrMigration::~ELLrMigration()
{
    setDocCtrlr(nullptr);
    setSettings(nullptr);
}

void ELLrMigration::setDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr)
{
    ZNReplaceReference(mDocCtrlr, docCtrlr);
}

void ELLrMigration::setSettings(ZNNDPresetWrapper *settings)
{
    ZNReplaceReference(mSettings, settings);
}

int ELLrMigration::migratePhoto(const ZNQtPath &, int, bool, ZNProgressRef, const QString &)
{
    // No other catalog is read in this edition: nothing to migrate from.
    return 1025;
}
