#pragma once

// The reset of the details pane as one undoable step: the AI
// noise-reduction bundle and the details bundle go back to their defaults.
// When the reset switches the noise reduction on or off, the chroma is
// rebuilt under the modal progress. The states from before the first reset
// are kept for every later undo and redo.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>
#include <QtGui/QUndoCommand>

class ZNCoreStackBundle;
class ZNCoreStackCtrlr;

class PCStackCmdResetDetails : public QUndoCommand
{
public:
    // Retains all three; noiseReduction may be null.
    PCStackCmdResetDetails(ZNCoreStackCtrlr *ctrlr, ZNCoreStackBundle *details, ZNCoreStackBundle *noiseReduction);
    ~PCStackCmdResetDetails() override;

    // When set, the details bundle is reset to the defaults of the class of
    // this name (the pane sets its bundle's class id).
    void setResetName(const QString &name) { mResetName = name; }
    QString resetName() const { return mResetName; }

    CFDictionaryRef detailsInfo() const { return mDetailsInfo.get(); }
    CFDictionaryRef noiseReductionInfo() const { return mNoiseReductionInfo.get(); }
    // The result of the last redo or undo (0 success).
    int lastResult() const { return mResult; }

    void redo() override;
    void undo() override;

private:
    QString mResetName;
    ZNRef<ZNCoreStackCtrlr> mCtrlr;
    ZNCFRef<CFDictionaryRef> mDetailsInfo;
    ZNRef<ZNCoreStackBundle> mDetails;
    ZNCFRef<CFDictionaryRef> mNoiseReductionInfo;
    ZNRef<ZNCoreStackBundle> mNoiseReduction;
    int mResult = 0;
};
