#include "files/utils/ELFileUtils.h"

#include "platform/qtcore/services/ZNNDService.h"

#include "files/fileops/ELFileOpItems.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>

namespace {

constexpr int kCancelled = 1007;

bool isRegularFile(const ZNQtPath &path)
{
    const QFileInfo info(path.path());
    return info.isFile() && !info.isSymLink();
}

bool isSidecarName(const QString &fileName)
{
    return ELFileUtils::metadataFileExtensions().contains(QFileInfo(fileName).suffix(), Qt::CaseInsensitive);
}

// The photos of a folder that share a settings sidecar with a photo: every
// file there of the same base name that is not a sidecar itself. Each
// folder is listed once per grouping.
class SidecarSharers
{
public:
    QStringList photosSharing(const ZNQtPath &sidecar)
    {
        const ZNQtPath folder = sidecar.parent();
        auto it = mFolders.find(folder.path());
        if (it == mFolders.end())
            it = mFolders.insert(folder.path(), QDir(folder.path()).entryList(QDir::Files | QDir::Hidden));
        QStringList photos;
        for (const QString &name : std::as_const(*it)) {
            if (!isSidecarName(name) && ZNQtPath(name).baseName() == sidecar.baseName())
                photos.append(folder.appended(name, false).path());
        }
        return photos;
    }

private:
    QHash<QString, QStringList> mFolders;
};

void addCompanion(ELFileOpItemGroup *group, const ZNQtPath &path, bool keepSource)
{
    ZNPhotoLocation *location = nullptr;
    const int result = ZNPhotoLocationFactory::initialize(path, location);
    if (result != 0) {
        if (result != kCancelled)
            ZNLogEvent(result, __FILE__, __LINE__);
        return;
    }
    group->addItem(location, ELFileOpItem::kCompanion, ZNQtPath(), keepSource);
    ZNPhotoLocationUtil::Release(location);
}

} // namespace

QStringList ELFileUtils::metadataFileExtensions()
{
    return {QStringLiteral("xmp"), QStringLiteral("corvel"), QStringLiteral("corvelx")};
}

ZNQtPath ELFileUtils::xmpSidecarPath(const ZNQtPath &photo)
{
    if (photo.isEmpty())
        return ZNQtPath();
    return photo.parent().appended(photo.baseName() + QStringLiteral(".xmp"), false);
}

ZNQtPath ELFileUtils::settingsSidecarPath(const ZNQtPath &photo)
{
    if (photo.isEmpty())
        return ZNQtPath();
    return photo.parent().appended(photo.baseName() + QLatin1String(ZNNDService::kSidecarExtension), false);
}

ELFileOpItemGroups *ELFileUtils::buildFileOpItemGroups(const QList<ZNPhotoLocation *> &locations,
                                                        const ZNQtPath &destination, int option)
{
    Q_UNUSED(option);
    if (locations.isEmpty())
        return nullptr;

    QSet<QString> selected;
    for (const ZNPhotoLocation *location : locations) {
        if (location && location->isFile())
            selected.insert(location->path().path());
    }

    SidecarSharers sharers;
    auto *groups = new ELFileOpItemGroups;
    for (ZNPhotoLocation *location : locations) {
        if (!location)
            continue;
        auto *group = new ELFileOpItemGroup;
        group->addItem(location, ELFileOpItem::kPrimary, destination, false);
        if (location->isFile()) {
            const ZNQtPath &path = location->path();
            if (!location->isVersion() && (path.isRawPhoto() || path.isVideo())) {
                const ZNQtPath xmp = xmpSidecarPath(path);
                if (isRegularFile(xmp))
                    addCompanion(group, xmp, false);
            }
            const ZNQtPath sidecar = settingsSidecarPath(path);
            if (isRegularFile(sidecar)) {
                bool shared = false;
                for (const QString &photo : sharers.photosSharing(sidecar))
                    shared = shared || !selected.contains(photo);
                addCompanion(group, sidecar, shared);
            }
        }
        groups->addGroup(group);
        group->Release();
    }
    return groups;
}
