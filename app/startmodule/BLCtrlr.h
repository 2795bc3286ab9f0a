#pragma once

// The start module's controller: where photos given to a single-purpose
// edition turn into opened documents.

#include "platform/widgets/VemoFilmstripControllerFactory.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

class ZNPhotoLocation;

class BLCtrlr
{
public:
    virtual ~BLCtrlr() = default;

    // The one controller, made on first use.
    static BLCtrlr *sharedInstance();
    // Puts another controller in its place (null: back to the built-in
    // one); the caller keeps ownership.
    static void setSharedInstance(BLCtrlr *controller);

    // The filmstrip controller of the editions that edit photos one by one:
    // a factory that makes a ZNStandaloneEditFilmstripController on the
    // strip's view and model, with the strip as its parent.
    static VemoFilmstripControllerFactory createStandaloneFilmstripController();

    // Opens photos and the photos directly inside folders (files only, no
    // links, supported image types, by name), in order. Each is recorded in
    // the catalog; paths the catalog cannot take are skipped silently. The
    // found photos go to the main window's filmstrip, the first in front.
    // Returns the paths opened.
    virtual QStringList openFiles(const QStringList &paths);

    // Opens found photos in the edition's module (the noise-reduction
    // personality of the edit module here).
    void openLocations(const QList<ZNPhotoLocation *> &locations);

    // The photo paths a list of paths stands for: files as given, folders
    // by their supported image files.
    static QStringList expandFolders(const QStringList &paths);
};
