#pragma once

// The background job that fully loads one editor document for the document
// manager, on a thread of the background task manager, without any user
// interface. It fills in the controller made before the load (or makes
// one), then makes sure the assets its stacks need are there. A job whose
// loaded controller already has pixels only checks the assets.
//
// The stage progress of the task manager is the job's display progress,
// the item progress its cancel progress. After run the manager reads
// result(), doc(), docCtrlr(), key, created, resetSettings and
// migratedSettings.

#include "platform/document/ZNDoc.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QDateTime>

#include <string>

class ELStackDocBuilder;
class PCDocViewInfos;
class ZNCoreStackDocCtrlr;

class PCDocLoadJob : public IZNBackgroundTaskMgrImplementation
{
public:
    PCDocLoadJob();
    ~PCDocLoadJob() override;

    // Each retains the new value and releases the old one.
    void setDoc(ZNDocRef doc);
    void setDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr);
    void setProxyDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr);
    void setViewInfos(PCDocViewInfos *views);

    ZNDocRef doc() const { return mDoc; }
    ZNCoreStackDocCtrlr *docCtrlr() const { return mDocCtrlr; }
    ZNCoreStackDocCtrlr *proxyDocCtrlr() const { return mProxyDocCtrlr; }
    int result() const { return mResult; }

    void run() override;

    // Elapsed times of run go to the log (advanced option
    // "log_performance_pc_plugin").
    static void setLogPerformance(bool on);
    static bool logPerformance();

    ZNExploreKey key;
    bool resetSettings = false;
    bool lensCorrection = false;
    bool migratedSettings = false;
    ZNQtPath backupDocPath;
    const QDateTime created;
    std::string settingsType;

protected:
    // Makes the job's builder; a seam for tests.
    virtual std::unique_ptr<ELStackDocBuilder> makeBuilder();
    // The asset check of the loaded controller; a seam for tests.
    virtual int ensureAssets(const QStringList &assets, ZNProgressRef progress);

private:
    int build(ZNProgressRef display, ZNProgressRef cancel);

    ZNDocRef mDoc = nullptr;
    ZNCoreStackDocCtrlr *mDocCtrlr = nullptr;
    ZNCoreStackDocCtrlr *mProxyDocCtrlr = nullptr;
    int mResult = 0;
    PCDocViewInfos *mViewInfos = nullptr;
};
