#include "edit/module/PCPlugin.h"

#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"

#include "platform/tyl/TYLRunInfoPhoto.h"

#include "platform/tyl/TYLRunInfo.h"

#include "platform/tyl/TYLHost.h"

#include "platform/qtcore/ZNPhotoLocation.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/ELPluginDeactivateInfo.h"
#include "platform/tyl/TYLPluginInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace {

// How each persona describes its personality. The display name is the
// persona's product name; the shortcuts are this program's choice.
struct PersonaDescription
{
    const char *const *id;
    const CFStringRef *product;
    const char *context;
    const char *buttonName;
    const char *keySequence;
    bool switchToolTip;   // "Switch to %1 (%2)"
    const CFStringRef *presetProduct;   // whose preset extension the persona's presets use
    double order;
    int kind;
};

const PersonaDescription kPersonas[] = {
    {&ZNNDService::kZNTYLPluginIDDevelop, &kZNProductDevelop, "DPPersona", QT_TRANSLATE_NOOP("DPPersona", "Develop"),
     "Ctrl+Alt+1", true, &kZNProductDevelop, 0.0, 0},
    {&ZNNDService::kZNTYLPluginIDExactoEffects, &kZNProductExactoEffects, "EXPersona",
     QT_TRANSLATE_NOOP("EXPersona", "Effects"), "Ctrl+Alt+2", true, &kZNProductExactoEffects, 1.0, 1},
    {&ZNNDService::kZNTYLPluginIDExactoPortrait, &kZNProductExactoPortrait, "FCPersona",
     QT_TRANSLATE_NOOP("FCPersona", "Facetta"), "Ctrl+Alt+3", false, &kZNProductExactoPortrait, 2.0, 4},
    {&ZNNDService::kZNTYLPluginIDLocalAdjustments, &kZNProductLocalAdjustments, "LAPersona",
     QT_TRANSLATE_NOOP("LAPersona", "Local"), "Ctrl+Alt+4", false, &kZNProductExactoEffects, 3.0, 5},
    {&ZNNDService::kZNTYLPluginIDReplaceSky, &kZNProductReplaceSky, "RSPersona", QT_TRANSLATE_NOOP("RSPersona", "Sky"),
     "Ctrl+Alt+5", true, &kZNProductExactoEffects, 1.5, 7},
    {&ZNNDService::kZNTYLPluginIDHushline, &kZNProductHushline, "HLPersona",
     QT_TRANSLATE_NOOP("HLPersona", "Noise Reduction"), "Ctrl+Alt+6", true, &kZNProductHushline, 2.0, 6},
};

TYLPluginPersonality describePersona(const PersonaDescription &persona)
{
    TYLPluginPersonality personality;
    personality.setPluginID(ZNNDService::kZNTYLPluginIDProcess);
    personality.setPersonalityID(*persona.id);
    personality.displayName = ZNCFStringToQString(*persona.product);
    personality.buttonName = QCoreApplication::translate(persona.context, persona.buttonName);
    personality.keySequence = QString::fromLatin1(persona.keySequence);
    if (persona.switchToolTip)
        personality.buttonToolTip = QCoreApplication::translate(persona.context, "Switch to %1 (%2)")
                                        .arg(personality.displayName, personality.keySequence);
    personality.presetExtension = IZNPlugin::productPresetExtension(*persona.presetProduct);
    personality.order = persona.order;
    personality.personaKind = persona.kind;
    return personality;
}

} // namespace

PCPlugin::PCPlugin(const IZNHostConfig *hostConfig, QObject *parent)
    : IZNPlugin(parent)
    , mHostConfig(hostConfig)
{
    setObjectName(QStringLiteral("PCPlugin"));
}

PCPlugin::~PCPlugin() = default;

QStringList PCPlugin::personaIDs(const IZNHostConfig *config)
{
    QStringList ids;
    if (!config)
        return ids;
    const bool suite = config->productIsPhotoSuite();
    const bool hdr = config->productIsHDR();
    const bool effects = config->productIsEffects();
    const bool portrait = config->productIsPortrait();
    const bool sky = config->productIsSkyReplacement();
    if (suite || hdr)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDDevelop));
    if (suite || effects || hdr || portrait || sky)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDLocalAdjustments));
    if (suite || portrait)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDExactoPortrait));
    if (suite || effects || hdr)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDExactoEffects));
    if (config->productIsHushline())
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDHushline));
    if (suite || sky)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDReplaceSky));
    return ids;
}

int PCPlugin::describe(TYLPluginInfo &info)
{
    describeEditingModule(info);
    info.setPluginID(ZNNDService::kZNTYLPluginIDProcess);
    info.displayName = tr("Edit");
    info.presetExtension = productPresetExtension(kZNProductExactoEffects);
    if (mHostConfig) {
        const IZNHostConfig &c = *mHostConfig;
        // The editor products may have their open document saved, closed or
        // replaced by the manager.
        info.canReplaceDocument = c.productIsPhotoSuite() || c.productIsEffects() || c.productIsHDR()
                                  || c.productIsPortrait() || c.productIsHushline() || c.productIsSkyReplacement();
    }

    // One personality per persona, in persona-id order as the controller
    // keeps them.
    QStringList ids = personaIDs(mHostConfig);
    std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    for (const QString &id : std::as_const(ids)) {
        for (const PersonaDescription &persona : kPersonas) {
            if (id == QLatin1String(*persona.id))
                info.addPersonality(describePersona(persona));
        }
    }
    return 0;
}

int PCPlugin::shutdown()
{
    return 0;
}

int PCPlugin::activate(TYLRunInfo &runInfo)
{
    const int result = IZNPlugin::activate(runInfo);
    if (result == 0 && !runInfo.photos.isEmpty())
        return showPhoto(runInfo.photos.first().location());
    return result;
}

int PCPlugin::openDoc2(ZNPhotoLocation *location, TYLRunInfo &)
{
    return showPhoto(location);
}

int PCPlugin::closeDoc2(TYLRunInfo &, int)
{
    // 1059: nothing was open.
    if (mShownPhoto.isEmpty())
        return 1059;
    mShownPhoto.clear();
    mShownKey = ZNExploreKey();
    return 0;
}

std::optional<TYLDocumentInfo> PCPlugin::currentDocumentInfo()
{
    if (mShownPhoto.isEmpty())
        return std::nullopt;
    return TYLDocumentInfo{mShownKey, mShownPhoto, QFileInfo(mShownPhoto).fileName()};
}

int PCPlugin::showPhoto(const ZNPhotoLocation *location)
{
    if (!location || location->path().isEmpty())
        return 1026;
    TYLHost *h = host();
    ZNCoreViewController *view = h ? h->activeViewController() : nullptr;
    if (!view)
        return 1003;
    const QString path = location->path().toString();
    const int result = view->showImageFile(path);
    if (result == 0) {
        mShownPhoto = path;
        mShownKey = location->exploreKey();
    }
    return result;
}

int PCPlugin::deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info)
{
    mLastAction = info.action();
    mLastExitMode = info.exitMode();
    const int result = IZNPlugin::deactivate(runInfo, info);
    // Leaving the module ends the run: the photo on show is put down.
    if (result == 0) {
        mShownPhoto.clear();
        mShownKey = ZNExploreKey();
    }
    return result;
}
