#pragma once

// The edit backups of one photo: a settings backup (the document's settings
// archive, byte for byte) and, when settings alone would not restore the
// edit, a document backup (a native layered document). They live in the
// "ProcessBackup" folder of the product's application data, named
// "<file name> - <catalog GUID>" so that photos of the same name in
// different folders never share a backup.
//
// Every write goes to a new temporary file beside the backup that then
// replaces it, so an interrupted write leaves the previous backup whole.
// Used on the GUI thread. Reference counted; created with one reference.

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>

class TYLHost;
class ZNCoreStackDocCtrlr;

class PCBackupMgr : public CBaseCore
{
public:
    PCBackupMgr();

    // The folder the backups go to: "ProcessBackup" in the application
    // data of the product (the application's name). Tests may point it
    // elsewhere (an empty path: the default again).
    static ZNQtPath backupFolder();
    static void setBackupFolder(const ZNQtPath &folder);
    // The base name of a photo's backups: "%1 - %2" with its file name and
    // its GUID (path separators in either replaced, so the name stays in
    // the folder).
    static QString baseName(const QString &fileName, const QString &guid);

    // Writes the settings backup of the document (its path's file name and
    // guid name it) and, with withDocument, the document backup. host (may
    // be null) is the window the work is shown over. 0, 1026 no document
    // or no path, 1005 a document without pixels for the document backup,
    // 1007 cancelled, or the write's code; a failed write leaves the
    // previous backup in place.
    int backup(TYLHost *host, ZNCoreStackDocCtrlr *docCtrlr, const QString &guid, bool withDocument);
    // Finds the backups of the photo: both paths are set, and an existing
    // settings backup is read. 0, or the folder's or the read's code.
    int loadBackup(const ZNQtPath &photoPath, const QString &guid);
    bool hasBackup() const { return mBackupSettings != nullptr; }
    // Not retained for the caller.
    CFDataRef backupSettings() const { return mBackupSettings; }
    ZNQtPath settingsBackupPath() const { return mSettingsBackupPath; }
    ZNQtPath docBackupPath() const { return mDocBackupPath; }
    // Deletes both files (missing ones are fine) and forgets the settings;
    // the paths stay.
    void removeBackup();

    // Deletes no file.
    ~PCBackupMgr() override;

private:
    static int ensureFolder(ZNQtPath *outFolder);
    void setBackupSettings(CFDataRef data);

    ZNQtPath mSettingsBackupPath;
    ZNQtPath mDocBackupPath;
    CFDataRef mBackupSettings = nullptr;
};
