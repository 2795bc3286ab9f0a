#pragma once

// The AI noise reduction's configuration operations and its region job.
//
// A configure call makes one ZNCoreDenoiseRun on the GUI thread (the
// original pixels, the noise estimate when known, the candidate so far) and
// hands it to its operations, which run one after the other on the
// configuration's thread and fill it in: the prepare operation estimates
// the noise, the region operation adds the tiles a view shows, the chroma
// rebuild (ZNCoreStackConfig.h) completes the candidate and bakes it.
// Their finalize installs the results on the GUI thread, unless the stack
// was closed or its pixels replaced meanwhile.
//
// The region job does the region operation's work beside the editor (a pan,
// a refresh) on the stack configuration queue: it ends at its next step
// once cancelled, and a finished one shows the new tiles.

#include "platform/qtcore/services/ZNCoreDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackConfigJob.h"

#include <memory>
#include <vector>

class PCStackCtrlr;

struct ZNCoreDenoiseRun {
    std::shared_ptr<ZNCoreDenoiseAI::RunInput> input;
    ZNCoreDenoiseAI::CandidateRef candidate;
};

// Ensures the run's noise estimate (from the original pixels).
class PCStackConfigOpPrepareDenoiseAI : public ZNCoreStackConfigOp
{
public:
    int initialize(PCStackCtrlr *ctrlr, ZNCoreDenoiseRunRef run);
    int run(ZNCoreStackConfig *config) override;
    int finalize(ZNCoreStackConfig *config) override;
    QString title() const override;

private:
    ZNRef<ZNCoreStackCtrlr> mCtrlr;
    std::shared_ptr<std::atomic<bool>> mAlive;
    ZNCoreDenoiseRunRef mRun;
};

// Computes the given tiles of the run's candidate.
class PCStackConfigOpDenoiseRegion : public ZNCoreStackConfigOp
{
public:
    int initialize(PCStackCtrlr *ctrlr, ZNCoreDenoiseRunRef run, std::vector<int> tiles);
    int run(ZNCoreStackConfig *config) override;
    int finalize(ZNCoreStackConfig *config) override;
    QString title() const override;

private:
    ZNRef<ZNCoreStackCtrlr> mCtrlr;
    std::shared_ptr<std::atomic<bool>> mAlive;
    ZNCoreDenoiseRunRef mRun;
    std::vector<int> mTiles;
    std::map<int, std::pair<ZNCoreDenoiseAI::Tile, ZNCoreDenoiseAI::Tile>> mMade;
};

class ZNCoreDenoiseRegionJob : public ZNCoreStackConfigJob
{
public:
    ZNCoreDenoiseRegionJob(ZNCoreDenoiseRunRef run, std::vector<int> tiles);
    int process() override;
    int processMainThread() override;
    const std::vector<int> &tiles() const { return mTiles; }
    const ZNCoreDenoiseAI::Key &key() const { return mRun->input->key; }

private:
    ZNCoreDenoiseRunRef mRun;
    std::vector<int> mTiles;
    ZNCoreMLNoiseProfile mNoise;
    std::map<int, std::pair<ZNCoreDenoiseAI::Tile, ZNCoreDenoiseAI::Tile>> mMade;
};
