#include "edit/personas/LASubView.h"

#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"

LASubView::LASubView()
{
    mPersonaID = ZNNDService::kZNTYLPluginIDLocalAdjustments;
    mTabName = QStringLiteral("Local");
    mPluginID = __CFStringMakeConstantString(ZNNDService::kZNTYLPluginIDLocalAdjustments);
    mAnalyticsEvent = kZNAnalyticsLocalAdjustmentsTabSelected;
    mPanelIndex = 5;
    mGroupName = QString::fromLatin1(PCModel::kGroupAdjustment);
}
