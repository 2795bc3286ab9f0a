#pragma once

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QString>

class QObject;
class VemoPresetBrowser;

// What the modules see of a preset browser: its selection and category and
// the display profile its thumbnails are made for. Reference counted; the
// browser widget stays with its Qt parent and may go first, after which the
// facade answers as for an empty browser.
class VemoPresetBrowserFacade : public CBaseCore
{
public:
    // assetContext: the object whose assets (the window) the browser serves;
    // not owned.
    VemoPresetBrowserFacade(VemoPresetBrowser *browser, QObject *assetContext);
    ~VemoPresetBrowserFacade() override;

    VemoPresetBrowser *browser() const { return mBrowser; }
    QObject *assetContext() const { return mAssetContext; }

    void setDisplayProfile(const QString &profileName);
    QString displayProfile() const { return mDisplayProfile; }

    QByteArray selectedPreset() const;
    ZNExploreKey currentCategory() const;
    void showTopLevelCategories();

private:
    QPointer<VemoPresetBrowser> mBrowser;
    QPointer<QObject> mAssetContext;
    QString mDisplayProfile;
};
