#pragma once

// Connects the export manager and the export runner to the application:
// the settings they read and write, the edition, analytics, the main
// window, the module switch and the runner's hooks. The main window calls
// it while it starts its services, before the export manager's set-up.

class ELMainWindow;
class ELSettings;

void ELInstallExportEnvironment(ELMainWindow *window, ELSettings *settings);
