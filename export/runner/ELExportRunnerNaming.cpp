// Output folder, subfolders, file name, extension, tokens and collisions.

#include "export/outside/ELExportDocumentLibrary.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunnerPrivate.h"
#include "files/rename/ELRenameRules.h"
#include "platform/core/ZNFileMgr.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreMetadataLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QDir>
#include <QtCore/QPair>
#include <QtCore/QRegularExpression>

using namespace ELExportRunnerPrivate;

namespace {

// Debug-log text with every "%" doubled, as the lines of generated folders
// show patterns and paths.
QByteArray doubledPercent(const QString &text)
{
    QString copy = text;
    return copy.replace(QLatin1Char('%'), QStringLiteral("%%")).toUtf8();
}

// Subfolder texts come from presets (which can be imported) and from photo
// metadata through tokens: a part that is absolute or climbs out with ".."
// would put the output outside the folder the user chose.
bool staysInside(const QString &relative)
{
    if (relative.contains(QChar(0)))
        return false;
    if (relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('\\')))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(relative).hasMatch())
        return false;
    const QStringList parts = relative.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

// A file name of one level: no separator, no NUL, not "." or "..".
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

int refuseOutsidePath(const QString &text)
{
    ZNLogUTF8("Export: Output path leaves the destination folder: %s.\n", text.toUtf8().constData());
    return EL_RUNNER_LOG(kErrBadValue);
}

// Creates one folder level; false when it cannot.
bool makeFolder(const ELExportSession &session, const ZNQtPath &folder)
{
    if (verbose(session))
        ZNLogUTF8("Export: Creating output folder  %s.\n", folder.toString().toUtf8().constData());
    if (QDir().mkdir(folder.platformSpecificPath()))
        return true;
    ZNLogUTF8("Export: Creating subfolder failed. May not be fatal.  %s.\n", folder.toString().toUtf8().constData());
    return false;
}

QString quotedWhenBlank(const QString &text)
{
    return text.contains(QLatin1Char(' ')) ? QStringLiteral("\"%1\"").arg(text) : text;
}

using Token = QPair<QString, ELExportRunner::TokenFunction>;

const QList<Token> &tokenTable()
{
    // Built once, on first use; a function-local static is initialised
    // once even when several threads ask at the same time.
    static const QList<Token> table = {
        {QStringLiteral("filename"),
         [](const auto &, const auto &, const auto &result) {
             return result->writtenPaths.isEmpty() ? QString()
                                                   : quotedWhenBlank(result->writtenPaths.first().fileName());
         }},
        {QStringLiteral("filepath"),
         [](const auto &, const auto &, const auto &result) {
             return result->writtenPaths.isEmpty()
                        ? QString()
                        : quotedWhenBlank(result->writtenPaths.first().platformSpecificPath());
         }},
        {QStringLiteral("guid"), [](const auto &, const auto &, const auto &result) { return result->guid; }},
        {QStringLiteral("size"),
         [](const auto &, const auto &, const auto &result) { return QString::number(result->fileSize); }},
        {QStringLiteral("rating"),
         [](const auto &, const auto &, const auto &result) {
             ZNExploreBaseItem *item = result->item();
             if (!item)
                 return QStringLiteral("0");
             ZNExploreMetadataProperties *props = item->metadataCopy();
             if (!props)
                 return QString();
             const int rating = props->rating();
             props->Release();
             return QString::number(rating == ZNExploreMetadataProperties::kInvalidRating ? 0 : rating);
         }},
        {QStringLiteral("userflag"),
         [](const auto &, const auto &, const auto &result) {
             ZNExploreBaseItem *item = result->item();
             if (!item)
                 return QString();
             ZNExploreMetadataProperties *props = item->metadataCopy();
             if (!props)
                 return QStringLiteral("none");
             const int flag = props->userFlag();
             props->Release();
             switch (flag) {
             case 0:
                 return QStringLiteral("none");
             case 2:
                 return QStringLiteral("rejected");
             case 4:
                 return QStringLiteral("selected");
             default:
                 return QString();
             }
         }},
        {QStringLiteral("preset"),
         [](const auto &session, const auto &, const auto &) { return session->params->name; }},
    };
    return table;
}

} // namespace

