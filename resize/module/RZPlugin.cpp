#include "resize/module/RZPlugin.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLPluginInfo.h"

#include <QtCore/QCoreApplication>

namespace {

// A persona's personality; a persona the edition does not offer leaves it
// empty, and it gets no button.
TYLPluginPersonality personaPersonality(bool offered, const char *id, const QString &buttonName, CFStringRef product,
                                        const char *keySequence, double order, int kind)
{
    TYLPluginPersonality personality;
    if (!offered)
        return personality;
    personality.setPluginID(ZNNDService::kZNTYLPluginIDResize);
    personality.setPersonalityID(id);
    personality.buttonName = buttonName;
    personality.displayName = ZNCFStringToQString(product);
    personality.keySequence = QString::fromLatin1(keySequence);
    personality.presetExtension = IZNPlugin::productPresetExtension(kZNProductResize);
    personality.order = order;
    personality.personaKind = kind;
    return personality;
}

} // namespace

RZPlugin::RZPlugin(const IZNHostConfig *hostConfig, QObject *parent)
    : IZNPlugin(Vemo::kGroupButtonLayers | Vemo::kGroupButtonResize, parent)
    , mHostConfig(hostConfig)
{
    setObjectName(QStringLiteral("RZPlugin"));
}

RZPlugin::~RZPlugin() = default;

int RZPlugin::describe(TYLPluginInfo &info)
{
    describeEditingModule(info);
    info.setPluginID(ZNNDService::kZNTYLPluginIDResize);
    info.displayName = ZNCFStringToQString(kZNProductResize);
    info.doneText = tr("Done");
    info.doneToolTip = tr("Save the photo");
    info.cancelText = tr("Cancel");
    info.cancelToolTip = tr("Cancel the photo");
    info.presetExtension = productPresetExtension(kZNProductResize);
    info.asksBeforeCancel = false;
    // One personality per persona, in persona-id order: restore (the photo
    // suite only), resize (the suite and the resize product).
    const bool suite = mHostConfig && mHostConfig->productIsPhotoSuite();
    const bool resizeProduct = mHostConfig && mHostConfig->productIsResize();
    info.addPersonality(personaPersonality(suite, ZNNDService::kZNTYLPluginIDRestore,
                                           QCoreApplication::translate("PSPersona", "Restore"), kZNProductRestore,
                                           "Ctrl+Alt+8", 1.0, 3));
    info.addPersonality(personaPersonality(suite || resizeProduct, ZNNDService::kZNTYLPluginIDResize,
                                           QCoreApplication::translate("RZPersona", "Resize"), kZNProductResize,
                                           "Ctrl+Alt+7", 2.0, 2));
    return 0;
}

int RZPlugin::canSwitchPersonality(const std::string &personalityID, bool &allowed)
{
    Q_UNUSED(personalityID);
    allowed = false;
    return 0;
}

bool RZPlugin::isRestore() const
{
    return personalityID() == ZNNDService::kZNTYLPluginIDRestore;
}
