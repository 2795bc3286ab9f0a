#include "platform/qtcore/services/PCStackSettings.h"

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"

#include <QtCore/QCoreApplication>

QString PCStackSettings::partName(int part)
{
    switch (part) {
    case kPartDevelop: return QCoreApplication::translate("PCStackSettings", "Develop");
    case kPartDenoiseAI: return QString::fromUtf8(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName);
    case kPartTransform: return QCoreApplication::translate("PCStackSettings", "Crop & Transform");
    case kPartRetouch: return QCoreApplication::translate("PCStackSettings", "Retouch");
    case kPartEffects: return QCoreApplication::translate("PCStackSettings", "Effects");
    default: return QCoreApplication::translate("PCStackSettings", "Settings");
    }
}

QString PCStackSettings::undoTextForStackPart(int part, bool enabled)
{
    return enabled ? QCoreApplication::translate("PCStackSettings", "Turn On %1").arg(partName(part))
                   : QCoreApplication::translate("PCStackSettings", "Turn Off %1").arg(partName(part));
}

QStringList PCStackSettings::groupClassIDs(int flags)
{
    QStringList ids;
    if (flags & kPartDevelop)
        ids << QString::fromLatin1(PCModel::kGroupDevelop);
    if (flags & kPartDenoiseAI)
        ids << QString::fromLatin1(PCModel::kGroupDenoiseAI);
    if (flags & kPartTransform)
        ids << QString::fromLatin1(PCModel::kGroupTransform);
    if (flags & kPartRetouch)
        ids << QString::fromLatin1(PCModel::kGroupRetouch);
    if (flags & kPartEffects)
        ids << QString::fromLatin1(PCModel::kGroupEffects);
    return ids;
}
