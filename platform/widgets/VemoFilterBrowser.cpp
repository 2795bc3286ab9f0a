#include "platform/widgets/VemoFilterBrowser.h"

VemoFilterBrowser::VemoFilterBrowser(QWidget *parent, Qt::WindowFlags flags, bool listOnly)
    : VemoPresetBrowser(parent, flags)
    , mListOnly(listOnly)
{
    setObjectName(QStringLiteral("VemoFilterBrowser"));
    if (mListOnly)
        VemoPresetBrowser::setViewMode(kViewModeList);
}

void VemoFilterBrowser::setViewMode(int mode)
{
    if (!mListOnly)
        VemoPresetBrowser::setViewMode(mode);
}
