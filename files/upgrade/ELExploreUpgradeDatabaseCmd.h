#pragma once

// Converts the catalog of an earlier version at start-up: the upgrade runs
// on a thread of its own under an indeterminate "Database Upgrade" progress
// (no cancel) over the active main window. It collects the keys of the
// items it converted, so that cloud sync can send them afterwards.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <functional>

class ELExploreToolsForUpgrade;
class VemoProgressMgr;

class ELExploreUpgradeDatabaseCmd : public QObject
{
    Q_OBJECT
public:
    // The work of the upgrade: given the tools, fills the converted keys and
    // returns 0 or an error code (1069 when the old catalog cannot be
    // converted).
    using Upgrade = std::function<int(ELExploreToolsForUpgrade *tools, QList<ZNExploreKey> &convertedKeys)>;

    // Keeps a reference on the tools. Without an upgrade function nothing
    // is converted.
    ELExploreUpgradeDatabaseCmd(VemoProgressMgr *progressMgr, ELExploreToolsForUpgrade *tools,
                                Upgrade upgrade = Upgrade());
    ~ELExploreUpgradeDatabaseCmd() override;

    // Runs the upgrade under the progress; returns its code.
    int run();
    const QList<ZNExploreKey> &upgradedKeys() const { return mKeys; }

private:
    VemoProgressMgr *mProgressMgr;
    ELExploreToolsForUpgrade *mTools = nullptr;
    Upgrade mUpgrade;
    QList<ZNExploreKey> mKeys;
};
