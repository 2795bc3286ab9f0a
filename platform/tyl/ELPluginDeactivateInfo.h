#pragma once

// What travels with a module's deactivation: why it ends (cancel or done),
// how, which module and personality are left, and what the module leaves
// behind for the next one (its document controller and a preset). A value
// type: copies share the document controller and the preset, each copy
// holding references of its own.
//
// The document controller is any reference-counted object; the edit
// modules hand over their stack document controller.

#include "platform/core/CBaseCore.h"

#include <QtCore/QMetaType>

#include <string>

class TYLPreset;

class ELPluginDeactivateInfo
{
public:
    enum Action : int { kActionNone = 0, kActionCancel = 1, kActionDone = 2 };

    ELPluginDeactivateInfo() = default;
    ELPluginDeactivateInfo(const ELPluginDeactivateInfo &other);
    ELPluginDeactivateInfo &operator=(const ELPluginDeactivateInfo &other);
    virtual ~ELPluginDeactivateInfo();

    int action() const { return mAction; }
    void setAction(int action) { mAction = action; }
    // A TYLExitMode: 1 finishing, 3 quitting without another module, 4
    // application shutdown.
    int exitMode() const { return mExitMode; }
    void setExitMode(int mode) { mExitMode = mode; }
    const std::string &pluginID() const { return mPluginID; }
    void setPluginID(const std::string &id) { mPluginID = id; }
    const std::string &personalityID() const { return mPersonalityID; }
    void setPersonalityID(const std::string &id) { mPersonalityID = id; }

    CBaseCore *documentController() const { return mDocCtrlr; }
    // Takes a reference to the new controller before giving up the old one;
    // null clears it.
    void setDocCtrlr(CBaseCore *docCtrlr);

    // The preset of the deactivation, made empty on first use; the info
    // keeps the reference.
    TYLPreset *preset();
    bool hasPreset() const { return mPreset != nullptr; }

private:
    int mAction = kActionNone;
    int mExitMode = 0;
    std::string mPluginID;
    CBaseCore *mDocCtrlr = nullptr;
    TYLPreset *mPreset = nullptr;
    std::string mPersonalityID;
};

Q_DECLARE_METATYPE(ELPluginDeactivateInfo)