int ELExportRunner::computeOutputPath(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    ELExportParams2 &params = *session->params;
    ZNQtPath folder;
    switch (params.dest) {
    case ELExportParams2::kDestSameFolder: {
        ZNQtPath source;
        if (const int code = photo->sourcePath(source))
            return code;   // written to the event log by the catalog call
        folder = source.parent();
        break;
    }
    case ELExportParams2::kDestFolder:
        if (params.destFolder.isEmpty())
            return EL_RUNNER_LOG(kErrNoDestination);
        folder = params.destFolder;
        break;
    case ELExportParams2::kDestDesktop:
        folder = ZNQtPathUtils::desktopPath();
        break;
    case ELExportParams2::kDestRoundTrip: {
        // The program itself sets the round trip's folder and name; they are
        // kept exactly as stored (a name without extension ends in a dot
        // once resolveCollision rebuilds it).
        const QString extension = outputExtension(session, photo, result);
        result->folder = params.destFolder;
        result->fileName = params.destFileName;
        if (verbose(*session, 2)) {
            const ZNQtPath shown =
                params.destFolder.appended(QStringLiteral("%1.%2").arg(params.destFileName, extension), false);
            ZNLogUTF8("Export: Round trip path set to %s.\n", shown.toString().toUtf8().constData());
        }
        return 0;
    }
    default:
        return EL_RUNNER_LOG(kErrUnsupported);
    }

    if (folder.isEmpty())
        return EL_RUNNER_LOG(kErrEmptyFolder);
    if (!folder.exists()) {
        ZNLogUTF8("Export: Export path does not exist %s.\n", folder.toString().toUtf8().constData());
        return EL_RUNNER_LOG(kErrNoFolder);
    }
    folder.setIsFolder(true);

    if (params.subfolderEnabled && !params.subfolder.isEmpty()) {
        QString subfolder = params.subfolder;
        expandTokens(session, photo, result, subfolder);
        if (!staysInside(subfolder))
            return refuseOutsidePath(subfolder);
        folder.append(subfolder, true);
        // A folder that cannot be made is not an error here: the write
        // fails later when it is still missing.
        if (!folder.exists())
            makeFolder(*session, folder);
    }

    if (params.hasRenameRules() && params.renameRules()->enabled) {
        const ELRenameRules *rules = params.renameRules();
        const ZNQtPath base = folder;
        if (verbose(*session))
            ZNLogUTF8(("Export: Will generate dynamic subfolder path with:  <" + doubledPercent(rules->rename)
                       + ">.\n")
                          .constData());
        ELRenameEngine::RenameEngineContext context;
        photo->prepareRenameInfo(context);
        ZNQtPath relative;
        if (const int code = session->folderSequence->applyTemplate(rules->rename, relative, context))
            return EL_RUNNER_LOG(code);
        session->folderSequence->advanceSequence();
        if (!staysInside(relative.toString()))
            return refuseOutsidePath(relative.toString());
        folder.append(relative.toString(), true);
        if (verbose(*session))
            ZNLogUTF8(("Export: Generated subfolder path: " + doubledPercent(folder.toString()) + ".\n").constData());

        // Each level once per run: a level made (or found) earlier is not
        // looked at again; one that failed is tried again.
        ZNQtPath level = base;
        for (const QString &part : relative.split()) {
            level.append(part, true);
            bool created = false;
            if (session->runnerCache->folderState(level, created) && created)
                continue;
            created = level.exists() || makeFolder(*session, level);
            session->runnerCache->setFolderState(level, created);
        }
    }

    result->folder = folder;
    QString name;
    if (const int code = computeFileName(session, photo, result, folder, name))
        return code;
    result->fileName = name;
    if (verbose(*session)) {
        ZNLogUTF8("Export: Computed output file path:  %s.\n",
                  folder.appended(name, false).toString().toUtf8().constData());
    }
    return 0;
}

