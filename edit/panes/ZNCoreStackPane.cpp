#include "edit/panes/ZNCoreStackPane.h"

#include "edit/controller/PCController.h"
#include "edit/emitter/PCEmitter.h"
#include "edit/masking/ZNCoreStackBlendView.h"
#include "edit/masking/ZNCoreStackMaskView.h"
#include "edit/module/PCDebugOptions.h"
#include "edit/panes/IPCEditorMasking.h"
#include "edit/panes/ZNCoreStackOptionsWidget.h"
#include "platform/core/IZNPreferences.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/ZNCoreStackCmd.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/tyl/IZNModuleCtrlr.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/IZNSliderWidget.h"
#include "platform/widgets/VemoCheckBox.h"
#include "platform/widgets/VemoComboBoxBase.h"
#include "platform/widgets/VemoHSliderEditWidgetBase.h"
#include "platform/widgets/VemoIntLineEditBase.h"
#include "platform/widgets/VemoLabel.h"
#include "platform/widgets/VemoLabeledComboWidget.h"
#include "platform/widgets/VemoMaskToolButton.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoResetToolButton.h"
#include "platform/widgets/VemoSteppedHSliderDoubleEditWidgetBase.h"
#include "platform/widgets/VemoSteppedHSliderEditWidgetBase.h"
#include "platform/widgets/VemoSteppedValues.h"
#include "platform/widgets/VemoSubPane.h"
#include "platform/widgets/VemoSubPanes.h"
#include "platform/widgets/VemoTabbedWidget.h"
#include "platform/widgets/VemoToolButton.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtCore/QJsonArray>
#include <QtGui/QIcon>
#include <QtGui/QKeySequence>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <cmath>
#include <memory>

namespace {

constexpr int kErrMissing = 1005;
constexpr int kErrDescriptor = 1016;
constexpr int kErrCancelled = 1007;
constexpr int kErrNoObject = 1026;

// Object names of the options tabs; stored preferences refer to them.
constexpr const char *kTabsName = "blendingAndMaskingOptionsTabWidget";
constexpr const char *kAdjustmentsTab = "adjustmentsTab";
constexpr const char *kMaskingTab = "maskingTab";
constexpr const char *kBlendingTab = "blendingTab";
constexpr const char *kOpacitySubPane = "blendingAndMaskingOptionsPane";

// Logs a failure with the pane's source name (a cancel is passed on
// silently) and returns it.
int fail(int code, int line)
{
    if (code && code != kErrCancelled)
        ZNLogEvent(code, ZNCoreStackPane::kLogSource, line);
    return code;
}

// The minimum and maximum of a parameter as its item's filter description
// gives them; false when the description has no entry for the key.
bool paramDescriptionRange(ZNCoreStackItem *item, CFStringRef key, double *minimum, double *maximum)
{
    CFDictionaryRef description = item ? item->filterDescription() : nullptr;
    if (!description || !key)
        return false;
    ZNCFRef<CFStringRef> paramsKey(CFStringCreateWithCString(nullptr, "FilterParams", kCFStringEncodingUTF8));
    ZNCFRef<CFStringRef> nameKey(CFStringCreateWithCString(nullptr, "FilterParameterName", kCFStringEncodingUTF8));
    ZNCFRef<CFStringRef> minKey(CFStringCreateWithCString(nullptr, "FilterParameterMinimum", kCFStringEncodingUTF8));
    ZNCFRef<CFStringRef> maxKey(CFStringCreateWithCString(nullptr, "FilterParameterMaximum", kCFStringEncodingUTF8));
    CFTypeRef params = CFDictionaryGetValue(description, paramsKey.get());
    if (!params || CFGetTypeID(params) != CFArrayGetTypeID())
        return false;
    const auto array = static_cast<CFArrayRef>(params);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        CFTypeRef entry = CFArrayGetValueAtIndex(array, i);
        if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
            continue;
        const auto dict = static_cast<CFDictionaryRef>(entry);
        CFTypeRef name = CFDictionaryGetValue(dict, nameKey.get());
        if (!name || !CFEqual(name, key))
            continue;
        CFTypeRef low = CFDictionaryGetValue(dict, minKey.get());
        CFTypeRef high = CFDictionaryGetValue(dict, maxKey.get());
        if (!low || !high || CFGetTypeID(low) != CFNumberGetTypeID() || CFGetTypeID(high) != CFNumberGetTypeID())
            return false;
        CFNumberGetValue(static_cast<CFNumberRef>(low), kCFNumberDoubleType, minimum);
        CFNumberGetValue(static_cast<CFNumberRef>(high), kCFNumberDoubleType, maximum);
        return true;
    }
    return false;
}

// Blocks a widget's signals for a scope and restores the state it had.
class SignalsBlocked
{
public:
    explicit SignalsBlocked(QObject *object) : mObject(object), mWas(object ? object->blockSignals(true) : false) {}
    ~SignalsBlocked()
    {
        if (mObject)
            mObject->blockSignals(mWas);
    }

private:
    QObject *mObject;
    bool mWas;
};

