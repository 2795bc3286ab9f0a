#include "platform/qtcore/services/ZNCoreStackCmd.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackSettings.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QCoreApplication>

using namespace ZNCoreStack;

namespace {
QString tr(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

// Logs a failure (never a cancel) and passes it on.
int logged(int result)
{
    return ZN_LOG_FAILURE(result);
}

// Whether a command has the objects it works on; result is 0, or 1026
// (logged) when it has not.
bool checkObjects(bool present, int &result)
{
    result = present ? 0 : logged(kErrNoObject);
    return present;
}

// The start of a redo that runs only when the command has its objects and
// its change is not in the model yet. Without its objects the command
// leaves no undo step; a set skip flag is cleared.
bool startRedo(QUndoCommand &command, bool present, bool &skip, int &result)
{
    if (!checkObjects(present, result)) {
        command.setObsolete(true);
        return false;
    }
    if (skip) {
        skip = false;
        return false;
    }
    return true;
}

// One of a bundle's states (its snapshot or its mask's), handed owned to
// keep. 0, 1026 without a bundle, or the bundle's failure.
template <typename Keep>
int takeBundleState(ZNCoreStackBundle *bundle, int (ZNCoreStackBundle::*create)(CFDictionaryRef &) const, Keep keep)
{
    if (!bundle)
        return kErrNoObject;
    CFDictionaryRef state = nullptr;
    if (const int result = (bundle->*create)(state))
        return result;
    keep(ZNCFRef<CFDictionaryRef>(state));
    return 0;
}
} // namespace

ZNCoreStackCmd::ZNCoreStackCmd(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, ZNCoreStackBundle *bundle,
                               QUndoCommand *parent)
    : QUndoCommand(parent), mCtrlr(ZNRef<ZNCoreStackCtrlr>::retain(ctrlr)),
      mGroup(ZNRef<ZNCoreStackGroup>::retain(group)), mBundle(ZNRef<ZNCoreStackBundle>::retain(bundle))
{
}

ZNCoreStackCmd::~ZNCoreStackCmd() = default;

void ZNCoreStackCmd::setInfo(CFDictionaryRef info)
{
    mInfo = ZNCFRef<CFDictionaryRef>::retain(info);
}

void ZNCoreStackCmd::setOrigInfo(CFDictionaryRef info)
{
    mOrigInfo = ZNCFRef<CFDictionaryRef>::retain(info);
}

// ---------------------------------------------------------------------------
// Bundle change

ZNCoreStackCmdBundleChange::ZNCoreStackCmdBundleChange(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group,
                                                       ZNCoreStackBundle *bundle, QUndoCommand *parent)
    : ZNCoreStackCmd(ctrlr, group, bundle, parent)
{
}

int ZNCoreStackCmdBundleChange::loadOrigInfoFromBundle(ZNCoreStackBundle *bundle)
{
    return takeBundleState(bundle, &ZNCoreStackBundle::createInfoUndo,
                           [this](ZNCFRef<CFDictionaryRef> info) { setOrigInfo(info.get()); });
}

int ZNCoreStackCmdBundleChange::loadInfoFromBundle(ZNCoreStackBundle *bundle)
{
    return takeBundleState(bundle, &ZNCoreStackBundle::createInfoUndo,
                           [this](ZNCFRef<CFDictionaryRef> info) { setInfo(info.get()); });
}

int ZNCoreStackCmdBundleChange::loadOrigMaskFromBundle(ZNCoreStackBundle *bundle)
{
    return takeBundleState(bundle, &ZNCoreStackBundle::createMaskInfo, [this](ZNCFRef<CFDictionaryRef> mask) {
        mOrigMask = std::move(mask);
        mTracksMask = true;
    });
}

int ZNCoreStackCmdBundleChange::loadMaskFromBundle(ZNCoreStackBundle *bundle)
{
    return takeBundleState(bundle, &ZNCoreStackBundle::createMaskInfo, [this](ZNCFRef<CFDictionaryRef> mask) {
        mMask = std::move(mask);
        mTracksMask = true;
    });
}

void ZNCoreStackCmdBundleChange::setOrigMask(CFDictionaryRef mask)
{
    mOrigMask = ZNCFRef<CFDictionaryRef>::retain(mask);
    mTracksMask = true;
}

void ZNCoreStackCmdBundleChange::setMask(CFDictionaryRef mask)
{
    mMask = ZNCFRef<CFDictionaryRef>::retain(mask);
    mTracksMask = true;
}

void ZNCoreStackCmdBundleChange::setValueText(const QString &label, const QString &value)
{
    mLabel = label;
    mValue = value;
    updateText();
}

void ZNCoreStackCmdBundleChange::setLabelText(const QString &label)
{
    mLabel = label;
    updateText();
}

void ZNCoreStackCmdBundleChange::updateText()
{
    QString label = mLabel;
    if (label.isEmpty() && bundle())
        label = bundle()->displayName();
    setText(mValue.isEmpty() ? label : tr("ZNCoreStackCmdBundleChange", "%1: %2").arg(label, mValue));
}

void ZNCoreStackCmdBundleChange::redo()
{
    if (!checkObjects(stackCtrlr() && bundle(), mResult))
        return;
    if (applied || skip) {
        // The change is in the bundle already: take its state as it is now.
        applied = false;
        skip = false;
        loadInfoFromBundle(bundle());
        if (mTracksMask)
            loadMaskFromBundle(bundle());
        updateText();
        return;
    }
    if (info())
        mResult = logged(stackCtrlr()->reloadBundle(bundle(), info()));
    if (!mResult && mTracksMask)
        mResult = logged(stackCtrlr()->reloadBundleMask(bundle(), mMask.get()));
    updateText();
}

void ZNCoreStackCmdBundleChange::undo()
{
    if (!checkObjects(stackCtrlr() && bundle(), mResult))
        return;
    if (origInfo())
        mResult = logged(stackCtrlr()->reloadBundle(bundle(), origInfo()));
    if (!mResult && mTracksMask)
        mResult = logged(stackCtrlr()->reloadBundleMask(bundle(), mOrigMask.get()));
}

// ---------------------------------------------------------------------------
// Reset

ZNCoreStackCmdBundleReset::ZNCoreStackCmdBundleReset(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group,
                                                     ZNCoreStackBundle *bundle, QUndoCommand *parent)
    : ZNCoreStackCmd(ctrlr, group, bundle, parent)
{
    if (bundle) {
        setText(tr("ZNCoreStackCmdBundleReset", "Reset %1").arg(bundle->displayName()));
        takeBundleState(bundle, &ZNCoreStackBundle::createInfoUndo,
                        [this](ZNCFRef<CFDictionaryRef> before) { setOrigInfo(before.get()); });
    }
}

void ZNCoreStackCmdBundleReset::redo()
{
    if (!checkObjects(stackCtrlr() && bundle(), mResult))
        return;
    if (skip || !mDone) {
        if (!skip)
            mResult = logged(stackCtrlr()->resetBundle(bundle()));
        skip = false;
        mDone = true;
        if (!mResult)
            takeBundleState(bundle(), &ZNCoreStackBundle::createInfoUndo,
                            [this](ZNCFRef<CFDictionaryRef> after) { setInfo(after.get()); });
        return;
    }
    mResult = logged(stackCtrlr()->reloadBundle(bundle(), info()));
}

void ZNCoreStackCmdBundleReset::undo()
{
    if (!checkObjects(stackCtrlr() && bundle() && origInfo(), mResult))
        return;
    mResult = logged(stackCtrlr()->reloadBundle(bundle(), origInfo()));
}

// ---------------------------------------------------------------------------
// Delete

ZNCoreStackCmdBundleDelete::ZNCoreStackCmdBundleDelete(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group,
                                                       ZNCoreStackBundle *bundle, QUndoCommand *parent)
    : ZNCoreStackCmd(ctrlr, group, bundle, parent)
{
    if (group && bundle)
        mIndex = group->indexOfNode(bundle);
    if (ctrlr && bundle)
        mWasTarget = ctrlr->targetBundle() == bundle;
    if (bundle)
        setText(tr("ZNCoreStackCmdBundleDelete", "Delete %1").arg(bundle->displayName()));
}

void ZNCoreStackCmdBundleDelete::redo()
{
    if (!startRedo(*this, stackCtrlr() && group() && bundle(), skip, mResult))
        return;
    int index = -1;
    mResult = logged(stackCtrlr()->removeBundle(group(), bundle(), &index));
    if (mResult) {
        setObsolete(true);   // nothing was removed: no undo step
        return;
    }
    mIndex = index;
}

void ZNCoreStackCmdBundleDelete::undo()
{
    if (!checkObjects(stackCtrlr() && group() && bundle() && mIndex >= 0, mResult))
        return;
    mResult = logged(stackCtrlr()->insertBundle(group(), bundle(), std::min(mIndex, group()->numBundles()), mWasTarget));
}

// ---------------------------------------------------------------------------
// Insert

ZNCoreStackCmdBundleInsert::ZNCoreStackCmdBundleInsert(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group,
                                                       ZNCoreStackBundle *bundle, QUndoCommand *parent)
    : ZNCoreStackCmd(ctrlr, group, bundle, parent)
{
    if (bundle && !bundle->parent()) {
        mInserted = ZNRef<ZNCoreStackBundle>::retain(bundle);
        mClassID = bundle->classID();
    }
}

ZNCoreStackCmdBundleInsert::~ZNCoreStackCmdBundleInsert() = default;

void ZNCoreStackCmdBundleInsert::setBundleInfo(ZNCoreStackBundleInfo *info)
{
    mInfo = ZNRef<ZNCoreStackBundleInfo>::retain(info);
}

void ZNCoreStackCmdBundleInsert::redo()
{
    if (!checkObjects(stackCtrlr() && group(), mResult)) {
        setObsolete(true);
        return;
    }
    if (!mInserted) {
        ZNCoreStackBundle *made = nullptr;
        mResult = logged(stackCtrlr()->createBundle(group()->classID(), mClassID, &made));
        if (mResult) {
            setObsolete(true);
            return;
        }
        mInserted = ZNRef<ZNCoreStackBundle>(made);
        if (mInfo && mInserted->bundleName().isEmpty())
            mInserted->setBundleName(mInfo->bundleName());
    }
    if (text().isEmpty())
        setText(tr("ZNCoreStackCmdBundleInsert", "Add %1").arg(mInserted->displayName()));
    mPreviousTarget = ZNRef<ZNCoreStackBundle>::retain(stackCtrlr()->targetBundle());
    if (skip) {
        skip = false;
        return;
    }
    const int index = mIndex < 0 || mIndex > group()->numBundles() ? -1 : mIndex;
    mResult = logged(stackCtrlr()->insertBundle(group(), mInserted.get(), index, mTargetOnInsert));
    if (mResult)
        setObsolete(true);
}

void ZNCoreStackCmdBundleInsert::undo()
{
    if (!checkObjects(stackCtrlr() && group() && mInserted, mResult))
        return;
    // Taking back an insertion also removes a bundle that cannot be
    // deleted by the user.
    const bool permanent = mInserted->permanent();
    mInserted->setPermanent(false);
    mResult = logged(stackCtrlr()->removeBundle(group(), mInserted.get()));
    mInserted->setPermanent(permanent);
    if (!mResult && mTargetOnInsert && mPreviousTarget && stackCtrlr()->containsNode(mPreviousTarget.get()))
        stackCtrlr()->setTargetBundle(mPreviousTarget.get());
}

// ---------------------------------------------------------------------------
// Move

ZNCoreStackCmdBundleMove::ZNCoreStackCmdBundleMove(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, int from, int to,
                                                   QUndoCommand *parent)
    : ZNCoreStackCmd(ctrlr, group, group ? group->bundleAtIndex(from) : nullptr, parent), mFrom(from), mTo(to)
{
    if (bundle())
        setText(tr("ZNCoreStackCmdBundleMove", "Move %1").arg(bundle()->displayName()));
}

void ZNCoreStackCmdBundleMove::redo()
{
    if (!startRedo(*this, stackCtrlr() && group(), skip, mResult))
        return;
    mResult = logged(stackCtrlr()->moveBundle(group(), mFrom, mTo));
    if (mResult)
        setObsolete(true);
}

void ZNCoreStackCmdBundleMove::undo()
{
    if (!checkObjects(stackCtrlr() && group(), mResult))
        return;
    mResult = logged(stackCtrlr()->moveBundle(group(), mTo, mFrom));
}

// ---------------------------------------------------------------------------
// Layers

ZNCoreStackUndoCmdLayerInsert::ZNCoreStackUndoCmdLayerInsert(ZNCoreStackDocCtrlr *doc, ZNCoreStackLayer *layer,
                                                             int index, const QString &name, QUndoCommand *parent)
    : QUndoCommand(parent), mDoc(ZNRef<ZNCoreStackDocCtrlr>::retain(doc)),
      mLayer(ZNRef<ZNCoreStackLayer>::retain(layer)), mIndex(index), mName(name)
{
    setText(tr("ZNCoreStackUndoCmdLayerInsert", "New Layer"));
}

ZNCoreStackUndoCmdLayerInsert::~ZNCoreStackUndoCmdLayerInsert() = default;

void ZNCoreStackUndoCmdLayerInsert::redo()
{
    if (!checkObjects(bool(mDoc), mResult)) {
        setObsolete(true);
        return;
    }
    if (skip) {
        skip = false;
        if (mLayer)
            mIndex = mDoc->indexOfLayer(mLayer.get());
        return;
    }
    if (!mLayer) {
        ZNCoreStackLayer *made = nullptr;
        mResult = logged(mDoc->createLayer(mName, &made));
        if (mResult) {
            setObsolete(true);
            return;
        }
        mLayer = ZNRef<ZNCoreStackLayer>(made);
    }
    const int index = mIndex < 0 || mIndex > mDoc->numLayers() ? mDoc->numLayers() : mIndex;
    mResult = logged(mDoc->insertLayer(mLayer.get(), index));
    if (mResult)
        setObsolete(true);
    else
        mIndex = index;
}

void ZNCoreStackUndoCmdLayerInsert::undo()
{
    if (!checkObjects(mDoc && mLayer, mResult))
        return;
    mResult = logged(mDoc->removeLayer(mDoc->indexOfLayer(mLayer.get())));
}

ZNCoreStackUndoCmdLayerDelete::ZNCoreStackUndoCmdLayerDelete(ZNCoreStackDocCtrlr *doc, int index, QUndoCommand *parent)
    : QUndoCommand(parent), mDoc(ZNRef<ZNCoreStackDocCtrlr>::retain(doc)), mIndex(index)
{
    if (doc)
        mLayer = ZNRef<ZNCoreStackLayer>::retain(doc->layerAtIndex(index));
    setText(tr("ZNCoreStackUndoCmdLayerDelete", "Delete Layer"));
}

ZNCoreStackUndoCmdLayerDelete::~ZNCoreStackUndoCmdLayerDelete() = default;

void ZNCoreStackUndoCmdLayerDelete::redo()
{
    if (!startRedo(*this, mDoc && mLayer, skip, mResult))
        return;
    mResult = logged(mDoc->removeLayer(mDoc->indexOfLayer(mLayer.get())));
    if (mResult)
        setObsolete(true);
}

void ZNCoreStackUndoCmdLayerDelete::undo()
{
    if (!checkObjects(mDoc && mLayer, mResult))
        return;
    mResult = logged(mDoc->insertLayer(mLayer.get(), std::min(mIndex, mDoc->numLayers())));
}

ZNCoreStackUndoCmdLayerMove::ZNCoreStackUndoCmdLayerMove(ZNCoreStackDocCtrlr *doc, int from, int to,
                                                         QUndoCommand *parent)
    : QUndoCommand(parent), mDoc(ZNRef<ZNCoreStackDocCtrlr>::retain(doc)), mFrom(from), mTo(to)
{
    setText(tr("ZNCoreStackUndoCmdLayerMove", "Move Layer"));
}

ZNCoreStackUndoCmdLayerMove::~ZNCoreStackUndoCmdLayerMove() = default;

void ZNCoreStackUndoCmdLayerMove::redo()
{
    if (!startRedo(*this, bool(mDoc), skip, mResult))
        return;
    mResult = logged(mDoc->moveLayer(mFrom, mTo));
    if (mResult)
        setObsolete(true);
}

void ZNCoreStackUndoCmdLayerMove::undo()
{
    mResult = mDoc ? logged(mDoc->moveLayer(mTo, mFrom)) : logged(kErrNoObject);
}

// ---------------------------------------------------------------------------
// Parts on and off

ZNCoreStackUndoCmdSetEnabled::ZNCoreStackUndoCmdSetEnabled(QUndoCommand *parent) : QUndoCommand(parent) {}

ZNCoreStackUndoCmdSetEnabled::~ZNCoreStackUndoCmdSetEnabled() = default;

void ZNCoreStackUndoCmdSetEnabled::setup(ZNCoreStackCtrlr *stackCtrlr, int part, bool enabled)
{
    mCtrlr = ZNRef<ZNCoreStackCtrlr>::retain(stackCtrlr);
    mPart = part;
    mEnabled = enabled;
    setText(PCStackSettings::undoTextForStackPart(part, enabled));
}

void ZNCoreStackUndoCmdSetEnabled::redo()
{
    auto *ctrlr = dynamic_cast<PCStackCtrlr *>(mCtrlr.get());
    if (!ctrlr) {
        mResult = logged(kErrNoObject);
        return;
    }
    if (skip) {
        skip = false;
        mResult = 0;
        return;
    }
    mResult = logged(ctrlr->setPartEnabled(mPart, mEnabled));
}

void ZNCoreStackUndoCmdSetEnabled::undo()
{
    auto *ctrlr = dynamic_cast<PCStackCtrlr *>(mCtrlr.get());
    mResult = ctrlr ? logged(ctrlr->setPartEnabled(mPart, !mEnabled)) : logged(kErrNoObject);
}
