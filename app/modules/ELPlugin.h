#pragma once

// The module manager's record of one module: the module's plug-in
// interface, the information the module describes itself with, the module
// buttons built from it, the run information handed to the module and a
// configuration record. Everything else in the program identifies a module
// through its ELPlugin. Reference counted; the manager's list holds it.

#include "platform/core/CBaseCore.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLRunInfo.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>
#include <string>

class ELPluginConfig;
class QAbstractButton;
class QLibrary;
class TYLPluginInterface;
class TYLSettings;

class ELPlugin : public CBaseCore
{
public:
    // A button that switches to the module, or to one personality of it.
    // The module toolbar owns placed buttons; an entry whose button is gone
    // holds null.
    struct ModuleButton
    {
        QPointer<QAbstractButton> button;
        std::string pluginID;
        std::string personalityID;
    };

    ELPlugin();

    // Stores the module and lets it describe itself (its result is not
    // looked at). An owned module is deleted with the wrapper.
    void setInterface(TYLPluginInterface *module, bool owned = false);
    TYLPluginInterface *pluginInterface() const { return mInterface; }

    // Completes a built-in module: marks it ready and builds its buttons,
    // personalities first. 0.
    int initBuiltIn();
    // Loads a module bundle: a shared library exporting GetAPIVersion and
    // CreateInstance. Accepts only interface version 326 and a module that
    // names its plug-in id; then completes it as initBuiltIn does. 0, or -1
    // with a translated reason in errorText.
    int load(const QString &path, QString &errorText);
    QString bundlePath() const;

    const TYLPluginInfo &pluginInfo() const { return mInfo; }
    const std::string &pluginID() const { return mInfo.pluginID; }
    QString displayName() const { return mInfo.displayName; }
    TYLRunInfo &runInfo() { return mRunInfo; }
    const TYLRunInfo &runInfo() const { return mRunInfo; }
    ELPluginConfig *config() const { return mConfig; }
    // Whether the module has been made ready (built in, or a bundle that
    // loaded).
    bool builtInFlag() const;
    // Set when the module's last start-up failed: it is never switched to.
    bool startupFailed() const { return mStartupFailed; }
    void setStartupFailed(bool failed) { mStartupFailed = failed; }

    // A copy of the button list.
    QList<ModuleButton> moduleButtons() const { return mButtons; }
    bool hasModuleButtons() const { return !mButtons.isEmpty(); }
    // Adds a button made elsewhere, which stays its maker's.
    void addModuleButton(QAbstractButton *button, const std::string &pluginID, const std::string &personalityID);
    bool hasPersonalities() const { return !mInfo.personalities.isEmpty(); }

    // The settings store the module was started with; the wrapper owns it.
    void setSettings(TYLSettings *settings);
    TYLSettings *settings() const { return mSettings.get(); }

    // Kind tests: the plug-in id against the module ids, byte for byte.
    bool isBrowsePlugin() const;
    bool isBrowseLightPlugin() const;
    bool isBrowseOrBrowseLightPlugin() const;
    bool isHomePlugin() const;
    bool isExactoLayersPlugin() const;
    bool isHdrPlugin() const;
    bool isProcessPlugin() const;
    bool isResizePlugin() const;

    // Display-name order (case-sensitive): below 0, 0 or above 0.
    static int compareDisplayNames(const ELPlugin *a, const ELPlugin *b);

protected:
    ~ELPlugin() override;

private:
    void buildModuleButtons();

    TYLPluginInterface *mInterface = nullptr;
    bool mOwnsInterface = false;
    TYLPluginInfo mInfo;
    QList<ModuleButton> mButtons;
    QList<QPointer<QAbstractButton>> mMadeButtons;
    TYLRunInfo mRunInfo;
    ELPluginConfig *mConfig = nullptr;
    std::unique_ptr<TYLSettings> mSettings;
    std::unique_ptr<QLibrary> mLibrary;
    bool mStartupFailed = false;
};
