#include "export/share/ELShareImage.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPathUtils.h"

ZNQtPath ELShareImage::shareTempFolder()
{
    const ZNQtPath data =
        ZNQtPathUtils::getUserAppDataPathForProduct(ZNCFStringToQString(kZNProductExactoLayers));
    if (data.isEmpty())
        return ZNQtPath();
    return data.appended(QStringLiteral("TempShareFolder"), true);
}
