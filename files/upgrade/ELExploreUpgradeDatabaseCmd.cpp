#include "files/upgrade/ELExploreUpgradeDatabaseCmd.h"

#include "files/upgrade/ELExploreToolsForUpgrade.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

ELExploreUpgradeDatabaseCmd::ELExploreUpgradeDatabaseCmd(VemoProgressMgr *progressMgr,
                                                         ELExploreToolsForUpgrade *tools, Upgrade upgrade)
    : mProgressMgr(progressMgr)
    , mUpgrade(std::move(upgrade))
{
    ZNReplaceReference(mTools, tools);
}

ELExploreUpgradeDatabaseCmd::~ELExploreUpgradeDatabaseCmd()
{
    ZNReplaceReference(mTools, static_cast<ELExploreToolsForUpgrade *>(nullptr));
}

int ELExploreUpgradeDatabaseCmd::run()
{
    if (!mUpgrade)
        return 0;
    QList<ZNExploreKey> keys;
    const auto work = [this, &keys] { return mUpgrade(mTools, keys); };
    const int result = mProgressMgr
                           ? mProgressMgr->runModal(tr("Database Upgrade"), true, work, ZNWidgetsActiveMainWindow(), false)
                           : work();
    mKeys = keys;
    return result;
}
