#pragma once

// The edit module as the module manager sees it: its plug-in object. It
// describes the module (the layered editor, with one personality per
// persona the edition offers) and follows its activations. The editor
// controller, document manager and document handling join it as they come;
// until then the module opens no document.

#include "platform/tyl/IZNPlugin.h"

#include <QtCore/QStringList>

class IZNHostConfig;

class PCPlugin : public IZNPlugin
{
    Q_OBJECT
public:
    // The product set of the host configuration decides the personas.
    explicit PCPlugin(const IZNHostConfig *hostConfig, QObject *parent = nullptr);
    ~PCPlugin() override;

    // The persona ids the edition offers, in creation order.
    static QStringList personaIDs(const IZNHostConfig *hostConfig);

    int describe(TYLPluginInfo &info) override;
    int shutdown() override;
    int deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info) override;

    // What the last deactivation was told: its action and exit mode.
    int lastDeactivateAction() const { return mLastAction; }
    int lastExitMode() const { return mLastExitMode; }

private:
    const IZNHostConfig *mHostConfig;
    int mLastAction = 0;
    int mLastExitMode = 0;
};
