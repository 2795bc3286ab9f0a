#pragma once

// A module button: a checkable tool button that switches to one module, or
// to one personality of a module.

#include "platform/widgets/VemoToolButton.h"

#include <string>

class VemoModuleButton : public VemoToolButton
{
    Q_OBJECT
public:
    VemoModuleButton(const std::string &pluginID, const std::string &personalityID, QWidget *parent = nullptr);

    const std::string &pluginID() const { return mPluginID; }
    // Empty for the module's own button.
    const std::string &personalityID() const { return mPersonalityID; }

private:
    std::string mPluginID;
    std::string mPersonalityID;
};