QString menuEntryProperty(int index)
{
    return QStringLiteral("MenuEntry") + QString::number(index);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

ZNCoreStackPane::ZNCoreStackPane(QWidget *parent) : VemoPaneControlsWidget(parent)
{
    auto *remove = new VemoToolButton(this);
    remove->setIcon(QIcon(QStringLiteral(":/ZNWidgets/ToolButtons/Remove.png")));
    remove->setIconSize(QSize(12, 12));
    remove->setToolTip(tr("Remove"));
    remove->setCheckable(false);
    remove->hide();
    connect(remove, &QAbstractButton::clicked, this, [this] { onDeleteClicked(); });
    mRemoveButton = remove;
    auto *reset = new VemoResetToolButton(this);
    reset->hide();
    mResetButton = reset;
    setOverflowMenuVisible(true);
}

ZNCoreStackPane::~ZNCoreStackPane()
{
    // The controls go with the base widget, after this part of the pane:
    // what they emit while they go must not reach it.
    disconnect(this, nullptr, this, nullptr);
    for (auto &entry : mItems) {
        ZNCoreStackPaneItemDesc *record = entry.second;
        disconnect(record->widget, nullptr, this, nullptr);
        if (record->label)
            disconnect(record->label, nullptr, this, nullptr);
        if (VemoComboBoxBase *combo = record->comboBox())
            disconnect(combo, nullptr, this, nullptr);
    }
    unregisterDeferredJobs();
    delete mOptionsWidget;
    mOptionsWidget = nullptr;
    delete mHoldCommand;
    for (auto &entry : mItems)
        delete entry.second;
    mItems.clear();
    if (mBundle)
        mBundle->Release();
}

// ---------------------------------------------------------------------------
// Binding

void ZNCoreStackPane::setBundle(ZNCoreStackBundle *bundle)
{
    ZNReplaceReference(mBundle, bundle);
    if (mBundle) {
        mGroup = ZNCoreStackGroupFromBundle(mBundle);
        mClassID = mBundle->classID();
        mBundlePermanent = mBundle->permanent();
    } else {
        mGroup = nullptr;
    }
    setTargetPresentation(0);
}

int ZNCoreStackPane::bindBundle(const ZNCoreStackPaneSetup &setup)
{
    setBundle(setup.node);
    mUndoStack = setup.undoStack;
    mStackCtrlr = setup.stackCtrlr;
    mLiveUpdateMarksDirty = setup.liveUpdateMarksDirty;
    mWeight = setup.weight;
    mCategoryType = setup.categoryType;
    mCategoryName = setup.categoryName;
    mMoveable = setup.moveable;
    mPersonalityID = setup.personalityID;
    if (setup.moduleCtrlr) {
        mModuleCtrlr = setup.moduleCtrlr;
        mEditorCtrlr = qobject_cast<PCController *>(setup.moduleCtrlr);
        mToolCtrlr = mEditorCtrlr ? mEditorCtrlr->toolController() : nullptr;
        mEmitter = mEditorCtrlr ? mEditorCtrlr->emitter() : nullptr;
        mAssetMgr = mEditorCtrlr ? mEditorCtrlr->assetMgr() : nullptr;
    }
    if (mBundle && (!mBundle->permanent() || mBundle->canDisable())) {
        setOnOffVisible(true);
        // Showing the state is no user's switch: nothing is pushed.
        setOnOffCheckedAndBlockSignals(mBundle->enabled());
    }
    connect(this, &VemoPaneControlsWidget::onOffChanged, this, &ZNCoreStackPane::onOffChangedSlot,
            Qt::UniqueConnection);
    const bool tabsWanted = mBundle && (mBundle->hasBlendingOptions() || wantsOptionsTabs());
    if (!mOptionsTabs && tabsWanted && setup.optionsTabsAllowed && pcDebugOptions().newMaskingUI)
        buildOptionsTabs();
    if (mBundle && mBundle->supportsMask())
        registerDeferredJobs();
    return 0;
}

int ZNCoreStackPane::rebindBundle(const ZNCoreStackPaneSetup &setup)
{
    mStackCtrlr = setup.stackCtrlr;
    unregisterDeferredJobs();
    if (setup.moduleCtrlr) {
        mModuleCtrlr = setup.moduleCtrlr;
        mEditorCtrlr = qobject_cast<PCController *>(setup.moduleCtrlr);
        mToolCtrlr = mEditorCtrlr ? mEditorCtrlr->toolController() : nullptr;
        mEmitter = mEditorCtrlr ? mEditorCtrlr->emitter() : nullptr;
        mAssetMgr = mEditorCtrlr ? mEditorCtrlr->assetMgr() : nullptr;
    }
    if (!setup.node) {
        if (mBundle && mBundle->supportsMask())
            registerDeferredJobs();
        return 0;
    }
    setBundle(setup.node);
    rebindStackItems(mBundle);
    if (mMaskView) {
        if (mModuleCtrlr)
            mMaskView->setModuleCtrlr(mModuleCtrlr);
        mMaskView->setStackBundle(mStackCtrlr, mBundle);
    }
    if (mBlendView) {
        if (mModuleCtrlr)
            mBlendView->setModuleCtrlr(mModuleCtrlr);
        mBlendView->setStackItem(mStackCtrlr, mBundle);
    }
    controlsDidUpdate();
    if (mBundle->supportsMask())
        registerDeferredJobs();
    return 0;
}

void ZNCoreStackPane::rebindStackItems(ZNCoreStackBundle *bundle)
{
    if (!bundle)
        return;
    for (auto &entry : mItems) {
        ZNCoreStackPaneItemDesc *record = entry.second;
        if (ZNCoreStackItem *item = bundle->stackItemWithClassID(record->stackItemClassID))
            record->setStackItem(item);
    }
}

int ZNCoreStackPane::updateControlsFromBundle()
{
    for (auto &entry : mItems)
        setControlFromBundle(entry.second);
    if (mBundle && isHeaderNameEditable())
        setHeaderName(mBundle->displayName());
    updateMaskThumbnail();
    if (mMaskView)
        mMaskView->setStackBundle(mStackCtrlr, mBundle);
    if (mBlendView)
        mBlendView->setStackItem(mStackCtrlr, mBundle);
    controlsDidUpdate();
    if (mBundle) {
        setOnOffCheckedAndBlockSignals(mBundle->enabled());
        setEnabled(mBundle->enabled());
        if (mBundle->enabled()) {
            const bool parentOn = mBundle->parentGroupEnabled();
            setEnabled(parentOn);
            setOnOffEnabled(parentOn);
        }
    }
    return 0;
}

void ZNCoreStackPane::setControlFromBundle(ZNCoreStackPaneItemDesc *record)
{
    ZNCoreStackItem *item = record->stackItem();
    CFStringRef key = record->key();
    QWidget *widget = record->widget;
    if (!widget)
        return;
    const SignalsBlocked blocked(widget);
    using Desc = ZNCoreStackPaneItemDesc;
    switch (record->type) {
    case Desc::kSliderSteppedDouble:
        if (auto *slider = qobject_cast<VemoSteppedHSliderDoubleEditWidgetBase *>(widget); slider && item && key)
            slider->setValueAndBlockSignals(Desc::doubleSliderValueFromParam(item->paramFloat(key), record->scale));
        break;
    case Desc::kSliderSteppedFloat:
        if (auto *slider = qobject_cast<VemoSteppedHSliderEditWidgetBase *>(widget); slider && item && key)
            slider->setValueAndBlockSignals(Desc::sliderPositionFromParam(item->paramFloat(key), record->scale));
        break;
    case Desc::kSliderFloat:
        if (auto *slider = qobject_cast<VemoHSliderEditWidgetBase *>(widget); slider && item && key)
            slider->setValueAndBlockSignals(Desc::sliderPositionFromParam(item->paramFloat(key), record->scale));
        break;
    case Desc::kSliderInt:
        if (auto *slider = qobject_cast<VemoHSliderEditWidgetBase *>(widget); slider && item && key)
            slider->setValueAndBlockSignals(item->paramInt(key));
        break;
    case Desc::kCheckbox:
        if (auto *box = qobject_cast<QCheckBox *>(widget); box && item && key)
            box->setCheckState(item->paramBool(key) ? Qt::Checked : Qt::Unchecked);
        break;
    case Desc::kSubPaneCheckbox:
        if (auto *pane = qobject_cast<VemoSubPane *>(widget); pane && item && key)
            pane->setHeaderOnOffChecked(item->paramBool(key));
        break;
    case Desc::kCombo:
    case Desc::kBlendModeCombo: {
        if (!item || !key)
            break;
        const QVariant value = record->valueType == QLatin1String("string")
                                   ? QVariant(ZNCFStringToQString(item->paramCFString(key)))
                                   : QVariant(item->paramInt(key));
        const int index = comboBoxValueToIndex(record, value);
        if (auto *labeled = qobject_cast<VemoLabeledComboWidget *>(widget))
            labeled->setCurrentIndexAndBlockSignals(index);
        else if (VemoComboBoxBase *combo = record->comboBox())
            combo->setCurrentIndexAndBlockSignals(index);
        break;
    }
    case Desc::kGroupButtons:
        onStyleUpdateButtonTextIfModified(record);
        break;
    default:
        break;
    }
}

void ZNCoreStackPane::unbindBundle()
{
    // A gesture under way ends with the binding, so that neither the
    // stack nor the view stays in live mode.
    endLiveUpdate();
    mLiveUpdateActive = false;
    unregisterDeferredJobs();
    if (mMaskView)
        mMaskView->unbind();
    setBundle(nullptr);
    mStackCtrlr = nullptr;
}

bool ZNCoreStackPane::isAffectedBy(ZNCoreStackNode *node) const
{
    return node && node == mBundle;
}

bool ZNCoreStackPane::targetsOnInteraction(QObject *) const
{
    return true;
}

void ZNCoreStackPane::registerDeferredJobs()
{
    if (!mBundle || mDeferredJobBundle == mBundle)
        return;
    unregisterDeferredJobs();
    PCDeferredJobMgr::sharedInstance()->addListener(mBundle, this);
    mDeferredJobBundle = mBundle;
}

void ZNCoreStackPane::unregisterDeferredJobs()
{
    if (!mDeferredJobBundle)
        return;
    PCDeferredJobMgr::sharedInstance()->removeListener(mDeferredJobBundle, this);
    mDeferredJobBundle = nullptr;
}

void ZNCoreStackPane::jobCompleted(PCDeferredJob *job)
{
    if (!job || job->kind() != PCDeferredJob::kMaskThumbnail)
        return;
    if (mMaskButton)
        mMaskButton->setThumbnailIcon(QIcon(job->pixmap()));
}

void ZNCoreStackPane::showEvent(QShowEvent *event)
{
    VemoPaneControlsWidget::showEvent(event);
    if (mOptionsTabs && (mFirstShow || optionsTabsCollapsible()))
        updateHeight();
    if (mFirstShow) {
        mFirstShow = false;
        if (mBundle && mBundle->autoAdjust())
            updateControlsFromBundle();
    }
    if (mBundle)
        updateMaskThumbnail();
}

// ---------------------------------------------------------------------------
// Descriptors

int ZNCoreStackPane::loadControlDescriptorsJson(ZNCoreStackBundle *bundle, const char *text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text ? text : ""), &error);
    if (error.error != QJsonParseError::NoError)
        return fail(kErrMissing, __LINE__);
    const int result = loadControlDescriptors(bundle, document);
    return fail(result, __LINE__);
}

