#include "export/share/ELQuickExport.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"

ELQuickExport::ELQuickExport(const QString &title)
    : mTitle(title)
{
}

ELQuickExport::~ELQuickExport() = default;

int ELQuickExport::save(TYLHost *, ZNCoreStackDocCtrlr *doc, ELPluginSwitchInfo *)
{
    const QByteArray path = doc ? doc->docPath().toUtf8() : QByteArray();
    ZNLogWithParams(2, "ELQuickExport", 0, "quick export not available: '%s' not exported", path.constData());
    return 0;
}
