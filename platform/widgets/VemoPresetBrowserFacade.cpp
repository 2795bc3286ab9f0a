#include "platform/widgets/VemoPresetBrowserFacade.h"

#include "platform/widgets/VemoPresetBrowser.h"

VemoPresetBrowserFacade::VemoPresetBrowserFacade(VemoPresetBrowser *browser, QObject *assetContext)
    : mBrowser(browser)
    , mAssetContext(assetContext)
{
}

VemoPresetBrowserFacade::~VemoPresetBrowserFacade() = default;

void VemoPresetBrowserFacade::setDisplayProfile(const QString &profileName)
{
    mDisplayProfile = profileName;
    if (mBrowser)
        mBrowser->setDisplayProfileName(profileName);
}

QByteArray VemoPresetBrowserFacade::selectedPreset() const
{
    return mBrowser ? mBrowser->selectedPreset() : QByteArray();
}

ZNExploreKey VemoPresetBrowserFacade::currentCategory() const
{
    return mBrowser ? mBrowser->currentCategory() : ZNExploreKey();
}

void VemoPresetBrowserFacade::showTopLevelCategories()
{
    if (mBrowser)
        mBrowser->showTopLevelCategories();
}
