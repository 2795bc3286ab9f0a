// Stored values of the main window, read and written on every call.

#include "app/settings/ELSettings.h"

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <cmath>

namespace {

const char *const kTileStoreType = "TileStoreType";
const char *const kMemoryCacheShowPathNotExistWarning = "MemoryCacheShowPathNotExistWarning";
const char *const kShowRightBumper2026 = "ShowRightBumper2026";
const char *const kPresetsPanelCollapsed = "PresetsPanelCollapsed";
const char *const kLastQVBGridSetting = "LastQVBGridSetting";
const char *const kPresetBrowserLastCategoryV2 = "PresetBrowserLastCategoryV2";
const char *const kFilterBrowserLastCategoryV2 = "FilterBrowserLastCategoryV2";
const char *const kAiStyleAdvisorFirstRun = "aiStyleAdvisorFirstRun";
const char *const kPreviewBackgroundColor = "PreviewBackgroundColor";
const char *const kPreviewQuality = "PreviewQuality";
const char *const kShowMaskView = "ShowMaskView";
const char *const kShowLargeToolTips = "ShowLargeToolTips";
const char *const kZoomStopShortcutMag = "ZoomStopShortcutMag";

} // namespace

int ELSettings::tileStoreType() const
{
    return value(kTileStoreType, 0).toInt();
}

void ELSettings::setTileStoreType(int type)
{
    setValue(kTileStoreType, type);
}

bool ELSettings::memoryCacheShowPathNotExistWarning() const
{
    return value(kMemoryCacheShowPathNotExistWarning, true).toBool();
}

void ELSettings::setMemoryCacheShowPathNotExistWarning(bool show)
{
    setValue(kMemoryCacheShowPathNotExistWarning, show);
}

bool ELSettings::showRightBumper2026() const
{
    return value(kShowRightBumper2026, true).toBool();
}

void ELSettings::setShowRightBumper2026(bool show)
{
    setValue(kShowRightBumper2026, show);
}

bool ELSettings::presetsPanelCollapsed() const
{
    return value(kPresetsPanelCollapsed, false).toBool();
}

void ELSettings::setPresetsPanelCollapsed(bool collapsed)
{
    setValue(kPresetsPanelCollapsed, collapsed);
}

int ELSettings::lastQVBGridSetting() const
{
    return value(kLastQVBGridSetting, QStringLiteral("7")).toInt();
}

ZNExploreKey ELSettings::presetBrowserLastCategoryV2() const
{
    return ZNExploreKey::fromVariant(value(kPresetBrowserLastCategoryV2, ZNExploreKey().toVariant()));
}

void ELSettings::setPresetBrowserLastCategoryV2(const ZNExploreKey &category)
{
    setValue(kPresetBrowserLastCategoryV2, category.toVariant());
}

ZNExploreKey ELSettings::filterBrowserLastCategoryV2() const
{
    return ZNExploreKey::fromVariant(value(kFilterBrowserLastCategoryV2, ZNExploreKey().toVariant()));
}

void ELSettings::setFilterBrowserLastCategoryV2(const ZNExploreKey &category)
{
    setValue(kFilterBrowserLastCategoryV2, category.toVariant());
}

bool ELSettings::aiStyleAdvisorFirstRun() const
{
    return value(kAiStyleAdvisorFirstRun, false).toBool();
}

void ELSettings::setAiStyleAdvisorFirstRun(bool shown)
{
    setValue(kAiStyleAdvisorFirstRun, shown);
}

QColor ELSettings::previewBackgroundColor() const
{
    return value(kPreviewBackgroundColor).value<QColor>();
}

void ELSettings::setPreviewBackgroundColor(const QColor &color)
{
    // An invalid colour means "the default": nothing is kept for it.
    if (color.isValid())
        setValue(kPreviewBackgroundColor, color);
    else
        remove(QString::fromLatin1(kPreviewBackgroundColor));
}

bool ELSettings::hasPreviewBackgroundColor() const
{
    return previewBackgroundColor().isValid();
}

int ELSettings::previewQuality() const
{
    return value(kPreviewQuality, 1).toInt();
}

bool ELSettings::showMaskView() const
{
    return value(kShowMaskView, false).toBool();
}

bool ELSettings::showLargeToolTips() const
{
    return value(kShowLargeToolTips, true).toBool();
}

ZNCoreViewMode ELSettings::zoomStopShortcutViewMode() const
{
    const double magnification = value(kZoomStopShortcutMag, 1.0f).toFloat();
    // The stop whose magnification is nearest; fit and fill both store 0
    // and read back as fit.
    ZNCoreViewMode best = kZNCoreViewModeFit;
    double bestDistance = std::abs(magnification);
    for (ZNCoreViewMode mode : ZNCoreViewModeShortcutChoices()) {
        const double distance = std::abs(ZNCoreViewModeMagnification(mode) - magnification);
        if (distance < bestDistance) {
            best = mode;
            bestDistance = distance;
        }
    }
    return best;
}

void ELSettings::setZoomStopShortcutMag(ZNCoreViewMode mode)
{
    setValue(kZoomStopShortcutMag, float(ZNCoreViewModeMagnification(mode)));
}
