#pragma once

// The base of every filter pane: it binds the pane's ready-made controls to
// the parameters of one stack bundle through a control-binding descriptor
// (a JSON array, one element per control), keeps the controls in step with
// the bundle, and turns each user gesture into exactly one undoable bundle
// change.
//
// A gesture's road: the first live change (a slider move, a hovered combo
// item) enters live update with the editor's down-sampled preview, saves
// the bundle's state in the control's record and writes the parameter;
// each further change writes and re-renders; the end of the gesture (the
// release, a pick) pushes one bundle-change command holding the saved and
// the current state, already applied, and emits modelChanged.
//
// GUI thread only.

#include "edit/controller/PCDeferredJobMgr.h"
#include "edit/panes/ZNCoreStackPaneItemDesc.h"
#include "edit/panes/ZNCoreStackPaneSetup.h"
#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/widgets/VemoPaneControlsWidget.h"
#include "platform/widgets/VemoResetToolButton.h"
#include "platform/widgets/VemoToolButton.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <map>
#include <vector>

class IZNModuleCtrlr;
class PCController;
class PCEmitter;
class PCToolController;
class TYLAssetMgr;
class TYLUndoStack;
class VemoSteppedHSliderDoubleEditWidgetBase;
class VemoSteppedHSliderEditWidgetBase;
class ZNCoreStackBlendView;
class ZNCoreStackBundle;
class ZNCoreStackCmdBundleChange;
class ZNCoreStackCtrlr;
class ZNCoreStackGroup;
class ZNCoreStackItem;
class ZNCoreStackMaskView;
class ZNCoreStackNode;

class ZNCoreStackPane : public VemoPaneControlsWidget, public CBaseCore, public IPCDeferredJobListener
{
    Q_OBJECT
public:
    // The source name failures are logged under.
    static constexpr const char *kLogSource = "Source/Common/Plugin/ZNCoreStackPane.qt";
    // Ordered by widget; each record is owned by the pane.
    using ItemRecordMap = std::map<QWidget *, ZNCoreStackPaneItemDesc *>;

    explicit ZNCoreStackPane(QWidget *parent = nullptr);
    ~ZNCoreStackPane() override;

    // ---- Binding.
    // Holds the setup's bundle and editor objects. Deriving panes call this
    // first, then load their descriptor and refresh their controls.
    virtual int bindBundle(const ZNCoreStackPaneSetup &setup);
    // Moves the pane (every record by its stack item's class id) to the
    // setup's bundle; a null node keeps the bundle and takes only the
    // controllers. No command, no undo step.
    virtual int rebindBundle(const ZNCoreStackPaneSetup &setup);
    // Sets every control from the bundle with its signals blocked.
    virtual int updateControlsFromBundle();
    // Lets the bundle go; the records stay.
    virtual void unbindBundle();
    virtual bool isAffectedBy(ZNCoreStackNode *node) const;
    // Whether a click or focus on the widget makes the bundle the target.
    virtual bool targetsOnInteraction(QObject *widget) const;
    virtual void updateMaskThumbnail() {}

    // Rebinds every record to the stack item of its class in bundle; a
    // record whose class the bundle lacks keeps its item.
    void rebindStackItems(ZNCoreStackBundle *bundle);

    // ---- Descriptors.
    // 1005 (logged) when the text is no JSON; otherwise as
    // loadControlDescriptors, a failure other than 1007 logged once more.
    int loadControlDescriptorsJson(ZNCoreStackBundle *bundle, const char *text);
    // Binds the controls of the document's array in order. The first bad
    // element ends the binding with 1016 (logged); elements bound before it
    // stay bound, and the pane is not enabled. 0 when all are bound.
    int loadControlDescriptors(ZNCoreStackBundle *bundle, const QJsonDocument &document);
    ZNCoreStackPaneItemDesc *findRegionItem(QObject *widget) const;
    ZNCoreStackPaneItemDesc *findRegionItemDesc(ZNCoreStackItem *item, CFStringRef key) const;
    ZNCoreStackPaneItemDesc *findItemDescByObjectName(const QString &name) const;
    const ItemRecordMap &items() const { return mItems; }

