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
// Around the controls stand the header (mask button, reset and remove
// buttons, on/off switch, rename, overflow menu) and, for bundles with
// blending options, the options tabs: the pane's own controls as
// "Adjustments" (with a collapsed "Opacity" sub-pane on top), "Masking" and
// "Blending". Switching on or off, renaming, resetting and removing are one
// undoable command each.
//
// GUI thread only.

#include "edit/controller/PCDeferredJobMgr.h"
#include "edit/panes/ZNCoreStackPaneItemDesc.h"
#include "edit/panes/ZNCoreStackPaneSetup.h"
#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/widgets/VemoMaskToolButton.h"
#include "platform/widgets/VemoPaneControlsWidget.h"
#include "platform/widgets/VemoResetToolButton.h"
#include "platform/widgets/VemoToolButton.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

#include <map>
#include <vector>

class IPCEditorMasking;
class IVemoPanePreferences;
class IZNModuleCtrlr;
class PCController;
class PCEmitter;
class PCToolController;
class QMenu;
class TYLAssetMgr;
class TYLUndoStack;
class VemoSteppedHSliderDoubleEditWidgetBase;
class VemoSteppedHSliderEditWidgetBase;
class VemoSubPanes;
class VemoTabbedWidget;
class ZNCoreStackBlendView;
class ZNCoreStackBundle;
class ZNCoreStackCmdBundleChange;
class ZNCoreStackCtrlr;
class ZNCoreStackGroup;
class ZNCoreStackItem;
class ZNCoreStackMaskView;
class ZNCoreStackNode;
class ZNCoreStackOptionsWidget;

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

    // ---- Header. The pane's container puts these beside the name; each
    // is made anew on every call and belongs to the caller.
    // The header icon (when shown) and the mask button; null when the
    // pane shows neither.
    virtual QWidget *createLeftHeaderWidget();
    // The reset and remove buttons; null when the pane offers neither.
    virtual QWidget *createRightHeaderWidget();
    // Asks for a new picture of the bundle's mask for the mask button, or
    // puts the plain symbol back when there is no mask to show.
    virtual void updateMaskThumbnail();
    // The icon label shows the pixmap, and only a non-null one.
    virtual void setHeaderIcon(const QPixmap &pixmap);
    virtual bool showsHeaderIcon() const { return false; }
    virtual bool offersBlendingOptions() const { return true; }
    virtual bool offersReset() const { return true; }
    virtual bool offersRemove() const { return true; }
    // The header's name becomes the bundle's display name (when editable).
    void updateHeaderName();
    // Whether the header switch pushes a command (the default) or only
    // switches the bundle.
    void setOnOffUndoable(bool undoable) { mOnOffUndoable = undoable; }
    bool onOffUndoable() const { return mOnOffUndoable; }

    // ---- Targeting. 0 the bundle is not the editor's target, 1 it is, 2
    // the target lies inside this pane (a layer's).
    virtual void setTargetPresentation(int presentation);
    int targetPresentation() const { return mTargetPresentation; }
    // The container pane's selection look for the presentation.
    virtual void updateSelectionState();
    void updateMaskViewSelection();

    // ---- Masking.
    // Makes the bundle the target, gives it a mask when it has none and
    // turns to its Masking tab.
    virtual void onMaskingClicked();
    void startMasking(ZNCoreStackBundle *bundle);
    void selectMaskingTab();
    // The bundle's whole mask shows in the view while the pointer rests on
    // the mask button (when the "ShowMaskPreviewHover" setting is on), and
    // the view's preview goes back as it was when it leaves.
    void updateMaskPreviewOnHover();
    void clearMaskPreviewOnLeave();
    bool hoverPreviewActive() const { return mHoverPreviewActive; }
    void zoomViewToFit();

    // ---- Options tabs.
    // Moves the pane's form into the "Adjustments" tab beside "Masking"
    // and "Blending"; bindBundle calls it for bundles with blending options
    // (or panes that want the tabs).
    virtual void buildOptionsTabs();
    virtual bool optionsTabsCollapsible() const { return false; }
    virtual int bottomMargin() const { return 0; }
    virtual bool showsOpacitySubPane() const { return true; }
    virtual bool wantsOptionsTabs() const { return false; }
    // A tab before "Adjustments", selected first; none by default.
    virtual QWidget *createExtraOptionsTab(VemoTabbedWidget *tabs);
    virtual QString extraOptionsTabName() const { return QString(); }
    virtual QString extraOptionsTabTitle() const { return QString(); }
    // A tab other than Masking and Blending was selected.
    virtual void optionsTabSelected() {}
    // Follows a change of the tab area's height: the pane grows or shrinks
    // by the difference.
    void updateHeight();
    int optionsAreaHeight() const;
    VemoTabbedWidget *optionsTabs() const { return mOptionsTabs; }
    ZNCoreStackOptionsWidget *optionsWidget() const { return mOptionsWidget; }

    void setPreferences(IVemoPanePreferences *preferences) override;
    void willRemoveFromContainer() override;
    // The overflow menu's entries: "Reset", "Remove", "Blending".
    void populateOverflowMenu(QMenu *menu) override;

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
    bool styleSettingsModified() const { return mStyleSettingsModified; }
    ZNCoreStackMaskView *maskView() const { return mMaskView; }
    ZNCoreStackBlendView *blendView() const { return mBlendView; }
    VemoResetToolButton *resetButton() const { return mResetButton; }
    VemoToolButton *removeButton() const { return mRemoveButton; }
    VemoMaskToolButton *maskButton() const { return mMaskButton; }
    QLabel *headerIcon() const { return mHeaderIcon; }

    virtual TYLUndoStack *undoStack() const { return mUndoStack; }

    // Deferred jobs of the bundle: a finished mask thumbnail becomes the
    // mask button's picture.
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
    // Pushes the bundle's removal; nothing for a permanent bundle.
    virtual void onDeleteClicked();
    // Pushes the bundle's reset to its defaults.
    virtual void onResetClicked(bool checked = false);
    virtual void onLabelDoubleClicked();
    virtual void comboBoxHidePopup();
    // The header switch: the bundle on or off, one command.
    virtual void onOffChangedSlot(bool inOn);
    void onBlendingOptionsClicked();
    // The editor's mask menu at a global position.
    void onMaskingContextMenu(const QPoint &inGlobalPos);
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
    virtual void controlsDidUpdate() {}

