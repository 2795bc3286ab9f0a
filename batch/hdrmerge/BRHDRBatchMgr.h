#pragma once

// The HDR batch: every folder of exposure brackets becomes one HDR photo.
// This edition does not create HDR photos: a run tells the user so and
// leaves no output paths. One batch runs at a time.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class TYLHost;

class BRHDRBatchMgr : public QObject
{
    Q_OBJECT
public:
    BRHDRBatchMgr();
    ~BRHDRBatchMgr() override;

    // 1003 when a batch is already under way; otherwise the user is told
    // that HDR batches are not part of this edition, and 1025 (logged).
    int run();

    // The calling module's host; its main window is the parent of the
    // run's messages. May be null.
    TYLHost *host = nullptr;
    // The root folders' catalog keys; empty: the run asks for a folder.
    QList<ZNExploreKey> folderKeys;
    // The HDR photos the last run created.
    QList<ZNQtPath> outputPaths;
};
