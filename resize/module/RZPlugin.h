#pragma once

// The resize module as the module manager sees it: its plug-in object. One
// object serves the resize module proper and the restore module; the run's
// personality chooses. It describes the module and follows its
// activations; the resize controller and its documents join it as they
// come.

#include "platform/tyl/IZNPlugin.h"

class IZNHostConfig;

class RZPlugin : public IZNPlugin
{
    Q_OBJECT
public:
    explicit RZPlugin(const IZNHostConfig *hostConfig, QObject *parent = nullptr);
    ~RZPlugin() override;

    int describe(TYLPluginInfo &info) override;
    // The module changes personality only through a new activation.
    int canSwitchPersonality(const std::string &personalityID, bool &allowed) override;
    // Whether the running personality is restore.
    bool isRestore() const;

private:
    const IZNHostConfig *mHostConfig;
};
