#pragma once

// The details pane of the develop group: the noise-reduction method
// ("Classic", the AI denoise, or the AI denoise with deblurring) and the
// amounts of an AI run.
//
// The pane is bound to the develop group's details bundle, which keeps the
// chosen method ("DetailsMethod": 0 AI, 1 classic), while its amount and
// style controls are bound to the stack items of the noise-reduction bundle
// (rebound there whenever the pane refreshes, so a new document or a
// reloaded bundle never leaves them on a stale item).
//
// An AI run is adjusted in one open adjustment that ends as one history
// entry (PCUndoCmdDenoiseAI):
// - it starts with "Adjust", with an AI method picked, or with a refresh
//   that finds the stack adjusting a run while nothing is open: a temporary
//   undo stack becomes the editor's current one (the amount edits land
//   there), the editor enters edit mode 3, and the command captures both
//   bundles as they were;
// - it ends accepted with "Apply", "Classic" picked, a refresh that finds
//   the run no longer adjusting, or the pane letting go of its bundle or
//   stack: the temporary stack goes, the command takes both bundles as
//   they are and is pushed onto the editor's history;
// - it ends not accepted with "Cancel": the temporary stack and the
//   command go, both bundles get their start state back and the run is
//   configured again as it was.
// Each run is a fresh stack configuration handed to the stack
// controller's configureDenoiseAI.
//
// GUI thread only.

#include "edit/panes/ZNCoreStackPane.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QPointer>

#include <memory>

class PCController;
class PCStackCtrlr;
class PCUndoCmdDenoiseAI;
class QPushButton;
class TYLUndoStack;
class VemoHSliderEditWidget;
class VemoLabeledComboWidget;
class ZNCoreStackBundleDenoiseAI;

class ZNCoreStackPaneDetails : public ZNCoreStackPane
{
    Q_OBJECT
public:
    // Entries of the method combo, in order.
    enum Method { kMethodClassic = 0, kMethodAI = 1, kMethodAIDeblur = 2 };
    // Values of the details bundle's method parameter.
    static constexpr int kDetailsMethodAI = 0;
    static constexpr int kDetailsMethodClassic = 1;
    // The models a new run picks when the bundle names none (the built-in
    // denoise and deblur engines).
    static constexpr int kDefaultDenoiseModelID = 1;
    static constexpr int kDefaultDeblurModelID = 2;

    explicit ZNCoreStackPaneDetails(QWidget *parent = nullptr);
    // An open adjustment ends accepted.
    ~ZNCoreStackPaneDetails() override;

    // Binds to the details bundle and its amount controls to the stack's
    // noise-reduction bundle; 1026 (logged, nothing bound) when the stack
    // controller is not the editor's or has no noise-reduction bundle.
    int bindBundle(const ZNCoreStackPaneSetup &setup) override;
    // A move to another bundle or stack first ends an open adjustment
    // accepted.
    int rebindBundle(const ZNCoreStackPaneSetup &setup) override;
    int updateControlsFromBundle() override;
    // Ends an open adjustment accepted, then lets the bundle go.
    void unbindBundle() override;
    // The details bundle and the noise-reduction bundle.
    bool isAffectedBy(ZNCoreStackNode *node) const override;
    bool offersRemove() const override { return false; }
    bool offersBlendingOptions() const override { return false; }
    // The temporary stack while an adjustment is open.
    TYLUndoStack *undoStack() const override;

    // The noise-reduction bundle of the bound stack; null unbound or while
    // the stack has none.
    ZNCoreStackBundleDenoiseAI *denoiseBundle() const;
    Method currentMethod() const;
    bool adjusting() const { return mCommand != nullptr; }
    // Ends an open adjustment (for owners that leave the module or switch
    // the document without rebinding first); nothing when none is open.
    void endAdjustment(bool accepted);

    VemoLabeledComboWidget *methodCombo() const { return mMethodCombo; }
    VemoLabeledComboWidget *styleCombo() const { return mStyleCombo; }
    VemoHSliderEditWidget *lumaSlider() const { return mLumaSlider; }
    VemoHSliderEditWidget *chromaSlider() const { return mChromaSlider; }
    VemoHSliderEditWidget *deblurSlider() const { return mDeblurSlider; }
    VemoHSliderEditWidget *sharpenSlider() const { return mSharpenSlider; }
    QPushButton *adjustButton() const { return mAdjustButton; }
    QPushButton *applyButton() const { return mApplyButton; }
    QPushButton *cancelButton() const { return mCancelButton; }

public slots:
    void onAdjustClicked();
    void onApplyClicked();
    void onCancelClicked();
    void onMethodActivated(int index);
    // Pushes the reset of the details and noise-reduction bundles (after
    // ending an open adjustment accepted, so the reset is its own entry).
    void onResetClicked(bool checked = false) override;
    void onLabelDoubleClicked() override;

public:
    // The amount edits belong to the noise-reduction bundle: their undo
    // states and commands are that bundle's, and each committed edit runs
    // the denoise again.
    int createUndoInfo(CFDictionaryRef &outInfo) override;
    void commitControlChange(ZNCoreStackPaneItemDesc *record) override;
    void controlChanged(ZNCoreStackPaneItemDesc *record) override;
    void notifyStackChanged(bool live) override;
    // After every refresh: the method, the buttons, what is enabled, and
    // the start or end of an adjustment that the stack's state calls for.
    void controlsDidUpdate() override;

private:
    PCStackCtrlr *pcStackCtrlr() const;
    // The stack's noise-reduction bundle, else a default one of the pane's
    // that the controls show until a run makes the stack's.
    ZNCoreStackBundleDenoiseAI *boundDenoiseBundle();
    // The stack's, made when missing, with the controls rebound to it.
    ZNCoreStackBundleDenoiseAI *makeDenoiseBundle();
    // The run is configured for adjusting (the stack says so) and has a
    // model to run.
    bool runAdjusting() const;
    void startAdjustment();
    // Hands a fresh configuration to the stack controller; 0 or its code
    // (logged).
    int runDenoise(bool enabled, bool adjust);
    void followStackState();
    void updateMethodAndButtons();

    VemoLabeledComboWidget *mMethodCombo = nullptr;
    VemoLabeledComboWidget *mStyleCombo = nullptr;
    VemoHSliderEditWidget *mLumaSlider = nullptr;
    VemoHSliderEditWidget *mChromaSlider = nullptr;
    VemoHSliderEditWidget *mDeblurSlider = nullptr;
    VemoHSliderEditWidget *mSharpenSlider = nullptr;
    QPushButton *mAdjustButton = nullptr;
    QPushButton *mApplyButton = nullptr;
    QPushButton *mCancelButton = nullptr;

    // The open adjustment: its command (owned until pushed or deleted), the
    // temporary stack and the editor it was installed on.
    PCUndoCmdDenoiseAI *mCommand = nullptr;
    std::unique_ptr<TYLUndoStack> mTemporaryStack;
    QPointer<PCController> mAdjustingEditor;
    // A run or a protocol step is under way: refreshes it causes do not
    // start or end adjustments themselves.
    bool mBusy = false;
    ZNRef<ZNCoreStackBundleDenoiseAI> mDefaultDenoise;
};
