#include "platform/widgets/ZNWidgetsLoadIcon.h"

#include "platform/widgets/VemoGlyphs.h"

#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtGui/QIcon>

QIcon ZNWidgetsLoadIcon(const QString &resourcePath)
{
    if (!resourcePath.isEmpty() && QFileInfo(resourcePath).isFile()) {
        QIcon icon(resourcePath);
        if (!icon.isNull())
            return icon;
    }
    return VemoGlyphIcon(VemoGlyphForImageName(QFileInfo(resourcePath).completeBaseName()));
}
