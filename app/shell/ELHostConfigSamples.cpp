// The sample photos that the first-run screens, the start view and the home
// module offer.

#include "app/shell/ELHostConfig.h"

#include "platform/core/ZNProcessInit.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "presets/assets/ELAssetMgr.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

namespace {

const char *const kSamplesFolder = "Samples";
const char *const kSampleTargetFolder = "Corvel Samples";
const char *const kInstalledSamplePattern = "*Corvel Sample*";

// The sample's name in the pictures folder: blanks for underscores, and
// the two words in the user's language.
QString targetName(const QString &sampleName)
{
    QString name = sampleName;
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.replace(QStringLiteral("Sample Photo"), QCoreApplication::translate("ELHostConfig", "Sample Photo"));
    return name;
}

bool ensureFolder(const QString &folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

} // namespace

QString ELHostConfig::samplePhotoName() const
{
    if (productIsHDR())
        return QStringLiteral("Dynara_Sample_Photo.CR2");
    if (productIsEffects())
        return QStringLiteral("Vividra_Sample_Photo.CR2");
    if (productIsPortrait())
        return QStringLiteral("Facetta_Sample_Photo.jpg");
    // This edition ships a JPEG sample; a raw extension on it would send
    // the file to the raw decoder.
    if (productIsHushline())
        return QStringLiteral("Hushline_Sample_Photo.jpg");
    if (productIsSkyReplacement())
        return QStringLiteral("Nimbra_Sample_Photo.jpg");
    if (productIsResize())
        return QStringLiteral("Scalora_Sample_Photo.jpg");
    return QStringLiteral("Sample_Photo.CR2");
}

QStringList ELHostConfig::sampleSourceFolders() const
{
    QStringList folders;
    const ZNQtPath extras = ELAssetMgr::sharedInstance()->extrasFolder(false);
    if (!extras.isEmpty())
        folders.append(extras.appended(QString::fromLatin1(kSamplesFolder), true).path());
    // The samples that come with the program.
    const CFStringRef product = productName();
    const ZNQtPath data = product ? ZNQtPathUtils::getSystemDataPathForProduct(ZNCFStringToQString(product))
                                  : ZNQtPath();
    if (!data.isEmpty())
        folders.append(data.appended(QString::fromLatin1(kSamplesFolder), true).path());
    return folders;
}

QString ELHostConfig::sampleTargetFolder()
{
    CFURLRef url = nullptr;
    if (ZNFileMgrGetFolderPathCopy(0, kZNFolderKindPictures, nullptr, &url) != 0 || !url)
        return QString();
    const ZNQtPath pictures = ZNQtPath::fromUrl(url);
    CFRelease(url);
    if (pictures.isEmpty())
        return QString();
    return pictures.appended(QString::fromLatin1(kSampleTargetFolder), true).path();
}

QString ELHostConfig::copySamplePhoto(const QStringList &sourceFolders, const QString &name,
                                      const QString &targetFolder)
{
    QString source;
    for (const QString &folder : sourceFolders) {
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile()) {
            source = candidate;
            break;
        }
    }
    if (source.isEmpty() || !ensureFolder(targetFolder))
        return QString();
    const QString target = QDir(targetFolder).filePath(targetName(name));
    if (!QFileInfo::exists(target))
        QFile::copy(source, target);
    return QFileInfo::exists(target) ? target : QString();
}

void ELHostConfig::copySamplePhotos(const QStringList &sourceFolders, const QString &targetFolder)
{
    if (!ensureFolder(targetFolder))
        return;
    const QDir target(targetFolder);
    // A sample of the user's extras wins over the program's of that name.
    QSet<QString> copied;
    for (const QString &folder : sourceFolders) {
        const QFileInfoList samples =
            QDir(folder).entryInfoList({QString::fromLatin1(kInstalledSamplePattern)}, QDir::Files);
        for (const QFileInfo &sample : samples) {
            if (copied.contains(sample.fileName()))
                continue;
            copied.insert(sample.fileName());
            const QString copy = target.filePath(sample.fileName());
            QFile::remove(copy);
            QFile::copy(sample.absoluteFilePath(), copy);
        }
    }
}

QString ELHostConfig::samplePhotoPath() const
{
    return copySamplePhoto(sampleSourceFolders(), samplePhotoName(), sampleTargetFolder());
}

void ELHostConfig::installSamplePhotos() const
{
    copySamplePhotos(sampleSourceFolders(), sampleTargetFolder());
}
