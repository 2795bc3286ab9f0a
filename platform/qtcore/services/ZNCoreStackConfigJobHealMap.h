#pragma once

// The job that brings a layer's heal maps up to date after its healing
// strokes changed. The maps come from the raw package of the source stack
// (the one whose strokes changed) and go to the target stack, which is the
// same stack while a document is edited; the job records the document it
// was made for, so that a completion that arrives after the document was
// left installs nothing.
//
// The maps are taken from the stack's pixels when they are installed, so
// the background part has nothing to compute: it only keeps the job's
// place in the configuration queue (one heal-map job per stack).

#include "platform/qtcore/services/ZNCoreStackConfigJob.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <functional>

class PCStackCtrlr;
class PCStackDocCtrlr;
class ZNCoreStackCtrlr;

class ZNCoreStackConfigJobHealMap : public ZNCoreStackConfigJob
{
    Q_OBJECT
public:
    using Completion = std::function<void(ZNCoreStackConfigJobHealMap *job)>;

    ZNCoreStackConfigJobHealMap();
    ~ZNCoreStackConfigJobHealMap() override;

    // Retains both. 0, or 1026 for a null stack.
    int initialize(PCStackDocCtrlr *docCtrlr, PCStackCtrlr *stackCtrlr);
    // Runs on the GUI thread when the job's GUI-thread part runs.
    void setCompletion(Completion completion) { mCompletion = std::move(completion); }

    PCStackDocCtrlr *docCtrlr() const { return mDoc.get(); }
    PCStackCtrlr *targetStackCtrlr() const { return mTarget.get(); }
    PCStackCtrlr *sourceStackCtrlr() const { return mSource.get(); }
    // Whether the GUI-thread part may use the job: its stack is still open.
    bool canProcessMainThread() const;

    int process() override;
    int processMainThread() override;
    bool allowOneJob() const override { return true; }

private:
    ZNRef<PCStackDocCtrlr> mDoc;
    ZNRef<PCStackCtrlr> mTarget;
    ZNRef<PCStackCtrlr> mSource;
    Completion mCompletion;
};
