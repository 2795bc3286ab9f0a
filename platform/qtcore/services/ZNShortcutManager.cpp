#include "platform/qtcore/services/ZNShortcutManager.h"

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
