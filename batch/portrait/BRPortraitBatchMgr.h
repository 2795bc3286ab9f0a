#pragma once

// The portrait batch: the portrait retouching applied to every photo of a
// folder tree. This edition does not retouch portraits: a run tells the
// user so and leaves no output paths. One batch runs at a time.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class BRPortraitBatchMgr : public QObject
{
    Q_OBJECT
public:
    BRPortraitBatchMgr();
    ~BRPortraitBatchMgr() override;

    // 1003 when a batch is already under way; otherwise the user is told
    // (over the active main window) that portrait batches are not part of
    // this edition, and 1025 (logged).
    int run();

    // The photos the last run wrote, and the photos they were made from.
    QList<ZNQtPath> outputPaths;
    QList<ZNQtPath> sourcePaths;
};
