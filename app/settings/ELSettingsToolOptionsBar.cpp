// The tool options bar's stored value.

#include "app/settings/ELSettings.h"

namespace {

const char *const kAutoHideToolOptionsBar2 = "AutoHideToolOptionsBar2";

} // namespace

bool ELSettings::autoHideToolOptionsBar2() const
{
    return value(kAutoHideToolOptionsBar2, false).toBool();
}

void ELSettings::setAutoHideToolOptionsBar2(bool autoHide)
{
    setValue(kAutoHideToolOptionsBar2, autoHide);
}
