#include "platform/qtcore/services/types/ZNMetaTypes.h"

#include "platform/qtcore/services/ZNComponentMgrInstallSummary.h"
#include "platform/qtcore/services/ZNComponentMgrRequests.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/qtcore/services/ZNCoreStackConfigJob.h"
#include "platform/qtcore/services/types/EZNSelectionState.h"
#include "platform/qtcore/services/types/ZNBackgroundTaskProgressError.h"
#include "platform/qtcore/services/types/ZNBrushMode.h"
#include "platform/qtcore/services/types/ZNCoreMLDeviceID.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/qtcore/services/types/ZNExploreSearchParams.h"
#include "platform/qtcore/services/types/ZNExploreServiceChange.h"
#include "platform/core/ZNGeometry.h"
#include "platform/qtcore/services/types/ZNNDServiceMsg.h"
#include "platform/qtcore/services/types/ZNPreviewScene.h"
#include "platform/qtcore/services/types/ZNPreviewZoomStop.h"
#include "platform/qtcore/services/types/ZNQtServerMsg.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>

void ZNRegisterMetaTypes()
{
    qRegisterMetaType<EZNSelectionState>();
    qRegisterMetaType<ZNBackgroundTaskProgressError>();
    qRegisterMetaType<QList<ZNBackgroundTaskProgressError>>();
    qRegisterMetaType<ZNBrushMode>();
    qRegisterMetaType<ZNCorePixelJob *>();
    qRegisterMetaType<ZNCoreStackConfigJob *>();
    qRegisterMetaType<ZNExploreKey>();
    qRegisterMetaType<QList<ZNExploreKey>>();
    qRegisterMetaType<ZNExploreSearchParams>();
    qRegisterMetaType<ZNExploreServiceChange>();
    qRegisterMetaType<ZNExploreServiceChange>("_ZNExploreServiceChange");
    qRegisterMetaType<QList<ZNExploreServiceChange>>();
    qRegisterMetaType<ZNExploreServiceChangeHint>();
    qRegisterMetaType<ZNNDServiceMsg>();
    qRegisterMetaType<QList<ZNNDServiceMsg>>();
    qRegisterMetaType<ZNPreviewScene>();
    qRegisterMetaType<ZNPreviewZoomStop>();
    qRegisterMetaType<ZNQtServerMsg>();
    qRegisterMetaType<ZNCoreMLDeviceID>();
    qRegisterMetaType<ZNPoint>();
    qRegisterMetaType<ZNPointF>();
    qRegisterMetaType<ZNSize>();
    qRegisterMetaType<ZNSizeF>();
    qRegisterMetaType<ZNRect>();
    qRegisterMetaType<ZNRectF>();
    qRegisterMetaType<ZNComponentMgrInstallSummary>();
    qRegisterMetaType<ZNComponentMgrInstallScope>();
    qRegisterMetaType<ZNComponentMgrStartupAction>();
    qRegisterMetaType<ZNComponentMgrInstallScopeRequest>();
    qRegisterMetaType<ZNComponentMgrInstallScopeRequest>("ZNComponentMgrInstallScopeRequest");
    qRegisterMetaType<ZNComponentMgrStartupActionRequest>();
    qRegisterMetaType<ZNComponentMgrStartupActionRequest>("ZNComponentMgrStartupActionRequest");
}