    // Evenly spaced values from a to b (a < b, a step giving at least one
    // interval), shown with as many decimals as the step has.
    static void setSliderSteps(VemoSteppedHSliderDoubleEditWidgetBase *slider, double a, double b, double step);
    // count values between each pair of anchors, then the last anchor.
    static void setSliderStepsInterpolated(VemoSteppedHSliderEditWidgetBase *slider, const QList<int> &anchors,
                                           int count);

    // ---- State.
    ZNCoreStackBundle *bundle() const { return mBundle; }
    ZNCoreStackGroup *group() const { return mGroup; }
    ZNCoreStackCtrlr *stackCtrlr() const { return mStackCtrlr; }
    IZNModuleCtrlr *moduleCtrlr() const { return mModuleCtrlr; }
    PCController *editorCtrlr() const { return mEditorCtrlr; }
    PCToolController *toolCtrlr() const { return mToolCtrlr; }
    PCEmitter *emitter() const { return mEmitter; }
    TYLAssetMgr *assetMgr() const { return mAssetMgr; }
    QString classID() const { return mClassID; }
    bool bundlePermanent() const { return mBundlePermanent; }
    bool liveUpdateActive() const { return mLiveUpdateActive; }
    bool liveUpdateMarksDirty() const { return mLiveUpdateMarksDirty; }
    int weight() const { return mWeight; }
    QString categoryType() const { return mCategoryType; }
    QString categoryName() const { return mCategoryName; }
    bool moveable() const { return mMoveable; }
    QByteArray personalityID() const { return mPersonalityID; }
    int targetPresentation() const { return mTargetPresentation; }
    bool styleSettingsModified() const { return mStyleSettingsModified; }
    ZNCoreStackMaskView *maskView() const { return mMaskView; }
    ZNCoreStackBlendView *blendView() const { return mBlendView; }
    VemoResetToolButton *resetButton() const { return mResetButton; }
    VemoToolButton *removeButton() const { return mRemoveButton; }

    virtual TYLUndoStack *undoStack() const { return mUndoStack; }

    // Deferred jobs of the bundle (thumbnails); the header's masking work
    // follows them.
    void jobCompleted(PCDeferredJob *job) override;

signals:
    // After each commit, each check-box or sub-pane switch edit (changed or
    // not) and when a label's press-and-hold preview begins.
    void modelChanged(ZNCoreStackPaneItemDesc *record);

public slots:
    void onLabelHoldPressed();
    virtual void onLabelHoldReleased();
    virtual void slider_valueChanged(int inValue);
    virtual void slider_valueChanging(int inValue);
    virtual void slider_valueChangedDouble(double inNewDouble);
    virtual void slider_valueChangingDouble(double inNewDouble);
    virtual void checkbox_StateChanged(int inValue);
    virtual void combobox_currentIndexChanging(int inCurrentIndex);
    virtual void combobox_currentIndexChanged(int inCurrentIndex);
    virtual void subPaneCheckboxChanged(bool checked);
    virtual void onDeleteClicked() {}
    virtual void onResetClicked(bool) {}
    virtual void onLabelDoubleClicked();
    virtual void comboBoxHidePopup();
    virtual void onOffChangedSlot(bool) {}
    virtual void onStyleUpdateButtonTextIfModified(ZNCoreStackPaneItemDesc *) {}

public:
    // ---- Combo boxes.
    // Sets the record's parameter from the item's value; whether it changed.
    virtual bool comboBoxCurrentIndexChanging(ZNCoreStackPaneItemDesc *inDesc, int inIndex);
    virtual bool comboBoxCurrentIndexChanged(ZNCoreStackPaneItemDesc *inDesc, int inIndex);
    // Item i's value: its data, else its "MenuEntry<i>" property, else i
    // (texts for records of value type "string").
    virtual QVariant comboBoxIndexToValue(ZNCoreStackPaneItemDesc *inDesc, int inIndex);
    virtual int comboBoxValueToIndex(ZNCoreStackPaneItemDesc *inDesc, const QVariant &value);
    virtual void comboBoxDidHide() {}

