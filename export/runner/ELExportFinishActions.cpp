// What runs after each exported photo: showing the file, opening it in an
// external editor, or a script of the user's.

#include "export/outside/ELExternalEditorMgr.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunnerPrivate.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

using namespace ELExportRunnerPrivate;

namespace {

// What a script may print into the debug log.
constexpr qint64 kMaxScriptOutput = 64 * 1024;

// Texts from outside go into the log line's format with every "%" doubled,
// so that they show as they are.
QByteArray doubledPercent(const QString &text)
{
    QString copy = text;
    return copy.replace(QLatin1Char('%'), QStringLiteral("%%")).toUtf8();
}

// Without a file browser of the application's the folder of the first
// file is opened by the desktop's opener, its path one argument (no shell).
void openFolderOfFirst(const QList<ZNQtPath> &paths)
{
    if (!paths.isEmpty())
        QProcess::startDetached(QStringLiteral("xdg-open"), {paths.first().parent().platformSpecificPath()});
}

} // namespace

void ELExportRunner::revealFiles(const QList<ZNQtPath> &paths)
{
    const Hooks hooked = hooks();
    if (hooked.reveal)
        hooked.reveal(paths);
    else
        openFolderOfFirst(paths);
}

int ELExportRunner::runFinishActions(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    result->startStepTimer("Finish Actions");
    int code = 0;
    for (const std::shared_ptr<ELExportAction> &action : session->params->sortedFinishActions()) {
        if (!action || action->basis != ELExportAction::kPerPhoto || action->time != 2)
            continue;
        // Every action runs; the last one's code is the result.
        code = EL_RUNNER_LOG(runFinishAction(session, photo, result, action));
    }
    result->stopStepTimer("Finish Actions");
    return code;
}

int ELExportRunner::runFinishAction(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                                    const std::shared_ptr<ELExportAction> &action)
{
    switch (action->type) {
    case ELExportAction::kShowInShell: {
        if (!result->writtenPaths.isEmpty()) {
            revealFiles({result->writtenPaths.first()});
        }
        return 0;
    }
    case ELExportAction::kOpenInApp: {
        QList<ZNPhotoLocation *> locations;
        int code = 0;
        for (const ZNQtPath &path : std::as_const(result->writtenPaths)) {
            ZNPhotoLocation *location = nullptr;
            const int made = ZNPhotoLocationFactory::initialize(path, location);
            if (made != 0 && code == 0)
                code = EL_RUNNER_LOG(made);
            if (location)
                locations.append(location);
        }
        ELExternalEditorMgr::sharedInstance()->openInEditor(locations, action->data1);
        for (ZNPhotoLocation *location : std::as_const(locations))
            location->release();
        return code;
    }
    case ELExportAction::kRunScript:
        // A script never fails the photo: what went wrong is only logged.
        EL_RUNNER_LOG(runScript(session, photo, result, action));
        return 0;
    default:
        return kErrUnsupported;
    }
}

int ELExportRunner::runScript(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                              const std::shared_ptr<ELExportAction> &action)
{
    const QString commandLine = action->data1;
    if (commandLine.isEmpty())
        return 0;
    const Hooks hooked = hooks();
    if (!hooked.scriptApproved || !hooked.scriptApproved(commandLine)) {
        ZNLogUTF8(("Export: Script not approved, not run: " + doubledPercent(commandLine) + "\n").constData());
        return 0;
    }

    // Split first, then fill the tokens into each argument: a file name
    // with blanks or quotation marks stays one argument and cannot add
    // others. The two path tokens go in unquoted, as the argument they
    // make is already one.
    QStringList arguments = splitCommandLine(commandLine);
    const ZNQtPath written = result->writtenPaths.isEmpty() ? ZNQtPath() : result->writtenPaths.first();
    static const QRegularExpression pathToken(QStringLiteral("%(filepath|filename)%"));
    for (QString &argument : arguments) {
        // The other tokens are expanded in the text around the path tokens
        // only, so that a file name is never read as holding tokens.
        QString expanded;
        qsizetype position = 0;
        QRegularExpressionMatchIterator matches = pathToken.globalMatch(argument);
        while (true) {
            const bool more = matches.hasNext();
            const QRegularExpressionMatch match = more ? matches.next() : QRegularExpressionMatch();
            QString piece = argument.mid(position, more ? match.capturedStart() - position : -1);
            if (const int code = expandTokens(session, photo, result, piece))
                return EL_RUNNER_LOG(code);
            expanded += piece;
            if (!more)
                break;
            if (!written.isEmpty()) {
                expanded += match.captured(1) == QLatin1String("filepath") ? written.platformSpecificPath()
                                                                           : written.fileName();
            }
            position = match.capturedEnd();
        }
        argument = expanded;
    }
    if (verbose(*session))
        ZNLogUTF8(("Export: Running script: " + doubledPercent(arguments.join(QLatin1Char(' '))) + "\n").constData());

    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (program.isEmpty())
        return EL_RUNNER_LOG(kErrNothingToExport);

    // No shell: the program gets its arguments as they are, with the
    // application's working folder and environment.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    const bool finished = process.waitForFinished(hooked.scriptTimeoutMs);

    const QByteArray output = process.read(kMaxScriptOutput);
    if (!output.isEmpty())
        ZNLogUTF8(("Export Script: " + doubledPercent(QString::fromLocal8Bit(output)) + "\n").constData());
    switch (process.error()) {
    case QProcess::FailedToStart:
        ZNLogUTF8(("Export: Could not launch script " + doubledPercent(program) + "\n").constData());
        break;
    case QProcess::Crashed:
        if (finished)
            ZNLogUTF8(("Export: Script may have crashed " + doubledPercent(program) + "\n").constData());
        break;
    default:
        break;
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    return 0;
}

QStringList ELExportRunner::splitCommandLine(const QString &text)
{
    enum State { Between, Unquoted, Quoted };
    State state = Between;
    bool escaped = false;
    QString argument;
    QStringList arguments;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!escaped && c == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
            escaped = true;
            continue;
        }
        const bool quote = !escaped && c == QLatin1Char('"');
        const bool blank = !escaped && c.isSpace();
        switch (state) {
        case Between:
            if (quote) {
                state = Quoted;
            } else if (!blank) {
                argument.append(c);
                state = Unquoted;
            }
            break;
        case Unquoted:
            if (quote) {
                state = Quoted;
            } else if (blank) {
                arguments.append(argument);
                argument.clear();
                state = Between;
            } else {
                argument.append(c);
            }
            break;
        case Quoted:
            if (quote)
                state = argument.isEmpty() ? Between : Unquoted;
            else
                argument.append(c);
            break;
        }
        escaped = false;
    }
    if (!argument.isEmpty())
        arguments.append(argument);
    return arguments;
}
