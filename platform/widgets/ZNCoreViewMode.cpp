#include "platform/widgets/ZNCoreViewMode.h"

#include <QtCore/QCoreApplication>

namespace {
struct ModeInfo
{
    ZNCoreViewMode mode;
    const char *label;
    double magnification;
};

constexpr ModeInfo kModes[] = {
    {kZNCoreViewModeFit, QT_TRANSLATE_NOOP("ZNCoreViewMode", "Fit"), 0.0},
    {kZNCoreViewModeFill, QT_TRANSLATE_NOOP("ZNCoreViewMode", "Fill"), 0.0},
    {kZNCoreViewMode25, "25%", 0.25},
    {kZNCoreViewMode50, "50%", 0.5},
    {kZNCoreViewMode100, "100%", 1.0},
    {kZNCoreViewMode200, "200%", 2.0},
    {kZNCoreViewMode400, "400%", 4.0},
};

const ModeInfo *find(ZNCoreViewMode mode)
{
    for (const ModeInfo &info : kModes)
        if (info.mode == mode)
            return &info;
    return nullptr;
}
} // namespace

QList<ZNCoreViewMode> ZNCoreViewModeShortcutChoices()
{
    QList<ZNCoreViewMode> modes;
    for (const ModeInfo &info : kModes)
        modes.append(info.mode);
    return modes;
}

QString ZNCoreViewModeLabel(ZNCoreViewMode mode)
{
    const ModeInfo *info = find(mode);
    return info ? QCoreApplication::translate("ZNCoreViewMode", info->label) : QString();
}

double ZNCoreViewModeMagnification(ZNCoreViewMode mode)
{
    const ModeInfo *info = find(mode);
    return info ? info->magnification : 0.0;
}
