// Removing photos with their companion files at the user's request.

#include "files/fileops/ELFileOpService.h"

#include "files/fileops/ELFileOpItems.h"
#include "files/fileops/ELFileOpTrash.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtCore/QDir>
#include <QtCore/QSet>
#include <QtCore/QStorageInfo>
#include <QtGui/QUndoStack>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kCancelled = 1007;
constexpr int kNoGroups = 1005;
constexpr int kRefused = -1;

QWidget *boxParent(QWidget *parent)
{
    return parent ? parent : ZNWidgetsActiveMainWindow();
}

} // namespace

bool ELFileOpService::canWriteGroup(const ELFileOpItemGroup &group)
{
    QSet<QString> seen;
    for (int i = 0; i < group.itemCount(); ++i) {
        const ELFileOpItem *item = group.itemAt(i);
        if (item->isVersion() || !item->location())
            continue;
        const ZNQtPath path = item->location()->path();
        if (seen.contains(path.path()))
            continue;
        seen.insert(path.path());
        if (!path.isWriteable())
            return false;
    }
    return true;
}

bool ELFileOpService::canWriteGroups(const ELFileOpItemGroups &groups)
{
    for (int g = 0; g < groups.count(); ++g) {
        if (!canWriteGroup(*groups.groupAt(g)))
            return false;
    }
    return true;
}

bool ELFileOpService::containsVolumeRoot(const ELFileOpItemGroups &groups, QWidget *parent)
{
    for (const ZNPhotoLocation *location : groups.locations(0)) {
        if (location->isVersion())
            continue;
        const QString path = QDir::cleanPath(location->path().path());
        const QStorageInfo storage(path);
        if (storage.isValid() && QDir::cleanPath(storage.rootPath()) == path) {
            showPermissionDenied(true, parent);
            return true;
        }
    }
    return false;
}

void ELFileOpService::showPermissionDenied(bool isFolder, QWidget *parent)
{
    VemoMessageBox::warning(boxParent(parent), tr("Permission Denied"),
                            tr("This %1 can't be modified because it is read-only or you do not have permission.")
                                .arg(isFolder ? tr("folder") : tr("file")));
}

int ELFileOpService::deleteItems(ELFileOpItemGroups *groups, QWidget *parent)
{
    if (!groups || groups->count() == 0) {
        ZNLogEvent(kNoGroups, __FILE__, __LINE__);
        return kNoGroups;
    }
    const int mediaCount = groups->mediaFileCount();
    const int versionCount = groups->versionCount();
    if (!canWriteGroups(*groups) || containsVolumeRoot(*groups, parent) || mediaCount == 0) {
        ZNLogEvent(kRefused, __FILE__, __LINE__);
        return kRefused;
    }

    // Versions have no file: removing only versions never needs the trash.
    const bool onlyVersions = versionCount == mediaCount;
    const bool recycle = onlyVersions || ELFileOpTrash::canRecycle(*groups);
    QString title = tr("Remove Files");
    QString text;
    if (onlyVersions) {
        title = tr("Delete Versions");
        text = tr("Are you sure you want to delete these versions?");
    } else if (recycle) {
        text = tr("Are you sure you want to move %1 item(s) to the %2? Any associated versions will be moved as well.")
                   .arg(mediaCount)
                   .arg(tr("Trash"));
    } else {
        text = tr("Are you sure you want to permanently delete %1 items(s)?  You can not undo this operation.")
                   .arg(mediaCount);
    }

    VemoMessageBox box(title, text, QMessageBox::NoButton, boxParent(parent));
    box.setIcon(QMessageBox::Warning);
    QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton *remove = box.addButton(tr("Delete"), QMessageBox::AcceptRole);
    // Enter may move files to the trash, where the user can get them back;
    // it never deletes anything for good.
    box.setDefaultButton(recycle ? remove : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != remove)
        return kCancelled;

    if (recycle) {
        ELFileOpService *service = sharedInstance();
        auto *command = new ELFileOpUndoRecycle(groups);
        service->undoStack()->push(command); // runs it; replaces the last operation
        const int result = command->result();
        // A half-done move is not offered for undo.
        if (result != 0)
            service->clearUndo();
        return result;
    }
    const int result = ELFileOpTrash::deletePermanently(*groups);
    if (result != 0) {
        if (result != kCancelled)
            ZNLogEvent(result, __FILE__, __LINE__);
        VemoMessageBox::warning(boxParent(parent), tr("Delete Item(s)"),
                                tr("The items could not be deleted (error %1).").arg(result));
    }
    return result;
}