    // ---- Gestures and commits.
    virtual void commitControlChange(ZNCoreStackPaneItemDesc *record);
    virtual void setBundle(ZNCoreStackBundle *bundle);
    virtual void saveControlOrigInfo(ZNCoreStackPaneItemDesc *record);
    virtual int createUndoInfo(CFDictionaryRef &outInfo);
    virtual void controlChanging(ZNCoreStackPaneItemDesc *) {}
    virtual void controlChanged(ZNCoreStackPaneItemDesc *) {}
    virtual void controlEdited(ZNCoreStackPaneItemDesc *, bool) {}
    virtual void subPaneCheckboxEdited(ZNCoreStackPaneItemDesc *, bool) {}
    virtual void beginLiveUpdate();
    virtual bool endLiveUpdate();
    virtual void updateStyleButtons(const QString &, const QString &, bool) {}
    virtual void notifyStackChanged(bool live);
    virtual void setTargetPresentation(int presentation) { mTargetPresentation = presentation; }
    virtual bool showsOpacitySubPane() const { return true; }
    virtual bool wantsOptionsTabs() const { return false; }
    virtual void controlsDidUpdate() {}

protected:
    void showEvent(QShowEvent *event) override;

    // The options tabs' views, made by the options tabs; the pane keeps
    // them bound to its bundle.
    void setOptionsViews(ZNCoreStackMaskView *maskView, ZNCoreStackBlendView *blendView);

private:
    int bindElement(ZNCoreStackBundle *bundle, const QJsonObject &element, QList<QWidget *> &tabFocus);
    int applyRange(ZNCoreStackPaneItemDesc *record, ZNCoreStackPaneItemDesc::RangeKind range);
    void connectRecord(ZNCoreStackPaneItemDesc *record, QList<QWidget *> &tabFocus);
    void setControlFromBundle(ZNCoreStackPaneItemDesc *record);
    // The record of a signal's sender: its widget's, or the one whose combo
    // box or label sent it.
    ZNCoreStackPaneItemDesc *recordOfSender(QObject *sender) const;
    bool setParamFromSlider(ZNCoreStackPaneItemDesc *record, int value);
    bool setParamFromDoubleSlider(ZNCoreStackPaneItemDesc *record, double value);
    void sliderChanging(ZNCoreStackPaneItemDesc *record, bool changed);
    ZNCoreStackCmdBundleChange *newBundleChange() const;
    void pushCommand(ZNCoreStackCmdBundleChange *command);
    void switchEdited(ZNCoreStackPaneItemDesc *record, bool checked);
    void restoreUnpickedCombo(ZNCoreStackPaneItemDesc *record);
    void registerDeferredJobs();
    void unregisterDeferredJobs();

    bool mFirstShow = true;
    ItemRecordMap mItems;
    TYLUndoStack *mUndoStack = nullptr;
    ZNCoreStackCtrlr *mStackCtrlr = nullptr;
    ZNCoreStackBundle *mBundle = nullptr;   // referenced
    ZNCoreStackGroup *mGroup = nullptr;
    ZNCoreStackBundle *mDeferredJobBundle = nullptr;   // the bundle the job manager knows us for
    int mTargetPresentation = 0;
    ZNCoreStackMaskView *mMaskView = nullptr;
    ZNCoreStackBlendView *mBlendView = nullptr;
    QPointer<VemoResetToolButton> mResetButton;
    QPointer<VemoToolButton> mRemoveButton;
    bool mLiveUpdateMarksDirty = false;
    int mWeight = 0;
    QString mCategoryType;
    QString mCategoryName;
    bool mMoveable = false;
    bool mStyleSettingsModified = false;
    bool mLiveUpdateActive = false;
    QByteArray mPersonalityID;
    TYLAssetMgr *mAssetMgr = nullptr;
    IZNModuleCtrlr *mModuleCtrlr = nullptr;
    PCController *mEditorCtrlr = nullptr;
    PCToolController *mToolCtrlr = nullptr;
    PCEmitter *mEmitter = nullptr;
    QString mClassID;
    bool mBundlePermanent = false;
    ZNCoreStackCmdBundleChange *mHoldCommand = nullptr;   // owned
};
