#include "app/shell/ELStepSupport.h"

#include "app/shell/ELHostConfig.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtPathUtils.h"

#include <QtCore/QString>

QString elProductName()
{
    return ZNCFStringToQString(ELHostConfig::sharedInstance()->productName());
}

ZNQtPath elUserAppDataFolder()
{
    return ZNQtPathUtils::getUserAppDataPathForProduct(elProductName());
}
