#include "edit/personas/DPSubView.h"

#include "edit/controller/PCController.h"
#include "edit/develop/ZNCoreStackPaneColorTone.h"
#include "edit/develop/ZNCoreStackPaneDetails.h"
#include "edit/effects/ZNCoreStackPaneAutoDevelop.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "edit/panes/ZNCoreStackPaneLensCorrection.h"
#include "edit/panes/ZNCoreStackPaneTransform.h"
#include "platform/core/IZNPreferences.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/tyl/IZNModuleCtrlr.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoGettingStartedCtrlr.h"
#include "platform/widgets/VemoPane.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

namespace {

constexpr int kErrMissing = 1026;
constexpr char kShownTipsDevelop[] = "ShownTipsDevelop";

// Lets queued events run for a moment, so a panel just asked to show
// exists before a tip points into it.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
}

IZNPreferences *preferencesOf(IZNModuleCtrlr *controller)
{
    TYLHost *host = controller ? controller->moduleHost() : nullptr;
    return host ? host->preferences() : nullptr;
}

} // namespace

DPSubView::DPSubView()
{
    mPersonaID = ZNNDService::kZNTYLPluginIDDevelop;
    mTabName = QStringLiteral("Develop");
    mResetName = QStringLiteral("Develop");
    mPluginID = __CFStringMakeConstantString(ZNNDService::kZNTYLPluginIDDevelop);
    mAnalyticsEvent = kZNAnalyticsDevelopTabSelected;
    mShowFiltersTab = false;
    mPanelIndex = 0;
    mGroupName = QString::fromLatin1(PCModel::kGroupDevelop);
}

DPSubView::~DPSubView()
{
    delete mTips.data();
}

int DPSubView::attach(VemoPanes *header, VemoPanes *filters, IZNModuleCtrlr *controller)
{
    if (int result = PCSubView::attach(header, filters, controller); result != 0)
        return logFailure(result, __LINE__);
    if (filters)
        filters->setPanesMoveable(false);
    mPaneCtrlr->setSortByWeight(true);
    mPaneCtrlr->setPreferredPaneClassID(QString::fromLatin1(PCModel::kBundleColorTone));
    mPaneCtrlr->registerPaneInfo(QString::fromLatin1(PCModel::kBundleColorTone),
                                 [] { return new ZNCoreStackPaneColorTone; }, false, false);
    mPaneCtrlr->registerPaneInfo(QString::fromLatin1(PCModel::kBundleTransform),
                                 [] { return new ZNCoreStackPaneTransform; }, false, false);
    mPaneCtrlr->registerPaneInfo(QString::fromLatin1(PCModel::kBundleAutoDevelop),
                                 [] { return new ZNCoreStackPaneAutoDevelop; }, false, false);
    mPaneCtrlr->registerPaneInfo(QString::fromLatin1(PCModel::kBundleDetails),
                                 [] { return new ZNCoreStackPaneDetails; }, false, false);
    mPaneCtrlr->registerPaneInfo(QString::fromLatin1(PCModel::kBundleLensCorrection),
                                 [] { return new ZNCoreStackPaneLensCorrection; }, false, false);

    const auto tip = [](const char *title, const char *text, QStringList names) {
        VemoGettingStartedCtrlr::TipInfo info;
        info.title = tr(title);
        info.text = tr(text);
        info.objectNames = std::move(names);
        return info;
    };
    const std::vector<VemoGettingStartedCtrlr::TipInfo> tips = {
        tip(QT_TR_NOOP("Welcome to Edit"),
            QT_TR_NOOP("The Edit module is where you make your photos look their best. You are on the Develop tab. "
                       "This contains the basic raw processing adjustments like Tone & Color."),
            {QStringLiteral("ZNCoreStackPaneColorTone")}),
        tip(QT_TR_NOOP("All the Tools You Need"),
            QT_TR_NOOP("All of the available tools live in the Tool Well on the left. When you select a tool, you "
                       "will see its options at the top of the preview area in the Tool Options Bar."),
            {QStringLiteral("mToolWellStackedWidget"), QStringLiteral("ELToolOptionsBarContainer")}),
        tip(QT_TR_NOOP("Real Layers"),
            QT_TR_NOOP("Edit works with real layers. You can make copies of your current photo or combine multiple "
                       "photos together to create a composite. Each layer has its own edit settings."),
            {QStringLiteral("mLayersPanesFramePane")}),
        tip(QT_TR_NOOP("Mask Away"),
            QT_TR_NOOP("Masking is key in Edit. Masks let you make adjustments to only parts of the photo. The "
                       "Masking pane helps you create and edit masks along with the masking tools."),
            {QStringLiteral("PCStackPropertiesMaskView")}),
        tip(QT_TR_NOOP("More Control"),
            QT_TR_NOOP("There's more than just the basics in Edit. You can also add local adjustments and special "
                       "effects filters, replace skies, and retouch portraits using these other tabs."),
            {QStringLiteral("mPersonalityTabbedWidget:mTopWidget")}),
        tip(QT_TR_NOOP("Non-Destructive"),
            QT_TR_NOOP("Rawline is non-destructive. That means that all of your edits can be undone or adjusted. "
                       "The history pane shows your edits for the current session."),
            {QStringLiteral("mPageHistory")}),
    };
    if (!mTips) {
        mTips = new VemoGettingStartedCtrlr(this);
        connect(mTips, &VemoGettingStartedCtrlr::aboutToEnterTip, this, &DPSubView::showTipsWidgets);
    }
    TYLHost *host = controller ? controller->moduleHost() : nullptr;
    mTips->initialize(tr("Develop Module Tips"), host ? host->mainWindow() : nullptr);
    // Every attach gives the controller the tips again; keep one set.
    mTips->clearTips();
    mTips->addTips(tips);
    return 0;
}

