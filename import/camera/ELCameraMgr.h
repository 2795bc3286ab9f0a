#pragma once

// The single object through which the program shoots tethered: it talks to
// the outside capture server, keeps the camera value tables that give the
// camera's property numbers their texts, and tells the tethered-shooting
// pane what the camera does. The main window makes it at start-up and
// initialises it once; tethering itself starts from the pane.

#include "platform/core/ZNProduct.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QThread>

class ELCameraSettings;
class QWidget;

class ELCameraMgr : public QThread
{
    Q_OBJECT

public:
    // Made on first use (GUI thread), never destroyed before the process
    // ends.
    static ELCameraMgr *sharedInstance();

    // The value tables, in loading order.
    static const QStringList &settingsTableFiles();
    // The camera properties taken over from the server's change messages.
    static const QStringList &watchedPropertyKeys();

    // Keeps the window that parents the manager's message boxes and loads
    // the value tables. 0 or the first table's error (logged).
    int initialize(QWidget *host);
    QWidget *host() const { return mHost; }

    // Loads every table and files it under its field key (the error table
    // under the empty key). The first table that fails ends the loading
    // with its error (logged); the tables loaded before it stay.
    int loadSettingsTables();
    // The table of a camera record field, or null.
    ELCameraSettings *settingsForField(const QString &fieldKey) const { return mTables.value(fieldKey); }
    QStringList tableFieldKeys() const { return mTables.keys(); }

    // The folder the capture server saves pictures into, as last set.
    ZNQtPath pictureFolder() const { return mPictureFolder; }

signals:
    void emergencyShutdown();
    void cameraConnected(QString inCameraID);
    void cameraDisconnected(QString inCameraID);
    void cameraSettingsChanged(QString inCameraID, QStringList inFields);
    void cameraAdded();
    void imagesAdded(QStringList inPaths);

private:
    ELCameraMgr();
    ~ELCameraMgr() override;

    ZNProductRef mProduct = nullptr;
    quint32 mServerProcessID = 0;
    bool mStop = false;
    QPointer<QWidget> mHost;
    bool mBatteryWarned = false;
    int mPreviewWidth = 500;
    int mPreviewHeight = 500;
    QMap<QString, ELCameraSettings *> mTables; // one reference each
    ZNQtPath mPictureFolder;
};
