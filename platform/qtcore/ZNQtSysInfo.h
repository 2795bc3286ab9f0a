#pragma once

// What the program asks about the platform it runs on and how it was built.

#include <QtCore/QString>

class QKeySequence;

class ZNQtSysInfo
{
public:
    static bool isMacPlatform();
    static bool isWinPlatform();
    static bool isWindowsPlatform() { return isWinPlatform(); }
    static bool isLinuxPlatform();
    // A macOS release test; false elsewhere.
    static bool catalinaOrGreater();
    static bool windowOpacitySupported();

    static bool isDebugBuild();
    static bool isReleaseBuild() { return !isDebugBuild(); }

    // "Linux" style product name, version and kernel build.
    static QString osName();
    static QString osVersionString();
    static QString osBuildVersion();
    static QString cpuDescription();
    // The machine's model and maker as the firmware reports them; empty
    // when unreadable.
    static QString hwModel();
    static QString hwManufacture();

    static QKeySequence minimizeScreenKeySequence();
    static QKeySequence fullScreenKeySequence();
};
