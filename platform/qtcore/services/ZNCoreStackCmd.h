#pragma once

// Undo commands of the stack model. Pushing one on an undo stack runs its
// redo at once.
//
// One rule serves commands whose change the creator has already made (the
// public `applied` flag of a bundle change, the skip flag of every
// command): the first redo after the push applies nothing and takes the
// after-state from the model again, so a write between capturing the
// after-state and the push counts. Later redos put the after-state back,
// undos the before-state.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>
#include <QtGui/QUndoCommand>

class ZNCoreStackBundle;
class ZNCoreStackBundleInfo;
class ZNCoreStackCtrlr;
class ZNCoreStackDocCtrlr;
class ZNCoreStackGroup;
class ZNCoreStackLayer;

class ZNCoreStackCmd : public QUndoCommand
{
public:
    ZNCoreStackCmd(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, ZNCoreStackBundle *bundle,
                   QUndoCommand *parent = nullptr);
    ~ZNCoreStackCmd() override;

    ZNCoreStackCtrlr *stackCtrlr() const { return mCtrlr.get(); }
    ZNCoreStackGroup *group() const { return mGroup.get(); }
    ZNCoreStackBundle *bundle() const { return mBundle.get(); }

    // The after- and before-states (retained; null clears).
    virtual void setInfo(CFDictionaryRef info);
    virtual void setOrigInfo(CFDictionaryRef info);
    CFDictionaryRef info() const { return mInfo.get(); }
    CFDictionaryRef origInfo() const { return mOrigInfo.get(); }

    // Set by the creator when the change is already in the model; cleared
    // by the next redo.
    bool skip = false;

    // The result of the last redo or undo (0 success).
    int lastResult() const { return mResult; }

protected:
    int mResult = 0;

private:
    ZNRef<ZNCoreStackCtrlr> mCtrlr;
    ZNRef<ZNCoreStackGroup> mGroup;
    ZNRef<ZNCoreStackBundle> mBundle;
    ZNCFRef<CFDictionaryRef> mInfo;
    ZNCFRef<CFDictionaryRef> mOrigInfo;
};

// One change of a bundle's settings (and mask).
class ZNCoreStackCmdBundleChange : public ZNCoreStackCmd
{
public:
    ZNCoreStackCmdBundleChange(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, ZNCoreStackBundle *bundle,
                               QUndoCommand *parent = nullptr);

    // The change is already in the bundle (see the class comment).
    bool applied = false;

    // Capture the before- and after-state from a bundle. 0, 1026 for null.
    int loadOrigInfoFromBundle(ZNCoreStackBundle *bundle);
    int loadInfoFromBundle(ZNCoreStackBundle *bundle);
    // Masks are restored only when one of these was used.
    int loadOrigMaskFromBundle(ZNCoreStackBundle *bundle);
    int loadMaskFromBundle(ZNCoreStackBundle *bundle);
    void setOrigMask(CFDictionaryRef mask);
    void setMask(CFDictionaryRef mask);
    CFDictionaryRef origMask() const { return mOrigMask.get(); }
    CFDictionaryRef mask() const { return mMask.get(); }

    // The undo list's text: "<label>: <value>", or the label alone.
    void setValueText(const QString &label, const QString &value);
    void setLabelText(const QString &label);
    QString labelText() const { return mLabel; }
    QString valueText() const { return mValue; }

    void redo() override;
    void undo() override;

private:
    void updateText();
    ZNCFRef<CFDictionaryRef> mOrigMask;
    ZNCFRef<CFDictionaryRef> mMask;
    bool mTracksMask = false;
    QString mLabel;
    QString mValue;
};

// Resets a bundle to its defaults.
class ZNCoreStackCmdBundleReset : public ZNCoreStackCmd
{
public:
    ZNCoreStackCmdBundleReset(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, ZNCoreStackBundle *bundle,
                              QUndoCommand *parent = nullptr);
    void redo() override;
    void undo() override;

private:
    bool mDone = false;
};

// Removes a bundle from its group; undo puts it back where it was (and
// makes it the target again when it was). A permanent bundle is not
// removed: the command becomes obsolete and leaves no undo step.
class ZNCoreStackCmdBundleDelete : public ZNCoreStackCmd
{
public:
    ZNCoreStackCmdBundleDelete(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, ZNCoreStackBundle *bundle,
                               QUndoCommand *parent = nullptr);
    void redo() override;
    void undo() override;

private:
    int mIndex = -1;
    bool mWasTarget = false;
};