int ELExportRunner::computeFileName(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                                    const ZNQtPath &folder, QString &name)
{
    name.clear();
    ELExportParams2 &params = *session->params;
    QString extension = outputExtension(session, photo, result);
    QString base;
    if (params.hasFileNameRules() && params.fileNameRules()->enabled) {
        const ELRenameRules *rules = params.fileNameRules();
        ELRenameEngine::RenameEngineContext context;
        photo->prepareRenameInfo(context);
        if (const int code = session->fileSequence->expandTemplate(rules->rename, base, context))
            return EL_RUNNER_LOG(code);
        session->fileSequence->advanceSequence();
        if (rules->capitalizeExtension)
            extension = extension.toUpper();
    } else {
        base = !params.destFileName.isEmpty() ? params.destFileName : ZNQtPath(photo->fileName()).baseName();
        if (base.isEmpty()) {
            if (verbose(*session))
                ZNLogUTF8("Export: Could not determine base file name.\n");
            return EL_RUNNER_LOG(kErrBadValue);
        }
    }
    const QString candidate = QStringLiteral("%1.%2").arg(base, extension);
    if (!isPlainFileName(candidate))
        return refuseOutsidePath(candidate);
    if (!result->tiled && params.collisionAction == 1 && folder.appended(candidate, false).exists())
        result->skipped = true;
    name = candidate;
    return 0;
}

QString ELExportRunner::outputExtension(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &)
{
    const ELExportParams2 &params = *session->params;
    ZNQtPath source;
    const QString suffix = photo->sourcePath(source) == 0 ? source.suffix() : QString();
    if (params.exportOriginal && params.fileType == ELExportParams2::kFileTypeOriginal)
        return suffix;
    const QString preferred = ELExportDocumentLibrary::preferredExtension(params.fileType);
    return preferred.isEmpty() ? suffix : preferred;
}

int ELExportRunner::expandTokens(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                                 QString &text)
{
    for (const Token &token : tokenTable()) {
        const QString placeholder = QStringLiteral("%%1%").arg(token.first);
        if (!text.contains(placeholder, Qt::CaseSensitive))
            continue;
        const QString value = token.second(session, photo, result);
        text.replace(placeholder, value, Qt::CaseSensitive);
    }
    return 0;
}

int ELExportRunner::resolveCollision(const SessionPtr &session, const PhotoPtr &, const ResultPtr &result,
                                     const ELExportResult::Output &output, ZNQtPath &finalPath)
{
    finalPath.clear();
    const ZNQtPath namePath(result->fileName);
    const QString base = namePath.baseName();
    const QString suffix = namePath.suffix();
    ZNQtPath candidate = result->folder.appended(QStringLiteral("%1%2.%3").arg(base, output.suffix, suffix), false);
    if (candidate.exists()) {
        switch (session->params->collisionAction) {
        case 0:
            for (int n = 1;; ++n) {
                candidate = result->folder.appended(
                    QStringLiteral("%1%2 %3.%4").arg(base, output.suffix, QString::number(n), suffix), false);
                if (!candidate.exists())
                    break;
            }
            break;
        case 1:
            if (verbose(*session))
                session->writeLogLine(QStringLiteral("Export: Skipping existing file: %1 .\n").arg(candidate.toString()));
            result->skipped = true;
            break;
        case 2:
            // The old file stays until the new one is complete: the writer
            // moves (or copies) the new file over it in one rename, so a
            // write that fails leaves the user's file as it was.
            if (verbose(*session)) {
                session->writeLogLine(
                    QStringLiteral("Export: Replacing existing file: %1 .\n").arg(candidate.makeQUrl().toString()));
            }
            break;
        default:
            break;
        }
    }
    finalPath = candidate;
    return 0;
}