protected:
    void showEvent(QShowEvent *event) override;
    // A new name from the header's editor: one command (an empty user name
    // when it is the class's name).
    void onHeaderNameChanged(const QString &inHeaderName) override;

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
    IPCEditorMasking *editorMasking() const;
    VemoSubPanes *moveFormIntoSubPanes();
    void keepPageHeightsToSelectedTab();

    bool mFirstShow = true;
    ItemRecordMap mItems;
    TYLUndoStack *mUndoStack = nullptr;
    ZNCoreStackCtrlr *mStackCtrlr = nullptr;
    ZNCoreStackBundle *mBundle = nullptr;   // referenced
    ZNCoreStackGroup *mGroup = nullptr;
    ZNCoreStackBundle *mDeferredJobBundle = nullptr;   // the bundle the job manager knows us for
    int mTargetPresentation = 0;
    QPointer<QLabel> mHeaderIcon;
    QPointer<VemoMaskToolButton> mMaskButton;
    ZNCoreStackOptionsWidget *mOptionsWidget = nullptr;
    VemoTabbedWidget *mOptionsTabs = nullptr;
    VemoSubPanes *mAdjustments = nullptr;
    ZNCoreStackMaskView *mMaskView = nullptr;
    ZNCoreStackBlendView *mBlendView = nullptr;
    int mOptionsAreaHeight = 0;
    QPointer<VemoResetToolButton> mResetButton;
    bool mResetButtonConnected = false;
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
    bool mOnOffUndoable = true;
    bool mHoverPreviewActive = false;
    bool mHoverPreviewWasMaskMode = false;
    ZNCoreStackCmdBundleChange *mHoldCommand = nullptr;   // owned
};