int ZNCoreStackPane::loadControlDescriptors(ZNCoreStackBundle *bundle, const QJsonDocument &document)
{
    QJsonArray elements = document.isArray() ? document.array() : QJsonArray();
    // The opacity row exists only once the options tabs are built; without
    // it the built-in element could only fail after the pane's own
    // controls, leaving the pane disabled.
    if (bundle && bundle->hasBlendingOptions()
        && findChild<QWidget *>(QLatin1String(ZNCoreStackOptionsWidget::kOpacitySliderName))) {
        QJsonParseError error{};
        const QJsonDocument opacity =
            QJsonDocument::fromJson(QByteArray(ZNCoreStackOptionsWidget::kOpacityDescriptor), &error);
        if (error.error != QJsonParseError::NoError || !opacity.isArray()) {
            fail(kErrMissing, __LINE__);
            return fail(kErrMissing, __LINE__);
        }
        for (const QJsonValue &element : opacity.array())
            elements.append(element);
    }
    QList<QWidget *> tabFocus;
    for (const QJsonValue &element : elements) {
        const int result = bindElement(bundle, element.toObject(), tabFocus);
        if (result == kErrCancelled)
            return result;
        if (result)
            return fail(result, __LINE__);
    }
    setTabFocusList(tabFocus);
    setEnabled(true);
    return 0;
}

int ZNCoreStackPane::bindElement(ZNCoreStackBundle *bundle, const QJsonObject &element, QList<QWidget *> &tabFocus)
{
    using Desc = ZNCoreStackPaneItemDesc;
    auto record = std::make_unique<Desc>();

    record->type = Desc::itemTypeFromName(element.value(QLatin1String("item_type")).toString());
    if (record->type == Desc::kUnset)
        return fail(kErrDescriptor, __LINE__);

    const QJsonValue stackItem = element.value(QLatin1String("stack_item"));
    if (!stackItem.isString())
        return fail(kErrDescriptor, __LINE__);
    record->stackItemClassID = stackItem.toString();
    record->setStackItem(bundle ? bundle->stackItemWithClassID(record->stackItemClassID) : nullptr);
    if (!record->stackItem())
        return fail(kErrDescriptor, __LINE__);
    const bool hasKey = element.contains(QLatin1String("key"));
    const QString keyText = element.value(QLatin1String("key")).toString();
    if (hasKey) {
        if (keyText.isEmpty())
            return fail(kErrDescriptor, __LINE__);
        ZNCFRef<CFStringRef> key(ZNCFStringCreateFromQString(keyText));
        record->setKey(key.get());
        if (!record->stackItem()->parameter(record->key()))
            return fail(kErrDescriptor, __LINE__);
    }

    const QString widgetName = element.value(QLatin1String("widget")).toString();
    record->widget = widgetName.isEmpty() ? nullptr : findChild<QWidget *>(widgetName);
    if (!record->widget)
        return fail(kErrDescriptor, __LINE__);
    // One record per control: a second element for the same widget would
    // take the first one's place in the map behind its connections.
    if (mItems.count(record->widget))
        return fail(kErrDescriptor, __LINE__);
    if (element.contains(QLatin1String("label"))) {
        record->label = findChild<VemoLabel *>(element.value(QLatin1String("label")).toString());
        if (!record->label)
            return fail(kErrDescriptor, __LINE__);
        record->holdEnabled = element.value(QLatin1String("label_press_hold_enabled")).toBool(true);
    } else if (Desc::isSlider(record->type)) {
        // A slider's reset and press-and-hold preview go through its label.
        return fail(kErrDescriptor, __LINE__);
    }
    record->valueType = element.value(QLatin1String("item_value_type")).toString();
    if (element.contains(QLatin1String("scale"))) {
        // A scale that is no number reads as 0; every conversion divides by it.
        record->scale = float(element.value(QLatin1String("scale")).toDouble(0.0));
        if (record->scale == 0.0f || !std::isfinite(record->scale))
            return fail(kErrDescriptor, __LINE__);
    }
    if (element.contains(QLatin1String("step_size"))) {
        record->stepSize = float(element.value(QLatin1String("step_size")).toDouble(0.0));
        if (!(record->stepSize > 0.0f) || !std::isfinite(record->stepSize))
            return fail(kErrDescriptor, __LINE__);
    }

    // The widget must be of the class its kind is bound through, or its
    // signals would reach no slot.
    QWidget *widget = record->widget;
    bool fits = true;
    switch (record->type) {
    case Desc::kSliderSteppedDouble:
        fits = qobject_cast<VemoSteppedHSliderDoubleEditWidgetBase *>(widget);
        break;
    case Desc::kSliderSteppedFloat:
        fits = qobject_cast<VemoSteppedHSliderEditWidgetBase *>(widget);
        break;
    case Desc::kSliderFloat:
    case Desc::kSliderInt:
        fits = qobject_cast<VemoHSliderEditWidgetBase *>(widget);
        break;
    case Desc::kCheckbox:
        fits = qobject_cast<VemoCheckBox *>(widget);
        break;
    case Desc::kSubPaneCheckbox:
        fits = qobject_cast<VemoSubPane *>(widget);
        break;
    case Desc::kCombo:
    case Desc::kBlendModeCombo:
        fits = record->comboBox() != nullptr;
        break;
    default:
        break;
    }
    if (!fits)
        return fail(kErrDescriptor, __LINE__);

    if (element.contains(QLatin1String("range"))) {
        const auto range = Desc::rangeKindFromName(element.value(QLatin1String("range")).toString());
        if (range == Desc::kRangeNone)
            return fail(kErrDescriptor, __LINE__);
        if (const int result = applyRange(record.get(), range))
            return fail(result, __LINE__);
    }
    const QJsonValue gradient = element.value(QLatin1String("gradient_colors"));
    if (gradient.isArray() && !gradient.toArray().isEmpty()) {
        auto *gradientWidget = dynamic_cast<IZNSliderWidget *>(widget);
        if (!gradientWidget)
            return fail(kErrDescriptor, __LINE__);
        gradientWidget->setGradientColors(gradient.toArray());
    }

    Desc *bound = record.release();
    mItems[widget] = bound;
    if (bound->key())
        bound->stackItem()->addRandomKey(bound->key());
    connectRecord(bound, tabFocus);
    return 0;
}

