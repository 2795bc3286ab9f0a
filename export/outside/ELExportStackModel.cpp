#include "export/outside/ELExportStackModel.h"

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <algorithm>
#include <cmath>

namespace ELExportStackModel {

namespace {

double cropFraction(const ZNCoreStackItem *item, const char *name, double fallback)
{
    const CFStringRef key = ZNCoreStack::key(name);
    if (!item->parameter(key))
        return fallback;
    return std::clamp(double(item->paramFloat(key)), 0.0, 1.0);
}

} // namespace

int availableSettingsArchive(CFDataRef settings, const ZNRectF &imageRect, ZNRectF &developed)
{
    developed = imageRect;
    ZNRef<PCStackDocCtrlr> document(new PCStackDocCtrlr);
    if (const int result = document->loadArchive(settings))
        return result;
    ZNCoreStackCtrlr *stack = document->docStackCtrlr();
    if (!stack)
        return 0;
    const ZNCoreStackBundle *crop = stack->bundleWithClassID(QString::fromLatin1(PCModel::kBundleCrop));
    if (!crop || !crop->enabled() || crop->temporary())
        return 0;
    const ZNCoreStackGroup *group = ZNCoreStackGroupFromBundle(crop);
    if (group && !group->enabled())
        return 0;
    const ZNCoreStackItem *item = crop->stackItemWithClassID(QString::fromLatin1(PCModel::kItemCrop));
    if (!item || !item->enabled())
        return 0;
    // The same whole-pixel edges the crop renders with, so the size
    // reported here is the size an export writes.
    const double l = cropFraction(item, "Left", 0), t = cropFraction(item, "Top", 0);
    const double r = cropFraction(item, "Right", 1), b = cropFraction(item, "Bottom", 1);
    const double x = imageRect.x, y = imageRect.y, w = imageRect.width, h = imageRect.height;
    const long x0 = std::lround(x + l * w), x1 = std::lround(x + r * w);
    const long y0 = std::lround(y + t * h), y1 = std::lround(y + b * h);
    developed = ZNRectF{float(imageRect.x), float(imageRect.y), float(std::max(1L, x1 - x0)),
                        float(std::max(1L, y1 - y0))};
    return 0;
}

ZNRect integerRect(const ZNRectF &rect)
{
    auto whole = [](float value) {
        const double rounded = std::round(double(value));
        return (rounded >= -2147483648.0 && rounded <= 2147483647.0) ? int32_t(rounded) : 0;
    };
    return ZNRect{whole(rect.x), whole(rect.y), whole(rect.width), whole(rect.height)};
}

} // namespace ELExportStackModel