// Inserts a new bundle of a class (or the bundle given) into the group.
class ZNCoreStackCmdBundleInsert : public ZNCoreStackCmd
{
public:
    // bundle may be null: the first redo makes one of the class id.
    ZNCoreStackCmdBundleInsert(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, ZNCoreStackBundle *bundle = nullptr,
                               QUndoCommand *parent = nullptr);
    ~ZNCoreStackCmdBundleInsert() override;
    void setClassID(const QString &classID) { mClassID = classID; }
    QString classID() const { return mClassID; }
    // -1 appends.
    void setInsertIndex(int index) { mIndex = index; }
    int insertIndex() const { return mIndex; }
    void setBundleInfo(ZNCoreStackBundleInfo *info);
    ZNCoreStackBundleInfo *bundleInfo() const { return mInfo.get(); }
    void setTargetOnInsert(bool target) { mTargetOnInsert = target; }
    bool targetOnInsert() const { return mTargetOnInsert; }
    // The bundle inserted (null before the first redo).
    ZNCoreStackBundle *insertedBundle() const { return mInserted.get(); }

    void redo() override;
    void undo() override;

private:
    QString mClassID;
    int mIndex = -1;
    bool mTargetOnInsert = false;
    ZNRef<ZNCoreStackBundleInfo> mInfo;
    ZNRef<ZNCoreStackBundle> mInserted;
    ZNRef<ZNCoreStackBundle> mPreviousTarget;
};

// Moves a bundle inside its group.
class ZNCoreStackCmdBundleMove : public ZNCoreStackCmd
{
public:
    ZNCoreStackCmdBundleMove(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, int from, int to,
                             QUndoCommand *parent = nullptr);
    void redo() override;
    void undo() override;

private:
    int mFrom;
    int mTo;
};

// Layers of a document controller.
class ZNCoreStackUndoCmdLayerInsert : public QUndoCommand
{
public:
    // layer may be null: the first redo makes an empty one named name.
    ZNCoreStackUndoCmdLayerInsert(ZNCoreStackDocCtrlr *doc, ZNCoreStackLayer *layer, int index,
                                  const QString &name = QString(), QUndoCommand *parent = nullptr);
    ~ZNCoreStackUndoCmdLayerInsert() override;
    bool skip = false;
    int lastResult() const { return mResult; }
    ZNCoreStackLayer *layer() const { return mLayer.get(); }
    void redo() override;
    void undo() override;

private:
    ZNRef<ZNCoreStackDocCtrlr> mDoc;
    ZNRef<ZNCoreStackLayer> mLayer;
    int mIndex;
    QString mName;
    int mResult = 0;
};

class ZNCoreStackUndoCmdLayerDelete : public QUndoCommand
{
public:
    ZNCoreStackUndoCmdLayerDelete(ZNCoreStackDocCtrlr *doc, int index, QUndoCommand *parent = nullptr);
    ~ZNCoreStackUndoCmdLayerDelete() override;
    bool skip = false;
    int lastResult() const { return mResult; }
    void redo() override;
    void undo() override;

private:
    ZNRef<ZNCoreStackDocCtrlr> mDoc;
    ZNRef<ZNCoreStackLayer> mLayer;
    int mIndex;
    int mResult = 0;
};

class ZNCoreStackUndoCmdLayerMove : public QUndoCommand
{
public:
    ZNCoreStackUndoCmdLayerMove(ZNCoreStackDocCtrlr *doc, int from, int to, QUndoCommand *parent = nullptr);
    ~ZNCoreStackUndoCmdLayerMove() override;
    bool skip = false;
    int lastResult() const { return mResult; }
    void redo() override;
    void undo() override;

private:
    ZNRef<ZNCoreStackDocCtrlr> mDoc;
    int mFrom;
    int mTo;
    int mResult = 0;
};

// Switches whole parts of an edit stack (PCStackSettings flags) on or off.
class ZNCoreStackUndoCmdSetEnabled : public QUndoCommand
{
public:
    ZNCoreStackUndoCmdSetEnabled(QUndoCommand *parent = nullptr);
    ~ZNCoreStackUndoCmdSetEnabled() override;
    // The controller must be a PCStackCtrlr; the text is the part's undo text.
    void setup(ZNCoreStackCtrlr *stackCtrlr, int part, bool enabled);
    bool skip = false;
    int lastResult() const { return mResult; }
    void redo() override;
    void undo() override;

private:
    ZNRef<ZNCoreStackCtrlr> mCtrlr;
    int mPart = 0;
    bool mEnabled = true;
    int mResult = 0;
};
