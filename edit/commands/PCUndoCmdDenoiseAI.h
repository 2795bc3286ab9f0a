#pragma once

// One undoable AI noise-reduction or deblur adjustment of the details pane:
// starting a run, adjusting its amounts, switching the method or removing
// the effect. The command keeps the settings of the denoise bundle (its own
// bundle) and of a companion bundle (the details pane's) from before and
// after the adjustment, puts one set back and has the stack controller
// rebuild the stack for editing.
//
// The pane makes it at the start of an adjustment with the skip flag set
// and the before-states loaded, takes the after-states at the end and
// pushes it: that first redo only sets the text. Every later redo and undo
// reloads and reconfigures, returning only once the stack is rebuilt.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/ZNCoreStackCmd.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

class PCStackCtrlr;
class ZNCoreStackBundle;
class ZNCoreStackCtrlr;
class ZNCoreStackGroup;

class PCUndoCmdDenoiseAI : public ZNCoreStackCmd
{
public:
    // group is the denoise bundle's; companion may be null. Records whether
    // the denoise bundle is on now.
    PCUndoCmdDenoiseAI(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, ZNCoreStackBundle *denoise,
                       ZNCoreStackBundle *companion);
    ~PCUndoCmdDenoiseAI() override;

    // Capture the settings before and after the adjustment from the given
    // bundles (either may be null). 0, or the bundle's failure (logged;
    // nothing is stored then).
    int loadOrigInfoFromBundles(ZNCoreStackBundle *denoise, ZNCoreStackBundle *companion);
    int loadInfoFromBundles(ZNCoreStackBundle *denoise, ZNCoreStackBundle *companion);

    void undo() override;
    void redo() override;

    ZNCoreStackBundle *companion() const { return mCompanion.get(); }
    CFDictionaryRef companionOrigInfo() const { return mCompanionOrigInfo.get(); }
    CFDictionaryRef companionInfo() const { return mCompanionInfo.get(); }
    bool enabledAtStart() const { return mEnabledAtStart; }

    // "Hushline AI", "Hushline Deblur" or both joined, by the models the
    // bundle names.
    static QString featureName(const ZNCoreStackBundle *bundle);

private:
    // Loads the denoise and companion settings of one side (before or
    // after); failures are logged. Used to put a side back after a failed
    // reconfiguration.
    void restore(PCStackCtrlr *ctrlr, CFDictionaryRef info, CFDictionaryRef companionInfo);
    void updateText();

    bool mEnabledAtStart = false;
    ZNRef<ZNCoreStackBundle> mCompanion;
    ZNCFRef<CFDictionaryRef> mCompanionOrigInfo;
    ZNCFRef<CFDictionaryRef> mCompanionInfo;
};
