#pragma once

// When a module button is enabled: the rule the module manager applies to
// every module button after each activation and deactivation, as a function
// of the moment (what the active module would hand over, whether a host
// application's round trip runs, ...) and of the button's module. Kept
// apart from the manager so that the rule can be read and checked on its
// own.

#include <string>

namespace ELModuleButtonRules {

// The modules the rule tells apart.
enum class ModuleKind { Other, Browse, Start, Home, Layers, Resize };

// What holds at the moment the buttons are updated.
struct Moment
{
    // The caller asks for the buttons to be enabled at all.
    bool enable = true;
    // 0 disables the buttons of editing modules with personalities.
    int allowPersonalities = -1;
    // False while an image editor's round trip works on a smart object.
    bool switchAllowed = true;

    // The keys the active module would hand over.
    bool hasKeys = false;
    bool analog = false;          // some key is a photo
    bool single = false;          // exactly one key
    bool firstKeyIsStack = false;
    // The active module has an open document.
    bool document = false;

    // An image editor's round trip (or the plug-in wizard's run) is going.
    bool hostRun = false;
    // The round trip's host can take a resized photo (true without one).
    bool hostSupportsResize = true;
    // The outside catalog application the program runs for; 0 for none.
    int conduitHostKind = 0;

    // The active module (Other also when none is active) and its
    // personality.
    ModuleKind active = ModuleKind::Other;
    std::string activePersonalityID;
};

// One button and its module.
struct Button
{
    ModuleKind module = ModuleKind::Other;
    bool editingModule = false;
    bool hasPersonalities = false;
    std::string personalityID;
};

enum class Decision { Keep, Enable, Disable };

Decision decide(const Moment &moment, const Button &button);

} // namespace ELModuleButtonRules
