#include "app/modules/VemoModuleButton.h"

VemoModuleButton::VemoModuleButton(const std::string &pluginID, const std::string &personalityID, QWidget *parent)
    : VemoToolButton(parent)
    , mPluginID(pluginID)
    , mPersonalityID(personalityID)
{
    setCheckable(true);
    setObjectName(QString::fromStdString(personalityID.empty() ? pluginID : personalityID));
}
