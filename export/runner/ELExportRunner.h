#pragma once

// The per-photo export pipeline: static stages that the export loop calls
// for every photo and preset, in this order: beginPhoto (metadata choices,
// output folder and name), loadPhoto (the document to export), then the
// processing and saving stages. Each stage reports through the result's
// error, skipped and fatal; none throws.
//
// Two logs: the debug log ("Export:" lines, most only at verbosity 1 or
// more) and the run's user log, written through the session.
//
// Result codes of the runner itself: 1002 nothing was built, 1005 no usable
// base file name or an output name or subfolder that would leave the chosen
// folder, 1007 cancelled (never logged), 1016 metadata preset not found,
// 1025 unknown destination kind, a processing step or finish action this
// edition does not carry out, 1026 a photo with neither
// location nor catalog key, 1029 empty output folder, 1034 destination
// folder not set, 1059 source file missing, 1063 no catalog service, 1079
// out of space (the export ends), 1113 output folder missing.

#include "export/runner/ELExportRecords.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class ELExportAction;
class ELExportJobData;
class ELExportLoop;
class ELExportPhoto;
class ELPhotoBuilder;
class ZNExploreKey;
struct ZNMetaData;
typedef ZNMetaData *ZNMetaDataRef;

class ELExportRunner
{
public:
    using SessionPtr = std::shared_ptr<ELExportSession>;
    using PhotoPtr = std::shared_ptr<ELExportPhoto>;
    using ResultPtr = std::shared_ptr<ELExportResult>;
    // A token's value from the session, the photo and the result.
    using TokenFunction = std::function<QString(const std::shared_ptr<const ELExportSession> &,
                                                const std::shared_ptr<const ELExportPhoto> &,
                                                const std::shared_ptr<const ELExportResult> &)>;
    using StageHook = std::function<int(const SessionPtr &, const PhotoPtr &, const ResultPtr &)>;

    // What the stages call outside this file set, and what they read of
    // the application's settings. An empty member means the runner's own
    // behaviour: save, exportOriginal and runFinishActions below, the photo
    // builder's load, no lens correction, no approved script, and the
    // written file's folder opened on the desktop. The application puts its
    // settings in place; tests put their own. Set them before a run, not
    // during one.
    struct Hooks {
        StageHook save;             // fileType other than 0
        StageHook exportOriginal;   // fileType 0
        StageHook runFinishActions;
        std::function<int(ELPhotoBuilder &builder, const ZNQtPath &path, const ZNExploreKey &key)> loadBuilder;
        // The setting "ApplyLensCorrectionToRaw".
        std::function<bool()> applyLensCorrectionToRaw;
        // Whether the user approved this script command line (as stored in
        // the preset, before its tokens are expanded). Presets can be
        // imported, so a script runs only once its text is approved.
        std::function<bool(const QString &commandLine)> scriptApproved;
        // Shows the files in the desktop's file browser.
        std::function<void(const QList<ZNQtPath> &paths)> reveal;
        // Told how many photos an export run exported (the main window's
        // count); any thread.
        std::function<void(int count)> exportedPhotos;
        // How long a script may run before it is ended.
        int scriptTimeoutMs = 30000;
    };
    static void setHooks(const Hooks &hooks);
    static Hooks hooks();

    // Sets the loop up for the job (ELExportLoop::prepare).
    static int prepare(ELExportLoop &loop, std::shared_ptr<ELExportJobData> job, ZNProgressRef outerProgress,
                       ZNProgressRef callerProgress, int logLevel);
    // Shows the files in the desktop's file browser through the reveal hook,
    // else opens the first one's folder.
    static void revealFiles(const QList<ZNQtPath> &paths);

    // ---- Stages.
    static void beginPhoto(const SessionPtr &session, const PhotoPtr &photo, ResultPtr &result);
    static void loadPhoto(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    // Renders, resizes, converts to the output profile, watermarks and
    // sharpens the loaded document into the result's outputs, each step
    // only when switched on; the first failing step ends the photo.
    static void processPhoto(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    static void savePhoto(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    // Writes the failure in the result's error to both logs.
    static void reportError(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);

    // ---- Metadata choices of the preset, applied to the photo's metadata.
    static int applyMetadataChoices(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);

    // ---- Output naming.
    static int computeOutputPath(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    static int computeFileName(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                               const ZNQtPath &folder, QString &name);
    static QString outputExtension(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    // Replaces the %token% words of the table in text; always 0.
    static int expandTokens(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                            QString &text);
    // The final path of one output under the preset's collision policy.
    static int resolveCollision(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                                const ELExportResult::Output &output, ZNQtPath &finalPath);

    // ---- Processing.
    // The photo's edits rendered into a flat (or, for layered output
    // types, layered) document, which becomes the only output; a photo
    // without edits is its loaded document.
    static int render(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    // Converts every output to the preset's profile in place, stopping at
    // the first one already in it (names compared without regard to case).
    static int applyColorProfile(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    // Resizing, watermarks and output sharpening are not carried out yet:
    // each fails with 1025 when its record is switched on.
    static int resize(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    static int applyWatermark(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    static int sharpen(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);

    // Photos of open editors carry the editor's live controller, which only
    // the GUI thread may touch. Called on the GUI thread when a job is
    // built, this gives every photo an independent copy in its place, which
    // the export threads then load and render. 0 or the first copy's code.
    static int detachControllers(const QList<PhotoPtr> &photos);

    // ---- Writing.
    // Writes every output through a temporary file, moves it to its final
    // name, writes the settings sidecar when asked and registers the files.
    static int save(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    // Copies the source file, with its metadata and settings.
    static int exportOriginal(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    // Stores the Base64 export-data record in the metadata; always 0.
    static int setExportData(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                             ZNMetaDataRef metaData);
    // Finds the written files in the catalog and fills guid, fileSize and
    // item; 1063 without a catalog.
    static int registerOutputs(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);

    // ---- Finish actions run after each photo.
    static int runFinishActions(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    static int runFinishAction(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                               const std::shared_ptr<ELExportAction> &action);
    static int runScript(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                         const std::shared_ptr<ELExportAction> &action);
    // A command line split into arguments: blanks separate them, double
    // quotation marks group, and a backslash directly before a quotation
    // mark makes it an ordinary character.
    static QStringList splitCommandLine(const QString &text);

    // ---- Loading.
    static int loadFromCatalog(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    static int loadFromEditCache(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                                 ZNDoc *&document);
    static int buildDocument(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result);
    static int runPhotoBuilder(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                               ZNDoc *&document);

    // The source name of the runner's event-log lines.
    static const char *const kLogSource;
};
