#include "edit/personas/PCPersonas.h"

#include "edit/controller/PCController.h"
#include "edit/panes/ZNCoreStackPane.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "edit/personas/HLSubView.h"
#include "edit/personas/PCSubView.h"
#include "edit/personas/LASubView.h"
#include "edit/view/PCView.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/IZNPlugin.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLPluginPersonality.h"

#include <QtCore/QCoreApplication>

namespace {

// The tabs whose own behaviour comes with their own work: they describe
// themselves as their products and show an empty sub-view of their group.
struct TabDescription
{
    const char *const *id;
    const CFStringRef *product;
    const CFStringRef *freeProduct;
    const char *context;
    const char *buttonName;
    const char *keySequence;
    bool switchToolTip;
    double order;
    int kind;
    const char *tabName;
    const char *groupName;
};

const TabDescription kTabs[] = {
    {&ZNNDService::kZNTYLPluginIDExactoEffects, &kZNProductExactoEffects, &kZNProductExactoEffectsFree, "EXPersona",
     QT_TRANSLATE_NOOP("EXPersona", "Effects"), ZNKeySequence::kModuleEffects, true, 1.0, 1, "Effects",
     PCModel::kGroupEffects},
    {&ZNNDService::kZNTYLPluginIDExactoPortrait, &kZNProductExactoPortrait, nullptr, "FCPersona",
     QT_TRANSLATE_NOOP("FCPersona", "Facetta"), ZNKeySequence::kModulePortrait, false, 2.0, 4, "Portrait",
     PCModel::kGroupPortrait},
    {&ZNNDService::kZNTYLPluginIDReplaceSky, &kZNProductReplaceSky, nullptr, "RSPersona",
     QT_TRANSLATE_NOOP("RSPersona", "Sky"), ZNKeySequence::kModuleReplaceSky, true, 1.5, 7, "Sky",
     PCModel::kGroupSky},
};

class TabSubView : public QObject, public PCSubView
{
public:
    explicit TabSubView(const TabDescription &tab)
    {
        mPersonaID = *tab.id;
        mTabName = QString::fromLatin1(tab.tabName);
        mPanelIndex = tab.kind;
        mGroupName = QString::fromLatin1(tab.groupName);
        mPluginID = nullptr;
    }
    bool isEffects() const override { return mPanelIndex == 1; }
    bool isPortrait() const override { return mPanelIndex == 4; }
    bool isSky() const override { return mPanelIndex == 7; }
};

class TabPersona : public PCPersona
{
public:
    explicit TabPersona(const TabDescription &tab) : mTab(tab) { mPersonaID = *tab.id; }

    PCSubView *createSubView() override
    {
        auto *subView = new TabSubView(mTab);
        ZNReplaceReference(mSubView, static_cast<PCSubView *>(subView));
        return subView;
    }
    void describePersonality(TYLPluginInfo *info, TYLPluginPersonality *personality) override
    {
        if (!personality)
            return;
        if (info)
            mFreeEdition = info->secondFlag;
        describeCommon(personality, mTab.keySequence, QCoreApplication::translate(mTab.context, mTab.buttonName),
                       mTab.switchToolTip ? mTab.context : nullptr,
                       IZNPlugin::productPresetExtension(*mTab.product), mTab.order);
        personality->personaKind = mTab.kind;
    }
    QString productName() const override { return ZNCFStringToQString(productID()); }
    CFStringRef productID() const override
    {
        return mFreeEdition && mTab.freeProduct ? *mTab.freeProduct : *mTab.product;
    }
    void resetSettings() override {}

private:
    const TabDescription &mTab;
};

} // namespace

