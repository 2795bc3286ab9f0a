#pragma once

// The strip of photo thumbnails under the module area: one row of cells,
// scrolled sideways, each showing a photo's thumbnail and file name. The
// strip owns its model (the photos), its view (the widget) and its
// controller (selection, mouse and keys); the owner chooses the controller
// with initController or initDefaultController.

#include "platform/widgets/VemoFilmstripControllerFactory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QWidget;

class VemoFilmstrip : public QObject
{
    Q_OBJECT
public:
    explicit VemoFilmstrip(QObject *parent = nullptr);
    // Deletes the view unless a layout or splitter took it.
    ~VemoFilmstrip() override;

    // The widget that goes into a layout or splitter.
    QWidget *viewWidget() const;
    VemoGraphicsView *view() const;
    VemoFilmstripModel *model() const { return mModel; }
    // Null until one of the init functions ran (or a convenience function
    // below needed one and made the default).
    VemoFilmstripController *controller() const;

    // Replaces the controller by the one the factory makes; the selection
    // and the leader carry over. 1026 for an empty factory, 1016 when it
    // made none (the strip then keeps its controller).
    int initController(const VemoFilmstripControllerFactory &factory);
    int initDefaultController();

    // Conveniences for owners that only show files.
    // Appends a photo unless it is already in the strip; returns its row.
    // Beside a leader's photos it stays until the leader's list is loaded
    // again.
    int addPhoto(const QString &path);
    QStringList photos() const;
    // Makes the photo the only selected one.
    void selectPhoto(const QString &path);
    // The most-selected photo; empty when none.
    QString currentPhoto() const;

signals:
    // The most-selected photo changed (to empty when none is selected).
    void currentPhotoChanged(const QString &path);

private:
    VemoFilmstripController *ensureController();
    void onSelectionChanged();

    VemoFilmstripModel *mModel = nullptr;
    QPointer<VemoGraphicsView> mView;
    QPointer<VemoFilmstripController> mController;
    QString mCurrent;
};
