#include "platform/qtcore/services/ZNShortcutManager.h"

#include "platform/qtcore/services/IZNShortcutManagerListener.h"

#include <algorithm>

// Thin stand-in: keeps what it was initialised with; registering menus,
// buttons and key sequences comes with the main window.

ZNShortcutManager *ZNShortcutManager::instance()
{
    static ZNShortcutManager manager;
    return &manager;
}

int ZNShortcutManager::initialize(IZNShortcutSettings *settings, IZNStylesMgr *styles, const IZNHostConfig *hostConfig)
{
    mSettings = settings;
    mStyles = styles;
    mHostConfig = hostConfig;
    mInitialized = true;
    return 0;
}

void ZNShortcutManager::registerListener(IZNShortcutManagerListener *listener)
{
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void ZNShortcutManager::unregisterListener(IZNShortcutManagerListener *listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void ZNShortcutManager::notifyShortcutChanged(const QKeySequence &oldSequence, const QKeySequence &newSequence)
{
    // A copy: a listener may unregister while it hears.
    const std::vector<IZNShortcutManagerListener *> listeners = mListeners;
    for (IZNShortcutManagerListener *listener : listeners)
        listener->shortcutChanged(oldSequence, newSequence);
}