int ZNCoreStackPane::applyRange(ZNCoreStackPaneItemDesc *record, ZNCoreStackPaneItemDesc::RangeKind range)
{
    using Desc = ZNCoreStackPaneItemDesc;
    auto *plain = qobject_cast<VemoHSliderEditWidgetBase *>(record->widget);
    auto *stepped = qobject_cast<VemoSteppedHSliderEditWidgetBase *>(record->widget);
    auto *steppedDouble = qobject_cast<VemoSteppedHSliderDoubleEditWidgetBase *>(record->widget);
    if (!plain && !stepped && !steppedDouble)
        return kErrDescriptor;
    switch (range) {
    case Desc::kRangeMinus100ToPlus100:
        if (stepped)
            stepped->initMinus100toPlus100SteppedValues();
        break;
    case Desc::kRangeMinus400ToPlus400:
        if (stepped)
            stepped->initMinus400toPlus400SteppedValues();
        break;
    case Desc::kRange0To100:
        if (stepped)
            stepped->init0to100SteppedValues();
        break;
    case Desc::kRange0To200:
        if (stepped)
            stepped->init0to200SteppedValues();
        break;
    case Desc::kRange0To64:
        if (stepped)
            stepped->init0to64SteppedValues();
        break;
    case Desc::kRangePoint1To60:
        if (steppedDouble)
            steppedDouble->initPoint1to60SteppedValues();
        break;
    case Desc::kRangeAutomatic: {
        double minimum = 0, maximum = 0;
        if (!paramDescriptionRange(record->stackItem(), record->key(), &minimum, &maximum))
            break;
        if (plain && (record->type == Desc::kSliderFloat || record->type == Desc::kSliderInt)) {
            float low = float(minimum), high = float(maximum);
            if (record->type == Desc::kSliderFloat) {
                low *= record->scale;
                high *= record->scale;
            }
            plain->setMinimum(int(low));
            plain->setMaximum(int(high));
        } else if (steppedDouble && record->type == Desc::kSliderSteppedDouble) {
            setSliderSteps(steppedDouble, minimum * record->scale, maximum * record->scale, record->stepSize);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

void ZNCoreStackPane::connectRecord(ZNCoreStackPaneItemDesc *record, QList<QWidget *> &tabFocus)
{
    using Desc = ZNCoreStackPaneItemDesc;
    QWidget *widget = record->widget;
    switch (record->type) {
    case Desc::kSliderSteppedDouble: {
        auto *slider = qobject_cast<VemoSteppedHSliderDoubleEditWidgetBase *>(widget);
        connect(slider, &VemoSteppedHSliderDoubleEditWidgetBase::valueChanged, this,
                &ZNCoreStackPane::slider_valueChangedDouble);
        connect(slider, &VemoSteppedHSliderDoubleEditWidgetBase::valueChanging, this,
                &ZNCoreStackPane::slider_valueChangingDouble);
        tabFocus.append(slider->lineEdit());
        break;
    }
    case Desc::kSliderSteppedFloat: {
        auto *slider = qobject_cast<VemoSteppedHSliderEditWidgetBase *>(widget);
        connect(slider, &VemoSteppedHSliderEditWidgetBase::valueChanged, this, &ZNCoreStackPane::slider_valueChanged);
        connect(slider, &VemoSteppedHSliderEditWidgetBase::valueChanging, this, &ZNCoreStackPane::slider_valueChanging);
        tabFocus.append(slider->lineEdit());
        break;
    }
    case Desc::kSliderFloat:
    case Desc::kSliderInt: {
        auto *slider = qobject_cast<VemoHSliderEditWidgetBase *>(widget);
        connect(slider, &VemoHSliderEditWidgetBase::valueChanged, this, &ZNCoreStackPane::slider_valueChanged);
        connect(slider, &VemoHSliderEditWidgetBase::valueChanging, this, &ZNCoreStackPane::slider_valueChanging);
        tabFocus.append(slider->lineEdit());
        break;
    }
    case Desc::kCheckbox:
        connect(qobject_cast<QCheckBox *>(widget), &QCheckBox::stateChanged, this,
                &ZNCoreStackPane::checkbox_StateChanged);
        break;
    case Desc::kSubPaneCheckbox:
        connect(qobject_cast<VemoSubPane *>(widget), &VemoSubPane::headerOnOffCheckedChanged, this,
                &ZNCoreStackPane::subPaneCheckboxChanged);
        break;
    case Desc::kCombo:
    case Desc::kBlendModeCombo:
        if (auto *labeled = qobject_cast<VemoLabeledComboWidget *>(widget)) {
            connect(labeled, &VemoLabeledComboWidget::activated, this, &ZNCoreStackPane::combobox_currentIndexChanged);
            connect(labeled, &VemoLabeledComboWidget::highlighted, this,
                    &ZNCoreStackPane::combobox_currentIndexChanging);
            connect(labeled, &VemoLabeledComboWidget::hidingPopup, this, &ZNCoreStackPane::comboBoxHidePopup);
        } else {
            VemoComboBoxBase *combo = record->comboBox();
            connect(combo, &QComboBox::activated, this, &ZNCoreStackPane::combobox_currentIndexChanged);
            connect(combo, &QComboBox::highlighted, this, &ZNCoreStackPane::combobox_currentIndexChanging);
            connect(combo, &VemoComboBoxBase::hidingPopup, this, &ZNCoreStackPane::comboBoxHidePopup);
        }
        break;
    case Desc::kGroupButtons:
        updateStyleButtons(mBundle ? mBundle->presetStyleID() : QString(), QString(), mStyleSettingsModified);
        break;
    default:
        break;
    }
    if (Desc::isSlider(record->type) && record->label) {
        if (record->holdEnabled)
            record->label->setHoldEnabled(true);
        connect(record->label, &VemoLabel::doubleClicked, this, &ZNCoreStackPane::onLabelDoubleClicked,
                Qt::UniqueConnection);
        connect(record->label, &VemoLabel::holdLabelPressed, this, &ZNCoreStackPane::onLabelHoldPressed,
                Qt::UniqueConnection);
        connect(record->label, &VemoLabel::holdLabelReleased, this, &ZNCoreStackPane::onLabelHoldReleased,
                Qt::UniqueConnection);
    }
}

ZNCoreStackPaneItemDesc *ZNCoreStackPane::findRegionItem(QObject *widget) const
{
    const auto it = mItems.find(static_cast<QWidget *>(widget));
    return it == mItems.end() ? nullptr : it->second;
}

ZNCoreStackPaneItemDesc *ZNCoreStackPane::findRegionItemDesc(ZNCoreStackItem *item, CFStringRef key) const
{
    if (!key)
        return nullptr;
    for (const auto &entry : mItems)
        if (entry.second->stackItem() == item && entry.second->key() && CFEqual(entry.second->key(), key))
            return entry.second;
    return nullptr;
}

ZNCoreStackPaneItemDesc *ZNCoreStackPane::findItemDescByObjectName(const QString &name) const
{
    for (const auto &entry : mItems)
        if (entry.first->objectName() == name)
            return entry.second;
    return nullptr;
}

ZNCoreStackPaneItemDesc *ZNCoreStackPane::recordOfSender(QObject *sender) const
{
    if (!sender)
        return nullptr;
    if (ZNCoreStackPaneItemDesc *record = findRegionItem(sender))
        return record;
    for (const auto &entry : mItems) {
        ZNCoreStackPaneItemDesc *record = entry.second;
        if (record->label == sender)
            return record;
        const bool combo =
            record->type == ZNCoreStackPaneItemDesc::kCombo || record->type == ZNCoreStackPaneItemDesc::kBlendModeCombo;
        if (combo && record->comboBox() == sender)
            return record;
    }
    return nullptr;
}

void ZNCoreStackPane::setSliderSteps(VemoSteppedHSliderDoubleEditWidgetBase *slider, double a, double b, double step)
{
    if (slider)
        slider->setSliderSteps(a, b, step);
}

void ZNCoreStackPane::setSliderStepsInterpolated(VemoSteppedHSliderEditWidgetBase *slider, const QList<int> &anchors,
                                                 int count)
{
    if (!slider)
        return;
    const SignalsBlocked blocked(slider);
    slider->setSteppedValues(VemoSteppedValues::interpolated(anchors, count), 0);
}

// ---------------------------------------------------------------------------
// Live update and notification

void ZNCoreStackPane::beginLiveUpdate()
{
    if (mLiveUpdateActive)
        return;
    mLiveUpdateActive = true;
    if (mModuleCtrlr)
        mModuleCtrlr->beginDownSampleMode();
    if (mStackCtrlr) {
        mStackCtrlr->beginLiveUpdate(mBundle);
        if (mLiveUpdateMarksDirty)
            mStackCtrlr->markAllDirty(true);
    }
}

bool ZNCoreStackPane::endLiveUpdate()
{
    if (!mLiveUpdateActive)
        return false;
    // Cleared in any case, so that the view never stays down-sampled.
    mLiveUpdateActive = false;
    if (mModuleCtrlr)
        mModuleCtrlr->endDownSampleMode();
    if (!mStackCtrlr)
        return false;
    const bool renderDue = mStackCtrlr->endLiveUpdate();
    if (mLiveUpdateMarksDirty) {
        mStackCtrlr->markAllDirty(true);
        return true;
    }
    return renderDue;
}

void ZNCoreStackPane::notifyStackChanged(bool live)
{
    if (mModuleCtrlr)
        mModuleCtrlr->bundleChanged(mBundle);
    else if (mStackCtrlr)
        mStackCtrlr->stackChanged(live);
}

// ---------------------------------------------------------------------------
// Commits

int ZNCoreStackPane::createUndoInfo(CFDictionaryRef &outInfo)
{
    outInfo = nullptr;
    return mBundle ? mBundle->createInfoUndo(outInfo) : kErrNoObject;
}

void ZNCoreStackPane::saveControlOrigInfo(ZNCoreStackPaneItemDesc *record)
{
    if (!record || record->origInfo())
        return;
    CFDictionaryRef info = nullptr;
    if (fail(createUndoInfo(info), __LINE__))
        return;
    record->setOrigInfo(info);
    CFRelease(info);
}

ZNCoreStackCmdBundleChange *ZNCoreStackPane::newBundleChange() const
{
    auto *command = new ZNCoreStackCmdBundleChange(mStackCtrlr, mGroup, mBundle);
    command->applied = true;
    return command;
}

void ZNCoreStackPane::pushCommand(ZNCoreStackCmdBundleChange *command)
{
    // Without an undo stack the change stays in the bundle unrecorded
    // rather than the command leaking.
    if (TYLUndoStack *stack = undoStack())
        stack->push(command);
    else
        delete command;
}

void ZNCoreStackPane::commitControlChange(ZNCoreStackPaneItemDesc *record)
{
    if (!record || !record->origInfo())
        return;
    ZNCoreStackCmdBundleChange *command = newBundleChange();
    QString label, value;
    record->labelAndValueText(label, value);
    command->setOrigInfo(record->origInfo());
    command->loadInfoFromBundle(mBundle);
    command->setValueText(label, value);
    pushCommand(command);
    record->setOrigInfo(nullptr);
    controlChanged(record);
    emit modelChanged(record);
}

// ---------------------------------------------------------------------------
// Sliders

bool ZNCoreStackPane::setParamFromSlider(ZNCoreStackPaneItemDesc *record, int value)
{
    using Desc = ZNCoreStackPaneItemDesc;
    ZNCoreStackItem *item = record->stackItem();
    if (!item || !record->key())
        return false;
    switch (record->type) {
    case Desc::kSliderSteppedFloat:
    case Desc::kSliderFloat:
        return item->setParamFloat(record->key(), Desc::paramFromSliderPosition(value, record->scale));
    case Desc::kSliderInt:
        return item->setParamInt(record->key(), value);
    default:
        return false;
    }
}

bool ZNCoreStackPane::setParamFromDoubleSlider(ZNCoreStackPaneItemDesc *record, double value)
{
    ZNCoreStackItem *item = record->stackItem();
    if (!item || !record->key() || record->type != ZNCoreStackPaneItemDesc::kSliderSteppedDouble)
        return false;
    const float parameter = ZNCoreStackPaneItemDesc::paramFromDoubleSliderValue(value, record->scale);
    return item->setParamFloat(record->key(), parameter);
}

void ZNCoreStackPane::sliderChanging(ZNCoreStackPaneItemDesc *record, bool changed)
{
    if (changed)
        notifyStackChanged(mLiveUpdateMarksDirty);
    controlChanging(record);
}

void ZNCoreStackPane::slider_valueChanging(int inValue)
{
    ZNCoreStackPaneItemDesc *record = findRegionItem(sender());
    if (!record)
        return;
    beginLiveUpdate();
    saveControlOrigInfo(record);
    sliderChanging(record, setParamFromSlider(record, inValue));
}

void ZNCoreStackPane::slider_valueChangingDouble(double inNewDouble)
{
    ZNCoreStackPaneItemDesc *record = findRegionItem(sender());
    if (!record)
        return;
    beginLiveUpdate();
    saveControlOrigInfo(record);
    sliderChanging(record, setParamFromDoubleSlider(record, inNewDouble));
}

void ZNCoreStackPane::slider_valueChanged(int inValue)
{
    ZNCoreStackPaneItemDesc *record = findRegionItem(sender());
    if (!record)
        return;
    saveControlOrigInfo(record);
    endLiveUpdate();
    setParamFromSlider(record, inValue);
    notifyStackChanged(false);
    commitControlChange(record);
}

void ZNCoreStackPane::slider_valueChangedDouble(double inNewDouble)
{
    ZNCoreStackPaneItemDesc *record = findRegionItem(sender());
    if (!record)
        return;
    saveControlOrigInfo(record);
    endLiveUpdate();
    setParamFromDoubleSlider(record, inNewDouble);
    notifyStackChanged(false);
    commitControlChange(record);
}

// ---------------------------------------------------------------------------
// Check boxes and sub-pane switches

void ZNCoreStackPane::switchEdited(ZNCoreStackPaneItemDesc *record, bool checked)
{
    ZNCoreStackCmdBundleChange *command = newBundleChange();
    command->loadOrigInfoFromBundle(mBundle);
    ZNCoreStackItem *item = record->stackItem();
    const bool changed = item && record->key() && item->setParamBool(record->key(), checked);
    if (changed) {
        QString label, value;
        record->labelAndValueText(label, value);
        command->setValueText(label, value);
        command->loadInfoFromBundle(mBundle);
        pushCommand(command);
        notifyStackChanged(false);
    } else {
        delete command;
    }
    controlChanged(record);
    emit modelChanged(record);
}

void ZNCoreStackPane::checkbox_StateChanged(int inValue)
{
    ZNCoreStackPaneItemDesc *record = findRegionItem(sender());
    if (!record)
        return;
    const bool checked = inValue == Qt::Checked;
    controlEdited(record, checked);
    switchEdited(record, checked);
}

void ZNCoreStackPane::subPaneCheckboxChanged(bool checked)
{
    ZNCoreStackPaneItemDesc *record = findRegionItem(sender());
    if (!record)
        return;
    subPaneCheckboxEdited(record, checked);
    switchEdited(record, checked);
}

// ---------------------------------------------------------------------------
// Combo boxes

QVariant ZNCoreStackPane::comboBoxIndexToValue(ZNCoreStackPaneItemDesc *inDesc, int inIndex)
{
    VemoComboBoxBase *combo = inDesc ? inDesc->comboBox() : nullptr;
    const QVariant data = combo ? combo->itemData(inIndex, Qt::UserRole) : QVariant();
    if (inDesc && inDesc->valueType == QLatin1String("string")) {
        if (data.isValid() && data.typeId() == QMetaType::QString)
            return data;
        return combo ? combo->itemText(inIndex) : QString();
    }
    if (data.isValid() && data.typeId() == QMetaType::Int)
        return data;
    const QVariant entry = inDesc && inDesc->widget ? inDesc->widget->property(menuEntryProperty(inIndex).toUtf8())
                                                    : QVariant();
    if (entry.isValid())
        return entry.toInt();
    return inIndex;
}

int ZNCoreStackPane::comboBoxValueToIndex(ZNCoreStackPaneItemDesc *inDesc, const QVariant &value)
{
    VemoComboBoxBase *combo = inDesc ? inDesc->comboBox() : nullptr;
    if (!combo)
        return value.toInt();
    const Qt::MatchFlags exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    if (inDesc->valueType == QLatin1String("string")) {
        const int index = combo->findData(value.toString(), Qt::UserRole, exact);
        return index >= 0 ? index : combo->findText(value.toString(), exact);
    }
    const int index = combo->findData(value.toInt(), Qt::UserRole, exact);
    if (index >= 0)
        return index;
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant entry = inDesc->widget->property(menuEntryProperty(i).toUtf8());
        if (entry.isValid() && entry.toInt() == value.toInt())
            return i;
    }
    return value.toInt();
}

bool ZNCoreStackPane::comboBoxCurrentIndexChanging(ZNCoreStackPaneItemDesc *inDesc, int inIndex)
{
    if (!inDesc || !inDesc->stackItem() || !inDesc->key())
        return false;
    const QVariant value = comboBoxIndexToValue(inDesc, inIndex);
    if (inDesc->valueType == QLatin1String("string"))
        return inDesc->stackItem()->setParamCFString(inDesc->key(), value.toString());
    return inDesc->stackItem()->setParamInt(inDesc->key(), value.toInt());
}

bool ZNCoreStackPane::comboBoxCurrentIndexChanged(ZNCoreStackPaneItemDesc *inDesc, int inIndex)
{
    return comboBoxCurrentIndexChanging(inDesc, inIndex);
}

void ZNCoreStackPane::combobox_currentIndexChanging(int inCurrentIndex)
{
    ZNCoreStackPaneItemDesc *record = recordOfSender(sender());
    if (!record)
        return;
    beginLiveUpdate();
    saveControlOrigInfo(record);
    if (comboBoxCurrentIndexChanging(record, inCurrentIndex))
        notifyStackChanged(mLiveUpdateMarksDirty);
}

void ZNCoreStackPane::combobox_currentIndexChanged(int inCurrentIndex)
{
    ZNCoreStackPaneItemDesc *record = recordOfSender(sender());
    if (!record)
        return;
    saveControlOrigInfo(record);
    endLiveUpdate();
    comboBoxCurrentIndexChanged(record, inCurrentIndex);
    notifyStackChanged(false);
    commitControlChange(record);
}

void ZNCoreStackPane::comboBoxHidePopup()
{
    comboBoxDidHide();
    ZNCoreStackPaneItemDesc *record = recordOfSender(sender());
    if (endLiveUpdate())
        notifyStackChanged(false);
    // The popup closes after a pick's commit, so a saved state still here
    // belongs to items hovered but not picked: the bundle goes back to it.
    if (record && record->origInfo())
        restoreUnpickedCombo(record);
}

void ZNCoreStackPane::restoreUnpickedCombo(ZNCoreStackPaneItemDesc *record)
{
    if (!mBundle)
        return;
    const int result = mStackCtrlr ? mStackCtrlr->reloadBundle(mBundle, record->origInfo())
                                   : mBundle->reloadInfo(record->origInfo());
    fail(result, __LINE__);
    record->setOrigInfo(nullptr);
    updateControlsFromBundle();
    notifyStackChanged(false);
}

// ---------------------------------------------------------------------------
// Labels

void ZNCoreStackPane::onLabelDoubleClicked()
{
    ZNCoreStackPaneItemDesc *record = recordOfSender(sender());
    if (!record || !mBundle)
        return;
    saveControlOrigInfo(record);
    mBundle->resetStackItemKey(record->stackItem(), record->key());
    updateControlsFromBundle();
    notifyStackChanged(false);
    commitControlChange(record);
}

void ZNCoreStackPane::onLabelHoldPressed()
{
    ZNCoreStackPaneItemDesc *record = recordOfSender(sender());
    if (!record || !mBundle || mHoldCommand)
        return;
    saveControlOrigInfo(record);
    mBundle->resetStackItemKey(record->stackItem(), record->key());
    updateControlsFromBundle();
    notifyStackChanged(false);
    mHoldCommand = newBundleChange();
    mHoldCommand->setOrigInfo(record->origInfo());
    mHoldCommand->loadInfoFromBundle(mBundle);
    QString label, value;
    record->labelAndValueText(label, value);
    mHoldCommand->setValueText(label, value);
    record->setOrigInfo(nullptr);
    controlChanged(record);
    emit modelChanged(record);
}

void ZNCoreStackPane::onLabelHoldReleased()
{
    std::unique_ptr<ZNCoreStackCmdBundleChange> command(std::exchange(mHoldCommand, nullptr));
    if (!command)
        return;
    command->undo();
    // The pane controller refreshes panes on the model's notification; the
    // pane does it too, so that it never shows the preview's value after
    // the release when nobody else does.
    updateControlsFromBundle();
}

// ---------------------------------------------------------------------------
// Header

QWidget *ZNCoreStackPane::createLeftHeaderWidget()
{
    const bool blending = mBundle && mBundle->hasBlendingOptions();
    if (!showsHeaderIcon() && !blending)
        return nullptr;
    auto *widget = new QWidget;
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (showsHeaderIcon()) {
        auto *icon = new QLabel(widget);
        icon->setFixedSize(32, 22);
        mHeaderIcon = icon;
        setHeaderIcon(QPixmap());
        layout->addWidget(icon);
    }
    if (blending) {
        auto *button = new VemoMaskToolButton(widget);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        mMaskButton = button;
        connect(button, &QAbstractButton::clicked, this, [this] { onMaskingClicked(); });
        connect(button, &VemoMaskToolButton::mouseEnter, this, [this] {
            if (pcDebugOptions().logMaskPreviewHover)
                ZNLogWithParams(3, "ZNCoreStackPane", 0, "MaskPreviewHover: composite-enter bundle=%llx",
                                static_cast<unsigned long long>(reinterpret_cast<quintptr>(mBundle)));
        });
        connect(button, &VemoMaskToolButton::mouseEnterDelayed, this, &ZNCoreStackPane::updateMaskPreviewOnHover);
        connect(button, &VemoMaskToolButton::mouseLeave, this, &ZNCoreStackPane::clearMaskPreviewOnLeave);
        connect(button, &QWidget::customContextMenuRequested, this, [this, button](const QPoint &pos) {
            onMaskingContextMenu(button->mapToGlobal(pos));
        });
        layout->addWidget(button);
    }
    // The button exists now: its picture follows the mask.
    updateMaskThumbnail();
    return widget;
}

QWidget *ZNCoreStackPane::createRightHeaderWidget()
{
    if (!offersReset() && !offersRemove())
        return nullptr;
    auto *widget = new QWidget;
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (offersReset() && mResetButton) {
        if (!mResetButtonConnected) {
            connect(mResetButton, &QAbstractButton::clicked, this, &ZNCoreStackPane::onResetClicked);
            mResetButtonConnected = true;
        }
        layout->addWidget(mResetButton);
        mResetButton->show();
    }
    // A permanent bundle cannot be removed: no button that does nothing.
    if (offersRemove() && !mBundlePermanent && mRemoveButton) {
        layout->addWidget(mRemoveButton);
        mRemoveButton->show();
    }
    return widget;
}

void ZNCoreStackPane::setHeaderIcon(const QPixmap &pixmap)
{
    if (!mHeaderIcon)
        return;
    mHeaderIcon->setPixmap(pixmap);
    mHeaderIcon->setVisible(!pixmap.isNull());
}

void ZNCoreStackPane::populateOverflowMenu(QMenu *menu)
{
    VemoPaneControlsWidget::populateOverflowMenu(menu);
    if (!menu)
        return;
    if (offersReset())
        menu->addAction(tr("Reset"), this, [this] { onResetClicked(false); });
    if (offersRemove() && mBundle && !mBundlePermanent)
        menu->addAction(tr("Remove"), this, &ZNCoreStackPane::onDeleteClicked);
    if (offersBlendingOptions() && mBundle && mBundle->hasBlendingOptions())
        menu->addAction(tr("Blending"), this, &ZNCoreStackPane::onBlendingOptionsClicked);
}

void ZNCoreStackPane::updateHeaderName()
{
    if (mBundle && isHeaderNameEditable())
        setHeaderName(mBundle->displayName());
}

void ZNCoreStackPane::onHeaderNameChanged(const QString &inHeaderName)
{
    VemoPaneControlsWidget::onHeaderNameChanged(inHeaderName);
    if (!mBundle || !isHeaderNameEditable())
        return;
    const QString oldName = mBundle->displayName();
    if (inHeaderName == oldName)
        return;
    ZNCoreStackCmdBundleChange *command = newBundleChange();
    command->setLabelText(tr("Name Changed from %1 to %2").arg(oldName, inHeaderName));
    command->loadOrigInfoFromBundle(mBundle);
    // The class's own name is no user name: the header then follows the
    // class's name.
    mBundle->setOptionalBundleName(inHeaderName == mBundle->bundleName() ? QString() : inHeaderName);
    command->loadInfoFromBundle(mBundle);
    pushCommand(command);
    updateHeaderName();
    notifyStackChanged(false);
}

void ZNCoreStackPane::onOffChangedSlot(bool inOn)
{
    if (!mBundle)
        return;
    if (mOnOffUndoable) {
        ZNCoreStackCmdBundleChange *command = newBundleChange();
        command->loadOrigInfoFromBundle(mBundle);
        mBundle->setEnabled(inOn);
        command->loadInfoFromBundle(mBundle);
        setEnabled(inOn);
        command->setValueText(mBundle->displayName(), inOn ? tr("On") : tr("Off"));
        pushCommand(command);
    } else {
        mBundle->setEnabled(inOn);
        setEnabled(inOn);
    }
    if (mEditorCtrlr) {
        const QString feature = (inOn ? QStringLiteral("Enable pane ") : QStringLiteral("Disable pane "))
                                + mBundle->bundleName();
        ZNCFRef<CFStringRef> text(ZNCFStringCreateFromQString(feature));
        mEditorCtrlr->trackFeature(text.get());
    }
    notifyStackChanged(false);
}

void ZNCoreStackPane::onResetClicked(bool)
{
    if (!mBundle)
        return;
    if (TYLUndoStack *stack = undoStack())
        stack->push(new ZNCoreStackCmdBundleReset(mStackCtrlr, mGroup, mBundle));
}

void ZNCoreStackPane::onDeleteClicked()
{
    if (!mBundle || mBundlePermanent)
        return;
    // The push may take the pane away (its bundle goes): nothing of the
    // pane is touched after it.
    if (TYLUndoStack *stack = undoStack())
        stack->push(new ZNCoreStackCmdBundleDelete(mStackCtrlr, mGroup, mBundle));
}

// ---------------------------------------------------------------------------
// Options tabs

VemoSubPanes *ZNCoreStackPane::moveFormIntoSubPanes()
{
    auto *subPanes = new VemoSubPanes(this);
    QLayout *old = layout();
    if (auto *form = qobject_cast<QFormLayout *>(old)) {
        auto *moved = new QFormLayout(subPanes);
        moved->setContentsMargins(form->contentsMargins());
        moved->setSpacing(form->spacing());
        moved->setSizeConstraint(form->sizeConstraint());
        moved->setFieldGrowthPolicy(form->fieldGrowthPolicy());
        moved->setRowWrapPolicy(form->rowWrapPolicy());
        moved->setLabelAlignment(form->labelAlignment());
        moved->setFormAlignment(form->formAlignment());
        moved->setHorizontalSpacing(form->horizontalSpacing());
        moved->setVerticalSpacing(form->verticalSpacing());
        // Each cell goes to the same role of the next row.
        const auto place = [moved](int row, QFormLayout::ItemRole role, QLayoutItem *item) {
            if (!item)
                return;
            if (QWidget *widget = item->widget()) {
                moved->setWidget(row, role, widget);
                delete item;
            } else if (QLayout *inner = item->layout()) {
                inner->setParent(nullptr);
                moved->setLayout(row, role, inner);
            } else {
                moved->setItem(row, role, item);
            }
        };
        for (int row = 0; form->rowCount() > 0; ++row) {
            QLayoutItem *spanning = form->itemAt(0, QFormLayout::SpanningRole);
            const QFormLayout::TakeRowResult taken = form->takeRow(0);
            if (spanning) {
                place(row, QFormLayout::SpanningRole, spanning);
                continue;
            }
            place(row, QFormLayout::LabelRole, taken.labelItem);
            place(row, QFormLayout::FieldRole, taken.fieldItem);
        }
    } else {
        auto *box = qobject_cast<QBoxLayout *>(old);
        auto *moved = new QBoxLayout(box ? box->direction() : QBoxLayout::TopToBottom, subPanes);
        if (box) {
            moved->setContentsMargins(box->contentsMargins());
            moved->setSpacing(box->spacing());
            moved->setSizeConstraint(box->sizeConstraint());
            while (box->count() > 0) {
                const int stretch = box->stretch(0);
                QLayoutItem *item = box->takeAt(0);
                if (QWidget *widget = item->widget()) {
                    moved->addWidget(widget, stretch, item->alignment());
                    delete item;
                } else if (QLayout *inner = item->layout()) {
                    inner->setParent(nullptr);
                    moved->addLayout(inner, stretch);
                } else {
                    moved->addItem(item);
                    moved->setStretch(moved->count() - 1, stretch);
                }
            }
        } else if (old) {
            // A layout of another kind keeps its items in order, in a column.
            while (QLayoutItem *item = old->takeAt(0)) {
                if (QWidget *widget = item->widget()) {
                    moved->addWidget(widget);
                    delete item;
                } else {
                    moved->addItem(item);
                }
            }
        }
    }
    delete old;
    return subPanes;
}

void ZNCoreStackPane::buildOptionsTabs()
{
    if (mOptionsTabs)
        return;
    VemoSubPanes *subPanes = moveFormIntoSubPanes();
    subPanes->setObjectName(QLatin1String(kAdjustmentsTab));
    mAdjustments = subPanes;

    auto *paneLayout = new QVBoxLayout(this);
    paneLayout->setContentsMargins(0, 0, 0, bottomMargin());
    paneLayout->setSpacing(0);

    auto *tabs = new VemoTabbedWidget(this);
    tabs->setTabStyle(1);
    tabs->setTabAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    tabs->setObjectName(QLatin1String(kTabsName));
    tabs->setOverflowButtonVisible(false);
    if (optionsTabsCollapsible()) {
        tabs->setCollapseMode(VemoTabbedWidget::CollapseAlways);
        tabs->setCollapsed(true);
    }
    paneLayout->addWidget(tabs);
    mOptionsTabs = tabs;

    QWidget *extra = createExtraOptionsTab(tabs);

    mMaskView = new ZNCoreStackMaskView(tabs);
    mMaskView->setObjectName(QLatin1String(kMaskingTab));
    if (mModuleCtrlr)
        mMaskView->setModuleCtrlr(mModuleCtrlr);
    mMaskView->setStackBundle(mStackCtrlr, mBundle);
    mMaskView->setPaneSelectionVisible(mTargetPresentation == 1);
    mBlendView = new ZNCoreStackBlendView(tabs);
    mBlendView->setObjectName(QLatin1String(kBlendingTab));
    if (mModuleCtrlr)
        mBlendView->setModuleCtrlr(mModuleCtrlr);
    mBlendView->setStackItem(mStackCtrlr, mBundle);

    if (extra)
        tabs->addTab(extraOptionsTabName(), extraOptionsTabTitle(), extra, true, QKeySequence(), false);
    tabs->addTab(QLatin1String(kAdjustmentsTab), tr("Adjustments"), subPanes, !extra, QKeySequence(), false);
    tabs->addTab(QLatin1String(kMaskingTab), tr("Masking"), mMaskView, false, QKeySequence(), false);
    tabs->addTab(QLatin1String(kBlendingTab), tr("Blending"), mBlendView, false, QKeySequence(), false);

    connect(mMaskView, &ZNCoreStackMaskView::contentsSizeChanged, this, [this] {
        if (mOptionsTabs && mOptionsTabs->selectedKey() == mMaskView->objectName())
            updateHeight();
    });
    connect(mBlendView, &ZNCoreStackBlendView::contentsSizeChanged, this, [this] {
        if (mOptionsTabs && mOptionsTabs->selectedKey() == mBlendView->objectName())
            updateHeight();
    });

    // The opacity row shows only where it edits something: a bundle
    // without blending options leaves it unbound.
    const bool opacityRow = showsOpacitySubPane() && mBundle && mBundle->hasBlendingOptions();
    mOptionsWidget = new ZNCoreStackOptionsWidget(opacityRow ? static_cast<QWidget *>(subPanes) : this);
    mOptionsWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (opacityRow) {
        auto *opacity = new VemoSubPane(tr("Opacity"), subPanes);
        opacity->setObjectName(QLatin1String(kOpacitySubPane));
        opacity->setControls(mOptionsWidget);
        opacity->setPaneExpanded(false);
        if (auto *form = qobject_cast<QFormLayout *>(subPanes->layout()))
            form->insertRow(0, opacity);
        else if (auto *box = qobject_cast<QBoxLayout *>(subPanes->layout()))
            box->insertWidget(0, opacity);
    } else {
        mOptionsWidget->hide();
    }

    for (VemoSubPane *subPane : subPanes->findChildren<VemoSubPane *>())
        connect(subPane, &VemoSubPane::paneExpandedChanged, this, [this] { updateHeight(); });

    keepPageHeightsToSelectedTab();
    mOptionsAreaHeight = optionsAreaHeight();
    setGeometry(0, 0, width(), mOptionsAreaHeight);

    connect(tabs, &VemoTabbedWidget::tabSelected, this, [this](const QString &name) {
        if (mMaskView && name == mMaskView->objectName())
            mMaskView->setStackBundle(mStackCtrlr, mBundle);
        else if (mBlendView && name == mBlendView->objectName())
            mBlendView->setStackItem(mStackCtrlr, mBundle);
        else
            optionsTabSelected();
        updateHeight();
    });
    connect(tabs, &VemoTabbedWidget::tabCollapseDidChange, this, [this] { updateHeight(); });

    if (IVemoPanePreferences *kept = preferences())
        setPreferences(kept);
}

QWidget *ZNCoreStackPane::createExtraOptionsTab(VemoTabbedWidget *)
{
    return nullptr;
}

void ZNCoreStackPane::keepPageHeightsToSelectedTab()
{
    // The page stack is as tall as its tallest page unless the others are
    // left out of its size: the tab area follows the selected tab.
    if (!mOptionsTabs)
        return;
    const QString selected = mOptionsTabs->selectedKey();
    QWidget *stack = nullptr;
    for (const QString &key : mOptionsTabs->keys()) {
        QWidget *page = mOptionsTabs->page(key);
        if (!page)
            continue;
        QSizePolicy policy = page->sizePolicy();
        policy.setVerticalPolicy(key == selected ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        page->setSizePolicy(policy);
        stack = page->parentWidget();
    }
    // Hidden pages do not tell their stack that their size counts no more.
    if (stack)
        stack->updateGeometry();
}

int ZNCoreStackPane::optionsAreaHeight() const
{
    if (!mOptionsTabs)
        return 0;
    const int height = mOptionsTabs->layout() ? mOptionsTabs->layout()->sizeHint().height()
                                              : mOptionsTabs->sizeHint().height();
    return height + bottomMargin();
}

void ZNCoreStackPane::updateHeight()
{
    if (!mOptionsTabs)
        return;
    if (auto *paneLayout = layout()) {
        const QMargins margins = paneLayout->contentsMargins();
        paneLayout->setContentsMargins(margins.left(), margins.top(), margins.right(), bottomMargin());
    }
    keepPageHeightsToSelectedTab();
    if (QLayout *tabsLayout = mOptionsTabs->layout()) {
        tabsLayout->invalidate();
        tabsLayout->activate();
    }
    const int height = optionsAreaHeight();
    if (height == mOptionsAreaHeight)
        return;
    const int old = std::exchange(mOptionsAreaHeight, height);
    setGeometry(0, 0, width(), this->height() + height - old);
    mOptionsTabs->update();
    autoResizeHeightIncrement(height - old);
    if (VemoPane *container = pane())
        container->updateGeometry();
}

void ZNCoreStackPane::setPreferences(IVemoPanePreferences *preferences)
{
    VemoPaneControlsWidget::setPreferences(preferences);
    if (!mOptionsTabs)
        return;
    if (mAdjustments) {
        mAdjustments->setPreferencePaneName(objectName());
        mAdjustments->setPreferences(preferences);
    }
    if (mMaskView) {
        mMaskView->setPreferencePaneName(QStringLiteral("ZNCoreStackPane/Masking"));
        mMaskView->setPreferences(preferences);
    }
}

// ---------------------------------------------------------------------------
// Masking

IPCEditorMasking *ZNCoreStackPane::editorMasking() const
{
    return dynamic_cast<IPCEditorMasking *>(mModuleCtrlr);
}

void ZNCoreStackPane::updateMaskThumbnail()
{
    const bool mask = mBundle && mBundle->maskGroup();
    if (mask && pcDebugOptions().paneThumbnails) {
        ZNCoreStackCtrlr *stack = mBundle->stackCtrlr();
        if (stack && stack->hasPixels())
            PCDeferredJobMgr::sharedInstance()->scheduleUpdateMaskThumbnail(mBundle, devicePixelRatioF());
        return;
    }
    if (mMaskButton)
        mMaskButton->resetIcon();
}

void ZNCoreStackPane::onMaskingClicked()
{
    if (!mBundle)
        return;
    if (mEditorCtrlr)
        mEditorCtrlr->targetNode(mBundle);
    startMasking(mBundle);
    if (pcDebugOptions().newMaskingUI)
        selectMaskingTab();
    else if (IPCEditorMasking *masking = editorMasking())
        masking->startMaskPainting(true);
}

void ZNCoreStackPane::startMasking(ZNCoreStackBundle *bundle)
{
    if (!bundle)
        return;
    if (bundle->supportsMask() && !bundle->maskGroup()) {
        // The new mask is part of the bundle from now on; the stack
        // controller tells its listeners.
        if (bundle->makeMask() == 0 && mStackCtrlr)
            mStackCtrlr->stackChanged(false);
    }
    if (!isVisible() || !mEmitter)
        return;
    const ZNCoreStackNode *parentGroup = bundle->parent();
    const QString groupClass = parentGroup ? parentGroup->classID() : QString();
    static const char *const kPaintedGroups[] = {PCModel::kGroupEffects,    PCModel::kGroupOverallSettings,
                                                 PCModel::kGroupLayer,      PCModel::kGroupAdjustment,
                                                 PCModel::kGroupPortrait,   PCModel::kGroupSky};
    for (const char *group : kPaintedGroups)
        if (groupClass == QLatin1String(group)) {
            emit mEmitter->selectMaskBrushTool();
            return;
        }
}

void ZNCoreStackPane::selectMaskingTab()
{
    if (mOptionsTabs && mMaskView)
        mOptionsTabs->selectTab(mMaskView->objectName());
}

void ZNCoreStackPane::onBlendingOptionsClicked()
{
    if (!mEditorCtrlr || !mBundle)
        return;
    mEditorCtrlr->targetNode(mBundle);
    if (IPCEditorMasking *masking = editorMasking())
        masking->showBlendingOptions();
}

void ZNCoreStackPane::onMaskingContextMenu(const QPoint &inGlobalPos)
{
    IPCEditorMasking *masking = editorMasking();
    if (QMenu *menu = masking ? masking->maskContextMenu() : nullptr)
        menu->exec(inGlobalPos);
}

namespace {

// The editor's "ShowMaskPreviewHover" setting, on unless the settings say
// otherwise.
bool showMaskPreviewHover(PCController *editor)
{
    TYLHost *host = editor ? editor->host() : nullptr;
    IZNPreferences *preferences = host ? host->preferences() : nullptr;
    bool on = true;
    if (preferences && preferences->boolValue(QLatin1String(ZNPreferenceKeys::kShowMaskPreviewHover), on) != 0)
        on = true;
    return on;
}

unsigned long long addressOf(const void *pointer)
{
    return static_cast<unsigned long long>(reinterpret_cast<quintptr>(pointer));
}

} // namespace

void ZNCoreStackPane::updateMaskPreviewOnHover()
{
    IPCEditorMasking *masking = editorMasking();
    const bool enabled = showMaskPreviewHover(mEditorCtrlr);
    const bool logging = pcDebugOptions().logMaskPreviewHover;
    ZNCoreViewMaskPreview preview;
    if (masking)
        preview = masking->maskPreview();
    const bool showMask = masking && masking->showMaskPreference();
    const bool proceeds = enabled && masking && mBundle && mBundle->maskGroup()
                          && (!showMask || preview.mode() == ZNCoreViewMaskPreview::kModeMask);
    if (!proceeds) {
        if (logging)
            ZNLogWithParams(3, "ZNCoreStackPane", 0,
                            "MaskPreviewHover: composite-request-skipped enabled=%d controller=%llx bundle=%llx "
                            "show_mask=%d",
                            int(enabled), addressOf(mModuleCtrlr), addressOf(mBundle), int(showMask));
        return;
    }
    if (logging)
        ZNLogWithParams(3, "ZNCoreStackPane", 0, "MaskPreviewHover: composite-request bundle=%llx", addressOf(mBundle));
    mHoverPreviewWasMaskMode = preview.mode() == ZNCoreViewMaskPreview::kModeMask;
    if (mHoverPreviewWasMaskMode)
        preview.setMode(ZNCoreViewMaskPreview::kModeOverlay);
    preview.setCompositeMaskPreview(mBundle);
    masking->setMaskPreview(preview);
    mHoverPreviewActive = true;
}

void ZNCoreStackPane::clearMaskPreviewOnLeave()
{
    IPCEditorMasking *masking = editorMasking();
    if (mHoverPreviewActive && masking) {
        ZNCoreViewMaskPreview preview = masking->maskPreview();
        if (preview.bundle() == mBundle && preview.isCompositeMaskPreview()) {
            if (pcDebugOptions().logMaskPreviewHover)
                ZNLogWithParams(3, "ZNCoreStackPane", 0, "MaskPreviewHover: composite-clear bundle=%llx",
                                addressOf(mBundle));
            preview.clearMask();
            if (mHoverPreviewWasMaskMode)
                preview.setMode(ZNCoreViewMaskPreview::kModeMask);
            masking->setMaskPreview(preview);
        }
    }
    mHoverPreviewActive = false;
}

void ZNCoreStackPane::zoomViewToFit()
{
    if (ZNCoreViewController *view = mEditorCtrlr ? mEditorCtrlr->viewController() : nullptr)
        view->zoomToFit();
}

// ---------------------------------------------------------------------------
// Targeting and the container

void ZNCoreStackPane::setTargetPresentation(int presentation)
{
    if (presentation != mTargetPresentation) {
        if (ZNCoreStackCtrlr::logUITargeting())
            ZNLogWithParams(3, "ZNCoreStackPane", 0,
                            "Filter targeting: pane presentation bundle=%s previous=%d requested=%d",
                            mBundle ? mBundle->classID().toUtf8().constData() : "None", mTargetPresentation,
                            presentation);
        mTargetPresentation = presentation;
    }
    updateSelectionState();
    if (mMaskView)
        mMaskView->setPaneSelectionVisible(presentation == 1);
}

void ZNCoreStackPane::updateSelectionState()
{
    VemoPane *container = pane();
    if (!container)
        return;
    const int state = mTargetPresentation == 1   ? VemoFramePane::SelectionTarget
                      : mTargetPresentation == 2 ? VemoFramePane::SelectionContainsTarget
                                                 : VemoFramePane::SelectionNone;
    container->setPaneSelectionState(state);
}

void ZNCoreStackPane::updateMaskViewSelection()
{
    if (mMaskView)
        mMaskView->updateSelection();
}

void ZNCoreStackPane::willRemoveFromContainer()
{
    VemoPaneControlsWidget::willRemoveFromContainer();
    clearMaskPreviewOnLeave();
    mHeaderIcon = nullptr;
    mMaskButton = nullptr;
    mResetButton = nullptr;
    mRemoveButton = nullptr;
    unregisterDeferredJobs();
}