PCPersona *PCPersonas::create(const std::string &personaID)
{
    if (personaID == ZNNDService::kZNTYLPluginIDDevelop)
        return new DPPersona;
    if (personaID == ZNNDService::kZNTYLPluginIDHushline)
        return new HLPersona;
    if (personaID == ZNNDService::kZNTYLPluginIDLocalAdjustments)
        return new LAPersona;
    for (const TabDescription &tab : kTabs) {
        if (personaID == *tab.id)
            return new TabPersona(tab);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Develop

DPPersona::DPPersona()
{
    mPersonaID = ZNNDService::kZNTYLPluginIDDevelop;
}

PCSubView *DPPersona::createSubView()
{
    auto *subView = new DPSubView;
    ZNReplaceReference(mSubView, static_cast<PCSubView *>(subView));
    return subView;
}

void DPPersona::describePersonality(TYLPluginInfo *, TYLPluginPersonality *personality)
{
    if (!personality)
        return;
    describeCommon(personality, ZNKeySequence::kModuleDevelop, QCoreApplication::translate("DPPersona", "Develop"),
                   "DPPersona", IZNPlugin::productPresetExtension(kZNProductDevelop), 0.0);
    personality->personaKind = 0;
}

QString DPPersona::productName() const
{
    return ZNCFStringToQString(kZNProductDevelop);
}

CFStringRef DPPersona::productID() const
{
    return kZNProductDevelop;
}

void DPPersona::resetSettings()
{
    // The editor's reset of a layer's settings comes with the reset
    // commands; until then there is nothing to reset through.
}

int DPPersona::applyEditionFlag()
{
    PCPersona::applyEditionFlag();
    if (mHost)
        mHost->setLeftTabVisible(QStringLiteral("Filters"), false);
    return 0;
}

int DPPersona::finalConfiguration()
{
    auto *controller = dynamic_cast<PCController *>(mController);
    if (!controller)
        return 0;
    PCStackCtrlr *stack = controller->stackCtrlr();
    if (stack && stack->hasArchive())
        return 0;
    if (mHost && mHost->applyLensCorrectionToRaw())
        return 0;
    ZNCoreStackBundle *lens = stack ? stack->lensCorrectionBundle() : nullptr;
    auto *view = dynamic_cast<PCView *>(mView);
    if (!lens || !view)
        return 0;
    PCSubView *subView = view->panelNamed(mPersonaID);
    if (!subView)
        return 0;
    int position = -1;
    if (subView->paneCtrlr()->findPaneForBundle(lens, position)) {
        if (ZNCoreStackPane *pane = subView->paneCtrlr()->paneAt(position))
            pane->setOnOffChecked(false);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Noise reduction

HLPersona::HLPersona()
{
    mPersonaID = ZNNDService::kZNTYLPluginIDHushline;
}

PCSubView *HLPersona::createSubView()
{
    auto *subView = new HLSubView;
    ZNReplaceReference(mSubView, static_cast<PCSubView *>(subView));
    return subView;
}

void HLPersona::describePersonality(TYLPluginInfo *info, TYLPluginPersonality *personality)
{
    if (!personality)
        return;
    if (info)
        mFreeEdition = info->secondFlag;
    describeCommon(personality, ZNKeySequence::kModuleHushline,
                   QString::fromLatin1(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName), "HLPersona",
                   IZNPlugin::productPresetExtension(kZNProductHushline), 2.0);
    personality->personaKind = 6;
}

QString HLPersona::productName() const
{
    return ZNCFStringToQString(kZNProductHushline);
}

CFStringRef HLPersona::productID() const
{
    return kZNProductHushline;
}

void HLPersona::resetSettings()
{
    // The editor's reset of a layer's settings comes with the reset
    // commands; until then there is nothing to reset through.
}

// ---------------------------------------------------------------------------
// Local adjustments

LAPersona::LAPersona()
{
    mPersonaID = ZNNDService::kZNTYLPluginIDLocalAdjustments;
}

PCSubView *LAPersona::createSubView()
{
    auto *subView = new LASubView;
    ZNReplaceReference(mSubView, static_cast<PCSubView *>(subView));
    return subView;
}

void LAPersona::describePersonality(TYLPluginInfo *info, TYLPluginPersonality *personality)
{
    if (!personality)
        return;
    if (info)
        mFreeEdition = info->secondFlag;
    // No tooltip: the local button is reached from the editor's tabs.
    describeCommon(personality, ZNKeySequence::kModuleLocalAdjustment,
                   QCoreApplication::translate("LAPersona", "Local"), nullptr,
                   IZNPlugin::productPresetExtension(kZNProductExactoEffects), 3.0);
    personality->personaKind = 5;
}

QString LAPersona::productName() const
{
    return ZNCFStringToQString(kZNProductLocalAdjustments);
}

CFStringRef LAPersona::productID() const
{
    return kZNProductLocalAdjustments;
}

void LAPersona::resetSettings()
{
    // The adjustments' reset comes with the local-adjustment work.
}

int LAPersona::applyEditionFlag()
{
    PCPersona::applyEditionFlag();
    if (mHost)
        mHost->setLeftTabVisible(QStringLiteral("Filters"), false);
    return 0;
}
