#pragma once

// The keyboard-shortcut registry of the main window and the modules.

class IZNShortcutSettings;
class IZNStylesMgr;
class IZNHostConfig;

class ZNShortcutManager {
public:
    static ZNShortcutManager *instance();

    int initialize(IZNShortcutSettings *settings, IZNStylesMgr *styles, const IZNHostConfig *hostConfig);
    bool isInitialized() const { return mInitialized; }
    IZNShortcutSettings *settings() const { return mSettings; }

private:
    ZNShortcutManager() = default;
    bool mInitialized = false;
    IZNShortcutSettings *mSettings = nullptr;
    IZNStylesMgr *mStyles = nullptr;
    const IZNHostConfig *mHostConfig = nullptr;
};
