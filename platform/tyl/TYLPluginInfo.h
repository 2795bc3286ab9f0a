#pragma once

// What a module says about itself when asked to describe itself: its ids,
// names, module button, personalities and the switches that tell the module
// manager and the main window how to treat it.

#include "platform/tyl/TYLPluginPersonality.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <string>

// Environment types: which page of the main window's module stack shows a
// module.
enum TYLPluginEnvironment : int {
    kTYLPluginEnvironmentLayers = 0,
    kTYLPluginEnvironmentBrowse = 1,
    kTYLPluginEnvironmentBrowseLight = 2,
    kTYLPluginEnvironmentHome = 3,
};

class TYLPluginInfo
{
public:
    void setPluginID(const std::string &id) { pluginID = id; }
    void addPersonality(const TYLPluginPersonality &personality) { personalities.append(personality); }

    std::string pluginID;
    QString displayName;
    // The module's own button; without a name it has none.
    QString buttonName;
    QString keySequence;
    QList<TYLPluginPersonality> personalities;
    int pluginEnvironmentType = kTYLPluginEnvironmentLayers;
    // A modal module's editing must be finished before photos are opened
    // elsewhere or another module is chosen.
    bool modal = true;
    bool secondFlag = false;
    // Extension (no dot) of the module's preset files; empty when none.
    QString presetExtension;

    // Texts that replace the manager's Done and Cancel texts and tool tips.
    std::optional<QString> doneText;
    std::optional<QString> cancelText;
    std::optional<QString> doneToolTip;
    std::optional<QString> cancelToolTip;

    bool showsResetAll = false;
    bool showsSyncAll = false;
    bool showsFinishButtons = false;
    bool asksBeforeCancel = false;
    // An editing module: the main window is asked before switching to it and
    // the finish texts are computed for it.
    bool isEditingModule = false;
    bool hasNoSettingsStore = false;
    // The manager may save, close or replace the module's open document.
    bool canReplaceDocument = false;
    bool takesPhotos = false;
    bool needsShutdown = false;
    // 1 when the module's tool manager wants the host's view controller.
    int wantsViewController = 0;
};