int DPSubView::showControls(bool createPaneWidgets)
{
    auto *stack = mController ? dynamic_cast<PCStackCtrlr *>(mController->currentStackCtrlr()) : nullptr;
    if (!stack) {
        logFailure(kErrMissing, __LINE__);
        return 0;
    }
    if (int result = PCSubView::showControls(false); result != 0)
        return logFailure(result, __LINE__);
    if (mPopulated)
        return 0;
    int result = populateGroup(stack->developGroup(), createPaneWidgets);
    if (result == 0)
        result = populateGroup(stack->transformGroup(), createPaneWidgets);
    if (result != 0)
        return logFailure(result, __LINE__);
    mPopulated = true;
    return 0;
}

int DPSubView::populateGroup(ZNCoreStackGroup *group, bool createPaneWidgets)
{
    if (!group)
        return 0;
    for (int i = 0; i < group->childCount(); ++i) {
        auto *bundle = dynamic_cast<ZNCoreStackBundle *>(group->childAt(i));
        if (!bundle || !bundle->visible())
            continue;
        ZNCoreStackPane *pane = mPaneCtrlr->paneWithClassID(bundle->classID());
        const int result = pane ? mPaneCtrlr->rebindPane(pane, bundle)
                                : mPaneCtrlr->insertPane(bundle, -1, createPaneWidgets);
        if (result != 0)
            return logFailure(result, __LINE__);
    }
    return 0;
}

QWidget *DPSubView::detailsFrame() const
{
    ZNCoreStackPane *details = mPaneCtrlr->paneWithClassID(QString::fromLatin1(PCModel::kBundleDetails));
    if (!details || !mFilterPanes)
        return nullptr;
    for (int i = 0; i < mFilterPanes->paneCount(); ++i) {
        VemoPane *frame = mFilterPanes->paneAt(i);
        if (frame && frame->isAncestorOf(details))
            return frame;
    }
    return nullptr;
}

void DPSubView::applyEditorMode(int mode)
{
    PCSubView::applyEditorMode(mode);
    // Mode 3 is the noise-reduction adjustment: its pane stays usable while
    // everything else waits for it to end.
    if (mode == 3) {
        if (QWidget *frame = detailsFrame())
            frame->setEnabled(true);
    }
}

bool DPSubView::isGroup(const QString &name) const
{
    return name == QLatin1String(PCModel::kGroupDevelop) || name == QLatin1String(PCModel::kGroupTransform)
           || name == QLatin1String(PCModel::kGroupDenoiseAI);
}

int DPSubView::applyBundle(ZNCoreStackBundle *bundle, int index, bool createPaneWidget)
{
    if (bundle && !paneCtrlr()->paneInfoWithClassID(bundle->classID())) {
        refreshPanesForNode(bundle);
        return 0;
    }
    return PCSubView::applyBundle(bundle, index, createPaneWidget);
}

void DPSubView::tabSelected(ActivationContext &context)
{
    activateForPersona(context);
}

bool DPSubView::tipsShown() const
{
    bool shown = false;
    IZNPreferences *preferences = preferencesOf(mController);
    return preferences && preferences->boolValue(QString::fromLatin1(kShownTipsDevelop), shown) == 0 && shown;
}

int DPSubView::didActivate()
{
    QTimer::singleShot(1000, this, [this] {
        if (!tipsShown())
            showTips(false);
    });
    return 0;
}

int DPSubView::willDeactivate()
{
    if (mTips)
        mTips->stop();
    return 0;
}

void DPSubView::showTips(bool force)
{
    if (!force && !VemoGettingStartedCtrlr::askShowModuleTips(tr("Develop")))
        return;
    if (mTips && mTips->run()) {
        if (IZNPreferences *preferences = preferencesOf(mController))
            preferences->setBoolValue(QString::fromLatin1(kShownTipsDevelop), true);
    }
}

void DPSubView::showTipsWidgets(QStringList &inNewObjectNames)
{
    for (const QString &name : inNewObjectNames) {
        if (name == QLatin1String("mLayersPanesFramePane") || name == QLatin1String("PCStackPropertiesMaskView")) {
            // The layers and properties panels come forward with their own
            // work; a moment's wait lets a panel that was asked to show
            // exist before the tip points into it.
            if (editorController())
                settle();
        }
    }
}
