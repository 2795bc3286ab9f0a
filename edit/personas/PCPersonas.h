#pragma once

// The personas of the edit module: develop, noise reduction and local
// adjustments with their own behaviour, and the effects, portrait and sky
// tabs, which for now describe themselves and show an empty sub-view.

#include "edit/personas/PCPersona.h"

namespace PCPersonas {
// A new persona for the id (one reference); null for an unknown id.
PCPersona *create(const std::string &personaID);
} // namespace PCPersonas

class DPPersona : public PCPersona
{
public:
    DPPersona();
    PCSubView *createSubView() override;
    void describePersonality(TYLPluginInfo *info, TYLPluginPersonality *personality) override;
    QString productName() const override;
    CFStringRef productID() const override;
    void resetSettings() override;
    int applyEditionFlag() override;
    // A new document without settings of its own, on a host that does not
    // correct raw lenses itself, starts with the lens correction off.
    int finalConfiguration() override;
};

class HLPersona : public PCPersona
{
public:
    HLPersona();
    PCSubView *createSubView() override;
    void describePersonality(TYLPluginInfo *info, TYLPluginPersonality *personality) override;
    QString productName() const override;
    CFStringRef productID() const override;
    void resetSettings() override;
};

class LAPersona : public PCPersona
{
public:
    LAPersona();
    PCSubView *createSubView() override;
    void describePersonality(TYLPluginInfo *info, TYLPluginPersonality *personality) override;
    QString productName() const override;
    CFStringRef productID() const override;
    void resetSettings() override;
    int applyEditionFlag() override;
};
