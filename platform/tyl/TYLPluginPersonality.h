#pragma once

// One personality of a module as the module describes it: a variant with an
// id, a name and (when it has a button name) a module button of its own.

#include <QtCore/QString>

#include <string>

struct TYLPluginPersonality
{
    // The module that runs the personality.
    std::string pluginID;
    std::string personalityID;
    QString displayName;
    // The module button's text; without one the personality gets no button.
    QString buttonName;
    QString buttonToolTip;
    // The button's shortcut in QKeySequence's portable text form.
    QString keySequence;
    // The shortcut manager's key id of the button's shortcut, or -1.
    int shortcutKeyID = -1;
    // Buttons of personalities stand in ascending order of this value.
    double order = 0.0;
    // Extension (no dot) of the personality's preset files.
    QString presetExtension;
    // The persona kind number (develop 0 ... sky 7), -1 when none.
    int personaKind = -1;

    void setPluginID(const std::string &id) { pluginID = id; }
    void setPersonalityID(const std::string &id) { personalityID = id; }
};
