#pragma once

// Keeps access to folders that the program remembers between runs (the last
// opened folder, cache folders, the default photo folder) checked out for
// the whole run.
//
// Stand-in: this system has no sandbox, so access never has to be granted;
// it only records which paths are checked out and always succeeds.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QList>
#include <QtCore/QMutex>

class ZNBookmarkManager
{
public:
    // Made on first use, and again after deleteInstance.
    static ZNBookmarkManager *sharedInstance();
    // Destroys the shared manager (at the main window's end); the paths it
    // held are forgotten. Harmless when there is none.
    static void deleteInstance();

    // 0 always; an empty path is not recorded.
    int checkOutPath(const ZNQtPath &path);
    int checkInPath(const ZNQtPath &path);
    // A path the user handed to the program (opened or dropped): checked
    // out like the others, once however often it is handed over. 0 always.
    int addEntitledPath(const ZNQtPath &path);
    // The paths checked out and not checked in, oldest first.
    QList<ZNQtPath> checkedOutPaths() const;

private:
    ZNBookmarkManager() = default;

    mutable QMutex mMutex;
    QList<ZNQtPath> mPaths;
};
