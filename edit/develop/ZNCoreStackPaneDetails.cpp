#include "edit/develop/ZNCoreStackPaneDetails.h"

#include "edit/commands/PCStackCmdResetDetails.h"
#include "edit/commands/PCStackConfig.h"
#include "edit/commands/PCUndoCmdDenoiseAI.h"
#include "edit/controller/PCController.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackCmd.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/tyl/IZNModuleCtrlr.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/VemoButton.h"
#include "platform/widgets/VemoHSliderEditWidget.h"
#include "platform/widgets/VemoLabel.h"
#include "platform/widgets/VemoLabeledComboWidget.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int kErrNoObject = 1026;

// The amount and style controls, all on the noise-reduction item. Holding
// a label does not preview the default: a preview would need a run.
constexpr const char *kDescriptor = R"([
    {"widget": "aiDenoiseStyleCombo", "stack_item": "ZNCoreFilterDenoiseAI", "key": "Style",
     "item_type": "combo"},
    {"widget": "aiDenoiseLumaSlider", "label": "aiDenoiseLumaLabel", "label_press_hold_enabled": false,
     "stack_item": "ZNCoreFilterDenoiseAI", "key": "LumaAmount", "item_type": "sliderFloat", "range": "Automatic"},
    {"widget": "aiDenoiseChromaSlider", "label": "aiDenoiseChromaLabel", "label_press_hold_enabled": false,
     "stack_item": "ZNCoreFilterDenoiseAI", "key": "ChromaAmount", "item_type": "sliderFloat", "range": "Automatic"},
    {"widget": "aiDenoiseDeblurSlider", "label": "aiDenoiseDeblurLabel", "label_press_hold_enabled": false,
     "stack_item": "ZNCoreFilterDenoiseAI", "key": "DeblurAmount", "item_type": "sliderFloat", "range": "Automatic"},
    {"widget": "aiDenoiseSharpenSlider", "label": "aiDenoiseSharpenLabel", "label_press_hold_enabled": false,
     "stack_item": "ZNCoreFilterDenoiseAI", "key": "SharpenAmount", "item_type": "sliderFloat", "range": "Automatic"}
])";

VemoHSliderEditWidget *makeSlider(QWidget *parent, const char *name, const char *labelName, const QString &text)
{
    auto *slider = new VemoHSliderEditWidget(parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setLabelObjectName(QString::fromLatin1(labelName));
    slider->setLabelText(text);
    return slider;
}

VemoButton *makeButton(QWidget *parent, const char *name, const QString &text, int style)
{
    auto *button = new VemoButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setButtonStyle(style);
    return button;
}

void setItemInt(ZNCoreStackItem *item, const char *key, int value)
{
    if (item)
        item->setParamInt(ZNCoreStack::key(key), value);
}

// Marks a stretch of work during which refreshes leave the adjustment
// alone; nests.
class BusyScope
{
public:
    explicit BusyScope(bool &flag) : mFlag(flag), mWas(flag) { mFlag = true; }
    ~BusyScope() { mFlag = mWas; }

private:
    bool &mFlag;
    bool mWas;
};

} // namespace

