#pragma once

// The keyboard-shortcut registry of the main window and the modules.

#include <vector>

class IZNShortcutManagerListener;
class IZNShortcutSettings;
class QKeySequence;
class IZNStylesMgr;
class IZNHostConfig;

class ZNShortcutManager {
public:
    static ZNShortcutManager *instance();

    int initialize(IZNShortcutSettings *settings, IZNStylesMgr *styles, const IZNHostConfig *hostConfig);
    bool isInitialized() const { return mInitialized; }
    IZNShortcutSettings *settings() const { return mSettings; }
    // Listeners are not owned; each is registered once.
    void registerListener(IZNShortcutManagerListener *listener);
    void unregisterListener(IZNShortcutManagerListener *listener);
    // Tells every listener that a shortcut changed keys.
    void notifyShortcutChanged(const QKeySequence &oldSequence, const QKeySequence &newSequence);

private:
    ZNShortcutManager() = default;
    bool mInitialized = false;
    IZNShortcutSettings *mSettings = nullptr;
    IZNStylesMgr *mStyles = nullptr;
    const IZNHostConfig *mHostConfig = nullptr;
    std::vector<IZNShortcutManagerListener *> mListeners;
};
