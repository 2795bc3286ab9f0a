#pragma once

// The HDR edition's module as the module manager sees it: its plug-in
// object. It has no page of its own: an activation hands the paths of the
// photos it was given to the photo handler (the start module's controller,
// which merges several photos and opens a single one), once the module
// switch has completed. Deleting the temporary result that a catalog host
// asked for when its wizard completes is left out: the host-catalog conduit
// and the plug-in wizard do not report their runs to this module yet.

#include "platform/tyl/TYLPluginBase.h"

#include <QtCore/QStringList>

#include <functional>

class BRHDRPlugin : public TYLPluginBase
{
    Q_OBJECT
public:
    using PhotoHandler = std::function<void(const QStringList &paths)>;

    explicit BRHDRPlugin(QObject *parent = nullptr);
    ~BRHDRPlugin() override;

    // Where the paths of each activation go; without one they are dropped.
    void setPhotoHandler(PhotoHandler handler) { mPhotoHandler = std::move(handler); }

    int describe(TYLPluginInfo &info) override;
    // Collects the paths of the run's photos that have a location (an
    // empty list when none has) and sends them on after the activation has
    // returned. 0.
    int activate(TYLRunInfo &runInfo) override;

signals:
    void activateHdrPluginSignal(const QStringList &inPhotosForHdr);

public slots:
    // Hands the paths to the photo handler.
    void activateHdrPluginSlot(const QStringList &inPhotosForHdr);

private:
    PhotoHandler mPhotoHandler;
};
