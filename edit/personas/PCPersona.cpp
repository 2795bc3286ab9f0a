#include "edit/personas/PCPersona.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/IZNPlugin.h"
#include "platform/tyl/TYLPluginPersonality.h"

#include <QtCore/QCoreApplication>

#include <cstring>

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

} // namespace

PCPersona *PCPersona::create(const std::string &personaID)
{
    for (int i = 0; i < int(std::size(kPersonas)); ++i) {
        if (personaID == *kPersonas[i].id)
            return new PCPersona(personaID, *kPersonas[i].product, i);
    }
    return nullptr;
}

PCPersona::PCPersona(const std::string &id, CFStringRef product, int index)
    : mID(id)
    , mProduct(product)
    , mIndex(index)
{
}

QString PCPersona::productName() const
{
    return ZNCFStringToQString(mProduct);
}

bool PCPersona::isEffects() const
{
    return mID == ZNNDService::kZNTYLPluginIDExactoEffects;
}

bool PCPersona::isDevelop() const
{
    return mID == ZNNDService::kZNTYLPluginIDDevelop;
}

bool PCPersona::isHushline() const
{
    return mID == ZNNDService::kZNTYLPluginIDHushline;
}

int PCPersona::finalConfiguration(TYLRunInfo *)
{
    return 0;
}

void PCPersona::fillPersonality(TYLPluginPersonality &personality) const
{
    const PersonaDescription &persona = kPersonas[mIndex];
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
}
