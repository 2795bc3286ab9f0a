#pragma once

// Quick export: the document an editing module has open (or one catalog
// photo) written to one file in one step. The dialog chooses folder, name,
// format and options; the edit module's document saver writes the file;
// afterwards the caller may switch to the module the user picked to
// continue in with the written file (the switch request is filled here and
// carried out by the caller). In the noise-reduction edition this is how the
// denoised photo leaves the editor.
//
// Make one on the stack per export; save runs on the GUI thread. Results:
// 0 written; 1007 cancelled anywhere (no message, never logged); 1005 no
// document; 1002 a preparation that gave no document; 1026 no colour
// profile for the output; any other code is the failing step's, logged.
// Only a failed write shows a message. Nothing is written when a step
// before the write fails.

#include "export/quick/ELQuickExportTypes.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>

class ELPluginSwitchInfo;
class QWidget;
class TYLHost;
class ZNCoreStackDocCtrlr;
class ZNCoreStackDocSave;
class ZNExploreKey;
class ZNPhotoLocation;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;

class ELQuickExport : public QObject {
    Q_OBJECT
public:
    explicit ELQuickExport(const QString &title);
    ~ELQuickExport() override;

    // Put between the base name and the extension of the document's own
    // file to propose a name; empty proposes the document's own path.
    QString nameSuffix;
    QString title;
    // The after-saving choice is shown and honoured.
    bool offerAfterSaving = true;
    // Asked after the dialog whether the document is replaced by a prepared
    // one before it is written (document, chosen path, file type).
    std::function<bool(ZNCoreStackDocCtrlr *, ZNQtPath &, int)> needsPreparation;
    // Builds that document on a worker thread: one owned reference in the
    // out parameter and 0, or a code (1007 for a cancel).
    std::function<int(ZNCoreStackDocCtrlr *, ZNQtPath &, ZNProgressRef, ZNCoreStackDocCtrlr **)> prepare;

    int save(TYLHost *host, ZNCoreStackDocCtrlr *doc, ELPluginSwitchInfo &request);
    // Loads the catalog photo of the key, then as above.
    int save(TYLHost *host, const ZNExploreKey &key, ELPluginSwitchInfo &request);
    int save(TYLHost *host, ZNPhotoLocation *location, ELPluginSwitchInfo &request);

    // The size the large-document rule measures: every layer and the
    // composite at 16 bits with transparency.
    static uint64_t uncompressedSize(ZNCoreStackDocCtrlr *doc);
    // The path proposed for a document file and a suffix (see nameSuffix).
    static ZNQtPath proposedPathFor(const QString &docPath, const QString &suffix);
    // The folder proposed for a file's folder: the pictures folder when the
    // folder is gone or lies in the user's extras folder.
    static ZNQtPath proposedFolderFor(const ZNQtPath &folder);

protected:
    // The steps that meet the user or the disk; tests replace them.
    // The dialog: 0 with the options when it was accepted, else 1007.
    virtual int runDialog(const ELQuickExportDocInfo &info, QWidget *parent, ELQuickExportOptions &out);
    // The document's own profile (a new reference; null when it has none).
    virtual ZNColorProfileRef documentProfile(ZNCoreStackDocCtrlr *doc);
    // The write with the configured saver.
    virtual int write(ZNCoreStackDocSave &saver, TYLHost *host, ZNQtPath &path, ZNCoreStackDocCtrlr *doc);
    // Adds the written photo to the main window's count.
    virtual void countExport();

private:
    int prepareDocument(TYLHost *host, ZNCoreStackDocCtrlr *doc, ZNQtPath &path, ZNCoreStackDocCtrlr *&held);
    int outputProfile(const QString &name, ZNCoreStackDocCtrlr *doc, ZNColorProfileRef *out);
};
