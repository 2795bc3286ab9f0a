#include "edit/panes/ZNCoreStackPaneInfo.h"

#include <QtCore/QtGlobal>

ZNCoreStackPaneInfo::~ZNCoreStackPaneInfo() = default;

bool ZNCoreStackPaneInfo::canCreatePane() const
{
    return !singleInstance || paneCount <= 0;
}

ZNCoreStackPane *ZNCoreStackPaneInfo::createPane() const
{
    Q_ASSERT(paneFactory);
    return paneFactory ? paneFactory() : nullptr;
}
