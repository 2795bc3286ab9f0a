#pragma once

// A stack configuration: an ordered list of operations that prepare or
// recompute parts of a stack (a chroma rebuild after noise reduction, a
// mask, a retouch...). Operations take what they need from the model on
// the GUI thread when they are made, run on copies (run may be called on
// any thread), and install their results on the GUI thread (finalize).
//
// The base apply runs the three steps on the calling thread; a worker
// that overrides apply runs applyOps on its own thread. An empty list
// returns the current result code at once, so a second apply returns the
// code of the first.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/services/stack/ZNCoreStackChangeMsg.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class ZNCoreStackConfig;

class ZNCoreStackConfigOp : public CBaseCore
{
public:
    // The work, on copies; any thread. A result other than 0 stops the list.
    virtual int run(ZNCoreStackConfig *config);
    // Installs the result; GUI thread, only after every operation ran well.
    virtual int finalize(ZNCoreStackConfig *config);
    virtual QString title() const;
    virtual bool isRetouchJob() const { return false; }
};

class ZNCoreStackConfig
{
public:
    ZNCoreStackConfig();
    virtual ~ZNCoreStackConfig();
    ZNCoreStackConfig(const ZNCoreStackConfig &) = delete;
    ZNCoreStackConfig &operator=(const ZNCoreStackConfig &) = delete;

    // Takes a reference. 0, or 1026 for null.
    int addOp(ZNCoreStackConfigOp *op);
    int numOps() const { return int(mOps.size()); }
    ZNCoreStackConfigOp *opAt(int index) const;
    // Runs the operations in order until one fails or the progress is
    // cancelled (1007); sets and returns the result code.
    int applyOps();
    // Finalizes every operation when the run succeeded; a failing
    // finalize becomes the result code.
    int finalizeOps();
    // Empties the list, releasing the operations.
    void clearOps();
    // Runs the list: applyOps, finalizeOps, clearOps on this thread.
    virtual int apply();
    // Whether apply runs the operations on a thread of its own.
    virtual bool appliesOnWorkerThread() const { return false; }

    int result() const { return mResult.load(); }
    void setResult(int result) { mResult = result; }
    // Retained; null clears.
    void setProgress(ZNProgressRef progress);
    ZNProgressRef progress() const { return mProgress; }
    bool isCancelled() const;
    void setChangeMsg(const ZNCoreStackChangeMsg *message);
    const ZNCoreStackChangeMsg *changeMsg() const { return mChangeMsg ? &*mChangeMsg : nullptr; }
    // Set by the noise-reduction configure calls.
    bool isDenoiseAI() const { return mDenoiseAI; }
    void setDenoiseAI(bool denoise) { mDenoiseAI = denoise; }
    // The editing scale of the last configureForEditing.
    double editingScale() const { return mEditingScale; }
    void setEditingScale(double scale) { mEditingScale = scale; }

private:
    std::vector<ZNRef<ZNCoreStackConfigOp>> mOps;
    std::atomic<int> mResult{0};
    ZNProgressRef mProgress = nullptr;
    std::optional<ZNCoreStackChangeMsg> mChangeMsg;
    bool mDenoiseAI = false;
    double mEditingScale = 1.0;
};

class PCStackCtrlr;
class ZNCoreStackCtrlr;
struct ZNCoreDenoiseRun;
struct ZNImage;

// Rebuilds the base pixels after a change of the AI noise reduction (or of
// what it depends on). initialize takes the settings and the run on the
// GUI thread: with the reduction on with a model and not adjusted, run
// completes the candidate (from memory, else from its file, else computed
// under the progress), blends it into the original by the amounts and
// writes a computed candidate to its file; otherwise the original pixels
// are what it installs. finalize installs the result in the controller
// when it still exists, is open and has the same original pixels. Nothing
// is done when the pixels already are what the settings ask for.
class PCStackConfigOpRebuildChroma : public ZNCoreStackConfigOp
{
public:
    PCStackConfigOpRebuildChroma();
    ~PCStackConfigOpRebuildChroma() override;
    // 0, or 1026 for a null controller.
    int initialize(PCStackCtrlr *ctrlr);
    // The same within a configure call that shares its run.
    int initialize(PCStackCtrlr *ctrlr, std::shared_ptr<ZNCoreDenoiseRun> run);
    int run(ZNCoreStackConfig *config) override;
    int finalize(ZNCoreStackConfig *config) override;
    QString title() const override;

    bool hasRun() const { return mRan; }
    // Whether the run computed tiles, read the candidate file, or baked.
    bool computedTiles() const { return mComputed; }
    bool readFile() const { return mReadFile; }

private:
    ZNRef<ZNCoreStackCtrlr> mCtrlr;
    std::shared_ptr<std::atomic<bool>> mAlive;
    ZNCFRef<CFDictionaryRef> mSettings;
    std::atomic<bool> mRan{false};
    std::shared_ptr<ZNCoreDenoiseRun> mRun;
    bool mBake = false;
    bool mNothingToDo = false;
    float mAmounts[4] = {0, 0, 0, 0};
    double mNoiseSigma = 0;
    ZNImage *mBaked = nullptr;   // retained
    bool mComputed = false;
    bool mReadFile = false;
};
