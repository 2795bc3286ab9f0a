#pragma once

// The edit module as the module manager sees it: its plug-in object. It
// describes the module (the layered editor, with one personality per
// persona the edition offers) and follows its activations. The editor
// controller, document manager and document handling join it as they come;
// until then the module shows the photo it is given in the host's preview,
// read-only.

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
    // Shows the first photo handed over, when there is one.
    int activate(TYLRunInfo &runInfo) override;
    int deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info) override;
    // A photo picked while the module runs replaces the one on show.
    int openDoc2(ZNPhotoLocation *location, TYLRunInfo &runInfo) override;
    int closeDoc2(TYLRunInfo &runInfo, int exitMode) override;
    // The photo on show; empty when none.
    QString shownPhoto() const { return mShownPhoto; }
    std::optional<TYLDocumentInfo> currentDocumentInfo() override;

    // What the last deactivation was told: its action and exit mode.
    int lastDeactivateAction() const { return mLastAction; }
    int lastExitMode() const { return mLastExitMode; }

private:
    const IZNHostConfig *mHostConfig;
    int mLastAction = 0;
    int mLastExitMode = 0;
    QString mShownPhoto;
    ZNExploreKey mShownKey;

    int showPhoto(const ZNPhotoLocation *location);
};
