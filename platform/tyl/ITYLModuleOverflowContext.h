#pragma once

// What the active module decides about the entries of the "More" menu: which
// of them are shown and enabled, and what the numbered commands do. The
// module controllers implement it; the overflow control asks it each time
// the menu is about to open.

#include <QtCore/QHash>

#include <utility>

class ITYLModuleOverflowContext
{
public:
    // Command id to (enabled, visible).
    using CommandStates = QHash<int, std::pair<bool, bool>>;

    virtual ~ITYLModuleOverflowContext() = default;

    // Sets the flags of the ids the module knows; the others keep what they
    // came with (disabled and hidden).
    virtual void validateCommands(CommandStates &states) = 0;
    virtual void runCommand(int commandID) = 0;
};
