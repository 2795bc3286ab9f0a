#pragma once

// One migration of a photo's develop settings from another catalog
// application into this program's settings. The migration configures the
// document controller it is given (when one is) and holds the migrated
// settings afterwards.
//
// This edition reads no other catalog (its migration cache knows no photo),
// so migratePhoto has nothing to read and answers 1025; a migration that
// does read one derives from this class.

#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>

class ZNCoreStackDocCtrlr;
class ZNNDPresetWrapper;

class ELLrMigration
{
public:
    ELLrMigration();
    virtual ~ELLrMigration();
    ELLrMigration(const ELLrMigration &) = delete;
    ELLrMigration &operator=(const ELLrMigration &) = delete;

    // Retains the new controller, releases the old one; null clears it.
    void setDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr);
    ZNCoreStackDocCtrlr *docCtrlr() const { return mDocCtrlr; }

    // Migrates the photo's settings into settings() (and into the
    // controller, when there is one). 0; 1007 when cancelled through
    // progress; other codes are returned unlogged for the caller to log.
    virtual int migratePhoto(const ZNQtPath &photoPath, int threadCount, bool log, ZNProgressRef progress,
                             const QString &pathString);

    // The migrated settings (the migration's reference), or null.
    ZNNDPresetWrapper *settings() const { return mSettings; }

protected:
    // Retains settings as the result, replacing an earlier one.
    void setSettings(ZNNDPresetWrapper *settings);

private:
    ZNCoreStackDocCtrlr *mDocCtrlr = nullptr;
    ZNNDPresetWrapper *mSettings = nullptr;
};
