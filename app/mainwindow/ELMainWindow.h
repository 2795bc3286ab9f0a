#pragma once

#include <QtWidgets/QMainWindow>

class ELToolbox;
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
    // Contents, modules and services; 0 or an error code.
    int appDidFinishLaunching();
    // Passes the host configuration's plug-ins flag on to the window's parts.
    void updatePluginsFeature();
    // Stops timers, views and modules so that the window can be deleted.
    void shutdown();
    bool isShuttingDown() const { return m_shuttingDown; }

public slots:
    void onLogoutAndQuitApp();

private:
    ZNBackgroundTaskMgr *m_backgroundTaskMgr;
    ELToolbox *m_toolbox;
    bool m_pluginsEnabled = true;
    bool m_shuttingDown = false;
};
