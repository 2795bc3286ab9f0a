#include "edit/personas/HLSubView.h"

#include "edit/develop/ZNCoreStackPaneDetails.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/tyl/IZNModuleCtrlr.h"

namespace {
constexpr int kErrMissing = 1026;
}

HLSubView::HLSubView()
{
    mPersonaID = ZNNDService::kZNTYLPluginIDHushline;
    mPanelIndex = 6;
    mGroupName = QString::fromLatin1(PCModel::kGroupDevelop);
}

int HLSubView::attach(VemoPanes *header, VemoPanes *filters, IZNModuleCtrlr *controller)
{
    // The pane base's attach: the develop panes and tips are not this
    // persona's.
    if (int result = PCSubView::attach(header, filters, controller); result != 0)
        return logFailure(result, __LINE__);
    if (filters)
        filters->setPanesMoveable(false);
    mPaneCtrlr->setSortByWeight(true);
    mPaneCtrlr->setAutoSelectPane(false);
    mPaneCtrlr->registerPaneInfo(QString::fromLatin1(PCModel::kBundleDetails),
                                 [] { return new ZNCoreStackPaneDetails; }, false, false);
    return 0;
}

int HLSubView::showControls(bool createPaneWidgets)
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
    ZNCoreStackGroup *develop = stack->developGroup();
    auto *details = develop ? dynamic_cast<ZNCoreStackBundle *>(
                                  develop->nodeWithClassID(QString::fromLatin1(PCModel::kBundleDetails)))
                            : nullptr;
    int result = 0;
    if (ZNCoreStackPane *pane = mPaneCtrlr->paneWithClassID(QString::fromLatin1(PCModel::kBundleDetails)))
        result = mPaneCtrlr->rebindPane(pane, details);
    else
        result = mPaneCtrlr->insertPane(details, -1, createPaneWidgets);
    if (result != 0)
        return logFailure(result, __LINE__);
    mPopulated = true;
    return 0;
}

bool HLSubView::isGroup(const QString &name) const
{
    return name == QLatin1String(PCModel::kGroupDevelop) || name == QLatin1String(PCModel::kGroupDenoiseAI);
}
