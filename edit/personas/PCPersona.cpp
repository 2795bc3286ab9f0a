#include "edit/personas/PCPersona.h"

#include "edit/controller/PCController.h"
#include "edit/personas/PCPersonas.h"
#include "edit/personas/PCSubView.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginPersonality.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeySequence>

namespace {

constexpr int kErrCancelled = 1007;

// The products whose window keeps its left panel (presets and filters).
bool isLeftPanelProduct(const IZNHostConfig *config)
{
    return config
           && (config->productIsPhotoSuite() || config->productIsEffects() || config->productIsResize()
               || config->productIsHDR() || config->productIsPortrait() || config->productIsKeyword());
}

} // namespace

PCPersona *PCPersona::create(const std::string &personaID)
{
    return PCPersonas::create(personaID);
}

PCPersona::~PCPersona()
{
    if (mSubView)
        mSubView->Release();
}

int PCPersona::logFailure(int code, int line) const
{
    return ZNLogFailure(code, kLogSource, line);
}

int PCPersona::applyEditionFlag()
{
    if (mHost) {
        auto *controller = dynamic_cast<PCController *>(mController);
        mHost->setLeftPanelVisible(isLeftPanelProduct(controller ? controller->hostConfig() : nullptr));
    }
    return 0;
}

int PCPersona::activate()
{
    mActive = true;
    if (!mSubView)
        return 0;
    const int result = mSubView->didActivate();
    if (result != 0 && result != kErrCancelled)
        logFailure(result, __LINE__);
    return result;
}

int PCPersona::deactivate()
{
    mActive = false;
    if (!mSubView)
        return 0;
    const int result = mSubView->willDeactivate();
    if (result != 0 && result != kErrCancelled)
        logFailure(result, __LINE__);
    return result;
}

int PCPersona::finalConfiguration()
{
    return 0;
}

bool PCPersona::isDevelop() const
{
    return mPersonaID == ZNNDService::kZNTYLPluginIDDevelop;
}

bool PCPersona::isEffects() const
{
    return mPersonaID == ZNNDService::kZNTYLPluginIDExactoEffects;
}

bool PCPersona::isHushline() const
{
    return mPersonaID == ZNNDService::kZNTYLPluginIDHushline;
}

void PCPersona::describeCommon(TYLPluginPersonality *personality, const char *keySequence, const QString &buttonName,
                               const char *tipContext, const QString &presetExtension, double order)
{
    const QString keys = QKeySequence(QString::fromLatin1(keySequence)).toString(QKeySequence::PortableText);
    personality->setPluginID(ZNNDService::kZNTYLPluginIDProcess);
    personality->setPersonalityID(mPersonaID);
    personality->displayName = productName();
    personality->buttonName = buttonName;
    if (tipContext)
        personality->buttonToolTip
            = QCoreApplication::translate(tipContext, "Switch to %1 (%2)").arg(personality->displayName, keys);
    personality->keySequence = keys;
    personality->presetExtension = presetExtension;
    personality->order = order;
}
