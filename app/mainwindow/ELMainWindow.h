#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QMainWindow>

class ELToolbox;
class ZNQtPath;
class QLabel;
class ZNBackgroundTaskMgr;

// The program's main window, host of the modules.
class ELMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window without showing it.
    ELMainWindow(ZNBackgroundTaskMgr *backgroundTaskMgr, ELToolbox *toolbox, QWidget *parent = nullptr);
    ~ELMainWindow() override;

    // Title, geometry and frame; 0 or an error code.
    int initializeWindow();
    // Contents, modules and services; from here on the window receives the
    // application's file-open requests. 0 or an error code.
    int appDidFinishLaunching();
    // Passes the host configuration's plug-ins flag on to the window's parts.
    void updatePluginsFeature();
    // Stops timers, views and modules so that the window can be deleted.
    void shutdown();
    bool isShuttingDown() const { return m_shuttingDown; }

    // The argument list of the last file-open request, as received.
    QStringList lastOpenRequest() const { return m_lastOpenRequest; }
    // The photos opened so far, in order.
    QStringList openedPhotos() const { return m_openedPhotos; }

public slots:
    void onLogoutAndQuitApp();
    // One file-open request: names of photos, folders, presets and module
    // files, and the request's markers.
    void fileOpen(const QStringList &arguments);

private:
    void recordInCatalog(const ZNQtPath &path);

    ZNBackgroundTaskMgr *m_backgroundTaskMgr;
    ELToolbox *m_toolbox;
    QLabel *m_placeholder = nullptr;
    QStringList m_lastOpenRequest;
    QStringList m_openedPhotos;
    bool m_pluginsEnabled = true;
    bool m_shuttingDown = false;
};
