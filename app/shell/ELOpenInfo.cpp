#include "app/shell/ELOpenInfo.h"

#include "app/modules/ELPluginMgr.h"
#include "app/shell/ELUtils.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcessInit.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"
#include "platform/qtcore/ZNQtStringUtils.h"

#include <QtCore/QFileInfo>

namespace {

const QString kPresetPackageSuffix = QStringLiteral("znpreset");
const QString kDevelopPresetSuffix = QStringLiteral("znp");
const QString kResizePresetSuffix = QStringLiteral("znr");

void logWithText(const char *format, const QString &text)
{
    CFStringRef string = ZNQtStringUtils::createCFStringRefFromQString(text);
    ZNLog(format, string);
    if (string)
        CFRelease(string);
}

void logWrongType(const QString &name)
{
    logWithText("ELMainWindow::fileOpen() file not found, or wrong type: %@", name);
}

} // namespace

ELOpenInfo::ELOpenInfo() = default;

ELOpenInfo::ELOpenInfo(const QList<ZNPhotoLocation *> &locations)
{
    for (ZNPhotoLocation *location : locations)
        ZNPhotoLocationUtil::AddRef(location);
    mLocations = locations;
    classifyLocations(locations);
}

ELOpenInfo::ELOpenInfo(const QList<ZNQtPath> &paths)
{
    QList<ZNPhotoLocation *> locations;
    for (const ZNQtPath &path : paths) {
        ZNPhotoLocation *location = nullptr;
        ZNPhotoLocationFactory::initialize(path, location);
        if (location)
            locations.append(location);
    }
    mLocations = locations;   // the factory's references
    classifyLocations(locations);
}

ELOpenInfo::~ELOpenInfo()
{
    photos.clear();
    for (ZNPhotoLocation *location : std::as_const(mLocations))
        ZNPhotoLocationUtil::Release(location);
}

void ELOpenInfo::classifyLocations(const QList<ZNPhotoLocation *> &locations)
{
    const QStringList moduleExtensions = ELPluginMgr::sharedInstance()->pluginDocumentExtensions();
    for (ZNPhotoLocation *location : locations) {
        if (!location)
            continue;
        const QString suffix = location->suffix();
        if (!location->isFile())
            folders.append(location->path());
        else if (ELUtils::isSupportedImageExtension(suffix))
            addPhoto(location, false, false);
        else if (moduleExtensions.contains(suffix.toLower()))
            moduleFiles.append(location->path());
        else if (suffix == kPresetPackageSuffix)
            presetPackages.append(location->path());
        else if (suffix == kDevelopPresetSuffix || suffix == kResizePresetSuffix)
            moduleFiles.append(location->path());
        else
            logWrongType(location->name());
    }
}

void ELOpenInfo::parseArguments(const QStringList &arguments)
{
    const QStringList moduleExtensions = ELPluginMgr::sharedInstance()->pluginDocumentExtensions();
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        const QString suffix = info.suffix().toLower();
        const bool isFile = info.isFile();
        if (info.isDir()) {
            folders.append(ZNQtPath(argument, true));
        } else if (isFile && ELUtils::isSupportedImageExtension(suffix)) {
            ZNPhotoLocation *location = nullptr;
            if (ZNPhotoLocationFactory::initialize(ZNQtPath(argument, false), location) == 0 && location) {
                addPhoto(location, false, false);
                mLocations.append(location);
            }
        } else if (isFile && moduleExtensions.contains(suffix)) {
            moduleFiles.append(ZNQtPath(argument, false));
        } else if (isFile && suffix == kPresetPackageSuffix) {
            presetPackages.append(ZNQtPath(argument, false));
        } else if (isFile && (suffix == kDevelopPresetSuffix || suffix == kResizePresetSuffix)) {
            moduleFiles.append(ZNQtPath(argument, false));
        } else if (argument.startsWith(QLatin1String("--plugin="), Qt::CaseInsensitive)) {
            targetPluginID = argument.mid(argument.indexOf(QLatin1Char('=')) + 1).toStdString();
        } else if (argument.startsWith(QLatin1String("--firstRun"), Qt::CaseInsensitive)) {
            firstRun = true;
        } else if (argument == QLatin1String("-lightroom") || argument == QLatin1String("-aperture")) {
            logWithText("ELMainWindow::fileOpen() ignoring argument: %@", argument);
        } else {
            logWrongType(argument);
        }
    }
}

void ELOpenInfo::addPhoto(ZNPhotoLocation *location, bool firstFlag, bool secondFlag)
{
    TYLRunInfoPhoto photo;
    photo.setLocation(location);
    photo.setFlags(firstFlag, secondFlag);
    photos.append(photo);
}

void ELOpenInfo::clearPhotos()
{
    photos.clear();
}

void ELOpenInfo::removePhoto(ZNPhotoLocation *location)
{
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (photos.at(i).location() == location) {
            photos.removeAt(i);
            return;
        }
    }
}

bool ELOpenInfo::hasOnlyModuleFilesOrPresets() const
{
    return (!presetPackages.isEmpty() || !moduleFiles.isEmpty()) && photos.isEmpty() && folders.isEmpty()
           && browseFolders.isEmpty();
}

void ELOpenInfo::setTargetPluginID(CFStringRef pluginID)
{
    targetPluginID = ZNUtilsCFStringToStdString(pluginID);
}