ZNCoreStackPaneDetails::ZNCoreStackPaneDetails(QWidget *parent) : ZNCoreStackPane(parent)
{
    setObjectName(QStringLiteral("ZNCoreStackPaneDetails"));
    auto *layout = new QVBoxLayout(this);

    mMethodCombo = new VemoLabeledComboWidget(tr("Method"), this);
    mMethodCombo->setObjectName(QStringLiteral("aiDenoiseMethodCombo"));
    const QString denoiseName = QString::fromUtf8(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName);
    const QString deblurName = QString::fromUtf8(ZNCoreStackBundleDenoiseAI::kDeblurMarketingName);
    mMethodCombo->addItems({tr("Classic"), denoiseName, denoiseName + QStringLiteral(" & ") + deblurName});
    connect(mMethodCombo, &VemoLabeledComboWidget::activated, this, &ZNCoreStackPaneDetails::onMethodActivated);

    mStyleCombo = new VemoLabeledComboWidget(tr("Style"), this);
    mStyleCombo->setObjectName(QStringLiteral("aiDenoiseStyleCombo"));
    mStyleCombo->addItems({tr("Low"), tr("Medium"), tr("High")});

    mLumaSlider = makeSlider(this, "aiDenoiseLumaSlider", "aiDenoiseLumaLabel", tr("Luminance"));
    mChromaSlider = makeSlider(this, "aiDenoiseChromaSlider", "aiDenoiseChromaLabel", tr("Color"));
    mDeblurSlider = makeSlider(this, "aiDenoiseDeblurSlider", "aiDenoiseDeblurLabel", tr("Deblur"));
    mSharpenSlider = makeSlider(this, "aiDenoiseSharpenSlider", "aiDenoiseSharpenLabel", tr("Sharpen"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    mAdjustButton = makeButton(this, "aiDenoiseAdjustButton", tr("Adjust"), VemoButton::StyleNormal);
    mCancelButton = makeButton(this, "aiDenoiseCancelButton", tr("Cancel"), VemoButton::StyleNormal);
    mApplyButton = makeButton(this, "aiDenoiseApplyButton", tr("Apply"), VemoButton::StylePrimary);
    for (QPushButton *button : {mAdjustButton, mCancelButton, mApplyButton})
        buttons->addWidget(button);
    connect(mAdjustButton, &QPushButton::clicked, this, &ZNCoreStackPaneDetails::onAdjustClicked);
    connect(mApplyButton, &QPushButton::clicked, this, &ZNCoreStackPaneDetails::onApplyClicked);
    connect(mCancelButton, &QPushButton::clicked, this, &ZNCoreStackPaneDetails::onCancelClicked);

    layout->addWidget(mMethodCombo);
    layout->addWidget(mStyleCombo);
    for (QWidget *slider : std::initializer_list<QWidget *>{mLumaSlider, mChromaSlider, mDeblurSlider, mSharpenSlider})
        layout->addWidget(slider);
    layout->addLayout(buttons);
    updateMethodAndButtons();
}

ZNCoreStackPaneDetails::~ZNCoreStackPaneDetails()
{
    endAdjustment(true);
}

// ---------------------------------------------------------------------------
// Binding

PCStackCtrlr *ZNCoreStackPaneDetails::pcStackCtrlr() const
{
    return dynamic_cast<PCStackCtrlr *>(stackCtrlr());
}

ZNCoreStackBundleDenoiseAI *ZNCoreStackPaneDetails::denoiseBundle() const
{
    // Asked of the stack each time (a reloaded stack may hold a new
    // bundle), and only looked up: showing the pane must not add a group
    // to the photo's settings.
    PCStackCtrlr *ctrlr = bundle() ? pcStackCtrlr() : nullptr;
    ZNCoreStackGroup *group = ctrlr ? ctrlr->groupWithClassID(QString::fromLatin1(PCModel::kGroupDenoiseAI)) : nullptr;
    return group ? dynamic_cast<ZNCoreStackBundleDenoiseAI *>(
                       group->bundleWithClassID(QString::fromLatin1(PCModel::kBundleDenoiseAI)))
                 : nullptr;
}

ZNCoreStackBundleDenoiseAI *ZNCoreStackPaneDetails::boundDenoiseBundle()
{
    if (ZNCoreStackBundleDenoiseAI *denoise = denoiseBundle())
        return denoise;
    // Until a run makes the stack's own, the controls show the defaults of
    // a bundle of the pane's.
    if (!mDefaultDenoise)
        mDefaultDenoise = ZNRef<ZNCoreStackBundleDenoiseAI>(new ZNCoreStackBundleDenoiseAI);
    return mDefaultDenoise.get();
}

ZNCoreStackBundleDenoiseAI *ZNCoreStackPaneDetails::makeDenoiseBundle()
{
    PCStackCtrlr *ctrlr = bundle() ? pcStackCtrlr() : nullptr;
    ZNCoreStackBundleDenoiseAI *denoise = ctrlr ? ctrlr->denoiseAIBundle() : nullptr;
    if (denoise)
        rebindStackItems(denoise);
    return denoise;
}

int ZNCoreStackPaneDetails::bindBundle(const ZNCoreStackPaneSetup &setup)
{
    if (!dynamic_cast<PCStackCtrlr *>(setup.stackCtrlr) || !setup.node)
        return ZN_LOG_FAILURE(kErrNoObject);
    if (const int result = ZNCoreStackPane::bindBundle(setup))
        return result;
    if (const int result = loadControlDescriptorsJson(boundDenoiseBundle(), kDescriptor))
        return result;
    // The labelled combo's label is its own, not a descriptor label: undo
    // texts get it here.
    if (ZNCoreStackPaneItemDesc *record = findItemDescByObjectName(QStringLiteral("aiDenoiseStyleCombo")))
        record->labelOverride = mStyleCombo->labelText();
    return updateControlsFromBundle();
}

int ZNCoreStackPaneDetails::rebindBundle(const ZNCoreStackPaneSetup &setup)
{
    // The adjustment belongs to the bundles it began on.
    if (adjusting() && (setup.stackCtrlr != stackCtrlr() || (setup.node && setup.node != bundle())))
        endAdjustment(true);
    int result = 0;
    {
        BusyScope busy(mBusy);
        result = ZNCoreStackPane::rebindBundle(setup);
    }
    if (result)
        return result;
    if (bundle() && !pcStackCtrlr())
        return ZN_LOG_FAILURE(kErrNoObject);
    return updateControlsFromBundle();
}

int ZNCoreStackPaneDetails::updateControlsFromBundle()
{
    if (bundle())
        rebindStackItems(boundDenoiseBundle());
    return ZNCoreStackPane::updateControlsFromBundle();
}

void ZNCoreStackPaneDetails::unbindBundle()
{
    endAdjustment(true);
    ZNCoreStackPane::unbindBundle();
    updateMethodAndButtons();
}

bool ZNCoreStackPaneDetails::isAffectedBy(ZNCoreStackNode *node) const
{
    if (!node)
        return false;
    return node == bundle() || node == denoiseBundle();
}

TYLUndoStack *ZNCoreStackPaneDetails::undoStack() const
{
    if (mTemporaryStack)
        return mTemporaryStack.get();
    return ZNCoreStackPane::undoStack();
}

// ---------------------------------------------------------------------------
// State shown

ZNCoreStackPaneDetails::Method ZNCoreStackPaneDetails::currentMethod() const
{
    ZNCoreStackBundleDenoiseAI *denoise = denoiseBundle();
    auto *details = dynamic_cast<ZNCoreStackBundleChildDetails *>(bundle());
    if (!denoise || !details || !details->detailsItem())
        return kMethodClassic;
    const int method =
        details->detailsItem()->paramInt(ZNCoreStack::key(ZNCoreStackBundleChildDetails::kDetailsMethod));
    // The method names what the user picked; a run that is off or has no
    // model to run shows as classic whatever was picked.
    if (method == kDetailsMethodClassic || !denoise->isAdjustable())
        return kMethodClassic;
    return denoise->deblurID() != 0 ? kMethodAIDeblur : kMethodAI;
}

bool ZNCoreStackPaneDetails::runAdjusting() const
{
    PCStackCtrlr *ctrlr = pcStackCtrlr();
    ZNCoreStackBundleDenoiseAI *denoise = denoiseBundle();
    return ctrlr && denoise && denoise->isAdjustable() && ctrlr->denoiseAIAdjusting() && !ctrlr->denoiseAICancelled();
}

void ZNCoreStackPaneDetails::controlsDidUpdate()
{
    ZNCoreStackPane::controlsDidUpdate();
    followStackState();
    updateMethodAndButtons();
}

void ZNCoreStackPaneDetails::followStackState()
{
    if (mBusy || !bundle())
        return;
    const bool live = runAdjusting();
    if (live && !adjusting())
        startAdjustment();
    else if (!live && adjusting())
        endAdjustment(true);
}

void ZNCoreStackPaneDetails::updateMethodAndButtons()
{
    const Method method = currentMethod();
    mMethodCombo->setCurrentIndexAndBlockSignals(int(method));
    const bool open = adjusting();
    // setVisible, not show: the pane decides, its parent's visibility
    // decides whether it shows.
    mAdjustButton->setVisible(!open && method != kMethodClassic);
    mApplyButton->setVisible(open);
    mCancelButton->setVisible(open);
    mMethodCombo->setEnabled(bundle() != nullptr);
    // The amounts are edited inside an adjustment only, where each edit
    // runs the denoise again and all of them end as one history entry.
    for (QWidget *w : std::initializer_list<QWidget *>{mStyleCombo, mLumaSlider, mChromaSlider, mSharpenSlider})
        w->setEnabled(open);
    mDeblurSlider->setEnabled(open && method == kMethodAIDeblur);
}

// ---------------------------------------------------------------------------
// The adjustment

int ZNCoreStackPaneDetails::runDenoise(bool enabled, bool adjust)
{
    PCStackCtrlr *ctrlr = pcStackCtrlr();
    if (!ctrlr)
        return ZN_LOG_FAILURE(kErrNoObject);
    BusyScope busy(mBusy);
    // A fresh configuration per run; it goes once the run and the refresh
    // that follows it are done.
    auto configuration = std::make_unique<PCStackConfig>();
    const int result = ctrlr->configureDenoiseAI(configuration.get(), enabled, adjust);
    notifyStackChanged(false);
    return ZN_LOG_FAILURE(result);
}

void ZNCoreStackPaneDetails::startAdjustment()
{
    PCStackCtrlr *ctrlr = pcStackCtrlr();
    ZNCoreStackBundleDenoiseAI *denoise = adjusting() ? nullptr : makeDenoiseBundle();
    if (adjusting() || !ctrlr || !denoise || !bundle())
        return;
    auto *command = new PCUndoCmdDenoiseAI(ctrlr, ZNCoreStackGroupFromBundle(denoise), denoise, bundle());
    // Its first redo, at the push, finds the adjustment already applied.
    command->skip = true;
    if (command->loadOrigInfoFromBundles(denoise, bundle())) {
        delete command;   // the failure is logged by the command
        return;
    }
    mCommand = command;
    mTemporaryStack = std::make_unique<TYLUndoStack>();
    mAdjustingEditor = editorCtrlr();
    if (mAdjustingEditor) {
        mAdjustingEditor->setOverrideUndoStack(mTemporaryStack.get());
        mAdjustingEditor->setEditorMode(3, false);
    }
    updateMethodAndButtons();
}

void ZNCoreStackPaneDetails::endAdjustment(bool accepted)
{
    if (!mCommand)
        return;
    BusyScope busy(mBusy);
    std::unique_ptr<PCUndoCmdDenoiseAI> command(mCommand);
    mCommand = nullptr;
    // The temporary stack goes with its commands before anything is pushed.
    if (mAdjustingEditor && mAdjustingEditor->overrideUndoStack() == mTemporaryStack.get())
        mAdjustingEditor->setOverrideUndoStack(nullptr);
    mTemporaryStack.reset();

    ZNCoreStackBundle *denoise = command->bundle();
    ZNCoreStackBundle *details = command->companion();
    if (accepted) {
        TYLUndoStack *history = ZNCoreStackPane::undoStack();
        // Without a history the adjustment stays in the bundles unrecorded.
        if (history && command->loadInfoFromBundles(denoise, details) == 0)
            history->push(command.release());
    } else if (auto *ctrlr = dynamic_cast<PCStackCtrlr *>(command->stackCtrlr())) {
        if (denoise && command->origInfo())
            ZN_LOG_FAILURE(ctrlr->reloadBundle(denoise, command->origInfo()));
        if (details && command->companionOrigInfo())
            ZN_LOG_FAILURE(ctrlr->reloadBundle(details, command->companionOrigInfo()));
        if (ctrlr == pcStackCtrlr())
            runDenoise(command->enabledAtStart(), false);
    }
    if (mAdjustingEditor)
        mAdjustingEditor->setEditorMode(0, false);
    mAdjustingEditor = nullptr;
    updateMethodAndButtons();
}

void ZNCoreStackPaneDetails::onAdjustClicked()
{
    if (adjusting() || !bundle() || currentMethod() == kMethodClassic)
        return;
    {
        BusyScope busy(mBusy);
        startAdjustment();
        if (adjusting())
            runDenoise(true, true);
    }
    updateControlsFromBundle();
}

void ZNCoreStackPaneDetails::onApplyClicked()
{
    if (!adjusting())
        return;
    {
        BusyScope busy(mBusy);
        runDenoise(true, false);
        endAdjustment(true);
    }
    updateControlsFromBundle();
}

void ZNCoreStackPaneDetails::onCancelClicked()
{
    if (!adjusting())
        return;
    endAdjustment(false);
    updateControlsFromBundle();
}

void ZNCoreStackPaneDetails::onMethodActivated(int index)
{
    auto *details = dynamic_cast<ZNCoreStackBundleChildDetails *>(bundle());
    if (!details || !pcStackCtrlr() || index < kMethodClassic || index > kMethodAIDeblur) {
        updateMethodAndButtons();
        return;
    }
    const auto method = Method(index);
    const Method before = currentMethod();
    if (method == before && (method == kMethodClassic || adjusting())) {
        updateMethodAndButtons();
        return;
    }
    {
        BusyScope busy(mBusy);
        // Switching an applied run off is an adjustment of its own, so that
        // its removal is one history entry too.
        startAdjustment();
        ZNCoreStackBundleDenoiseAI *denoise = denoiseBundle();
        if (!adjusting() || !denoise) {
            updateMethodAndButtons();
            return;
        }
        ZNCoreStackItem *item = denoise->denoiseItem();
        if (method == kMethodClassic) {
            setItemInt(details->detailsItem(), ZNCoreStackBundleChildDetails::kDetailsMethod, kDetailsMethodClassic);
            runDenoise(false, false);
            endAdjustment(true);
        } else {
            const bool newRun = !denoise->isAdjustable();
            setItemInt(details->detailsItem(), ZNCoreStackBundleChildDetails::kDetailsMethod, kDetailsMethodAI);
            if (denoise->denoiseID() == 0)
                setItemInt(item, ZNCoreStackBundleDenoiseAI::kDenoiseModelID, kDefaultDenoiseModelID);
            if (method == kMethodAI)
                setItemInt(item, ZNCoreStackBundleDenoiseAI::kDeblurModelID, 0);
            else if (denoise->deblurID() == 0)
                setItemInt(item, ZNCoreStackBundleDenoiseAI::kDeblurModelID, kDefaultDeblurModelID);
            if (newRun)
                setItemInt(item, ZNCoreStackBundleDenoiseAI::kStyle, ZNCoreStackBundleDenoiseAI::getDefaultStyle());
            runDenoise(true, true);
        }
    }
    updateControlsFromBundle();
}

// ---------------------------------------------------------------------------
// Edits of the amounts

int ZNCoreStackPaneDetails::createUndoInfo(CFDictionaryRef &outInfo)
{
    if (ZNCoreStackBundleDenoiseAI *denoise = denoiseBundle())
        return denoise->createInfoUndo(outInfo);
    return ZNCoreStackPane::createUndoInfo(outInfo);
}

void ZNCoreStackPaneDetails::commitControlChange(ZNCoreStackPaneItemDesc *record)
{
    ZNCoreStackBundleDenoiseAI *denoise = denoiseBundle();
    if (!record || !record->origInfo() || !denoise)
        return;
    auto *command = new ZNCoreStackCmdBundleChange(stackCtrlr(), ZNCoreStackGroupFromBundle(denoise), denoise);
    command->applied = true;
    QString label, value;
    record->labelAndValueText(label, value);
    command->setOrigInfo(record->origInfo());
    command->loadInfoFromBundle(denoise);
    command->setValueText(label, value);
    if (TYLUndoStack *stack = undoStack())
        stack->push(command);
    else
        delete command;
    record->setOrigInfo(nullptr);
    controlChanged(record);
    emit modelChanged(record);
}

void ZNCoreStackPaneDetails::controlChanged(ZNCoreStackPaneItemDesc *record)
{
    ZNCoreStackPane::controlChanged(record);
    if (adjusting() && !mBusy)
        runDenoise(true, true);
}

void ZNCoreStackPaneDetails::notifyStackChanged(bool live)
{
    if (moduleCtrlr()) {
        ZNCoreStackBundleDenoiseAI *denoise = denoiseBundle();
        moduleCtrlr()->bundleChanged(denoise ? static_cast<ZNCoreStackBundle *>(denoise) : bundle());
    } else if (stackCtrlr()) {
        stackCtrlr()->stackChanged(live);
    }
}

void ZNCoreStackPaneDetails::onLabelDoubleClicked()
{
    ZNCoreStackBundleDenoiseAI *denoise = denoiseBundle();
    ZNCoreStackPaneItemDesc *record = nullptr;
    for (const auto &entry : items()) {
        if (entry.second->label && entry.second->label == sender())
            record = entry.second;
    }
    if (!record || !denoise)
        return;
    saveControlOrigInfo(record);
    denoise->resetStackItemKey(record->stackItem(), record->key());
    updateControlsFromBundle();
    notifyStackChanged(false);
    commitControlChange(record);
}

void ZNCoreStackPaneDetails::onResetClicked(bool)
{
    if (!bundle())
        return;
    endAdjustment(true);
    if (TYLUndoStack *stack = undoStack()) {
        auto *command = new PCStackCmdResetDetails(stackCtrlr(), bundle(), denoiseBundle());
        command->setResetName(classID());
        stack->push(command);
    }
    updateControlsFromBundle();
}
