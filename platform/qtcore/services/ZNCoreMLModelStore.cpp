#include "platform/qtcore/services/ZNCoreMLModelStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

namespace {

const char kCheckProgramName[] = "hushdesk-model-check";


bool parseManifest(const QJsonObject &o, const QString &folder, const QString &manifestPath,
                   ZNCoreMLModelManifest &m)
{
    m.folder = folder;
    m.manifestPath = manifestPath;
    m.id = o.value(QStringLiteral("id")).toInt(0);
    m.name = o.value(QStringLiteral("name")).toString();
    m.problem = o.value(QStringLiteral("problem")).toString();
    m.version = o.value(QStringLiteral("version")).toInt(0);
    const QString kind = o.value(QStringLiteral("kind")).toString();
    const QJsonObject input = o.value(QStringLiteral("input")).toObject();
    m.inputChannels = input.value(QStringLiteral("channels")).toInt(3);
    m.inputScale = input.value(QStringLiteral("scale")).toDouble(1.0);
    m.inputOffset = input.value(QStringLiteral("offset")).toDouble(0.0);
    m.tile = o.value(QStringLiteral("tile")).toInt(256);
    m.overlap = o.value(QStringLiteral("overlap")).toInt(16);
    m.sha256 = o.value(QStringLiteral("sha256")).toString().toLower();
    const QString file = o.value(QStringLiteral("file")).toString();
    m.file = file;
    if (kind != QLatin1String("onnx")) {
        // Built-ins come with the program; a folder cannot add one.
        m.invalidReason = QStringLiteral("unknown kind \"%1\"").arg(kind);
        return false;
    }
    m.kind = ZNCoreMLModelManifest::kOnnx;
    if (m.id < ZNCoreMLModelStore::kFirstInstalledID) {
        m.invalidReason = QStringLiteral("id %1 is reserved").arg(m.id);
        return false;
    }
    if (m.problem.isEmpty() || m.version <= 0) {
        m.invalidReason = QStringLiteral("no problem or version");
        return false;
    }
    if (m.inputChannels != 1 && m.inputChannels != 3) {
        m.invalidReason = QStringLiteral("%1 input channels").arg(m.inputChannels);
        return false;
    }
    if (m.inputScale == 0.0 || m.tile < 16 || m.tile > 4096 || m.overlap < 0 || 2 * m.overlap >= m.tile) {
        m.invalidReason = QStringLiteral("bad input conversion or tiling");
        return false;
    }
    const QString resolved = ZNCoreMLModelStore::resolveInside(folder, file);
    if (resolved.isEmpty()) {
        m.invalidReason = QStringLiteral("file \"%1\" is not inside the models folder").arg(file);
        return false;
    }
    m.file = resolved;
    if (m.sha256.size() != 64) {
        m.invalidReason = QStringLiteral("no sha256");
        return false;
    }
    if (ZNCoreMLModelStore::sha256OfFile(resolved) != m.sha256) {
        m.invalidReason = QStringLiteral("sha256 mismatch");
        return false;
    }
    return true;
}

} // namespace

int ZNCoreMLModelManifest::problemInfo(const QString &inProblem, int &outVersion, QString &outName) const
{
    if (problem != inProblem)
        return 1016;
    outVersion = version;
    outName = name;
    return 0;
}

QList<ZNCoreMLModelManifest> ZNCoreMLModelStore::builtins()
{
    ZNCoreMLModelManifest denoise;
    denoise.id = kBuiltinDenoiseID;
    denoise.name = QStringLiteral("Denoise (built-in)");
    denoise.problem = QStringLiteral("denoise");
    denoise.version = 1;
    denoise.valid = true;
    ZNCoreMLModelManifest deblur = denoise;
    deblur.id = kBuiltinDeblurID;
    deblur.name = QStringLiteral("Deblur (built-in)");
    deblur.problem = QStringLiteral("deblur");
    return {denoise, deblur};
}

QString ZNCoreMLModelStore::resolveInside(const QString &folder, const QString &file)
{
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return QString();
    const QStringList parts = QDir::fromNativeSeparators(file).split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return QString();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return QString();
    // The canonical path follows every symbolic link, so a link that leads
    // out of the folder shows here.
    const QString canonical = QFileInfo(QDir(folder).filePath(file)).canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')) || !QFileInfo(canonical).isFile())
        return QString();
    return canonical;
}

QString ZNCoreMLModelStore::sha256OfFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QString ZNCoreMLModelStore::defaultCheckProgram()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kCheckProgramName));
    if (QCoreApplication::instance() && QFileInfo(beside).isExecutable())
        return beside;
#ifdef HD_MODEL_CHECK_PROGRAM
    if (QFileInfo(QStringLiteral(HD_MODEL_CHECK_PROGRAM)).isExecutable())
        return QStringLiteral(HD_MODEL_CHECK_PROGRAM);
#endif
    return QString();
}

int ZNCoreMLModelStore::runCheck(const QString &checkProgram, const ZNCoreMLModelManifest &manifest, int timeoutMs,
                                 double &outMilliseconds, QString &outReason)
{
    outMilliseconds = 0.0;
    if (checkProgram.isEmpty() || !QFileInfo(checkProgram).isExecutable()) {
        outReason = QStringLiteral("no model checker");
        return 1059;
    }
    QProcess process;
    process.setProgram(checkProgram);
    // The checker hashes the file again before parsing, so what it loads is
    // what the manifest names.
    process.setArguments({manifest.file, manifest.sha256, QString::number(manifest.inputChannels)});
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForStarted(10000)) {
        outReason = QStringLiteral("model checker did not start");
        return 1059;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        outReason = QStringLiteral("model check timed out");
        return 1007;
    }
    const QByteArray out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QByteArray err = process.readAllStandardError().trimmed();
        outReason = process.exitStatus() != QProcess::NormalExit
                        ? QStringLiteral("model checker crashed")
                        : QStringLiteral("model check failed: %1").arg(QString::fromUtf8(err.left(200)));
        return 1002;
    }
    const QJsonObject report = QJsonDocument::fromJson(out).object();
    outMilliseconds = report.value(QStringLiteral("milliseconds")).toDouble(double(timer.elapsed()));
    return 0;
}

QList<ZNCoreMLModelManifest> ZNCoreMLModelStore::scanFolder(const QString &folder, const QString &checkProgram,
                                                            int checkTimeoutMs)
{
    QList<ZNCoreMLModelManifest> models;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return models;
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(f.read(1 << 20));
        QJsonArray entries;
        if (doc.isObject() && doc.object().contains(QStringLiteral("models")))
            entries = doc.object().value(QStringLiteral("models")).toArray();
        else if (doc.isObject())
            entries.append(doc.object());
        else {
            ZNCoreMLModelManifest bad;
            bad.manifestPath = path;
            bad.folder = folder;
            bad.invalidReason = QStringLiteral("manifest is not JSON");
            models.append(bad);
            continue;
        }
        for (const QJsonValue &entry : std::as_const(entries)) {
            ZNCoreMLModelManifest m;
            if (parseManifest(entry.toObject(), folder, path, m)) {
                QString reason;
                const int check = runCheck(checkProgram, m, checkTimeoutMs, m.checkMilliseconds, reason);
                m.valid = check == 0;
                m.invalidReason = reason;
            }
            models.append(m);
        }
    }
    return models;
}
