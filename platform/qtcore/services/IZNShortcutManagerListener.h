#pragma once

class QKeySequence;

// Hears when a shortcut moves from one key sequence to another.
class IZNShortcutManagerListener
{
public:
    virtual ~IZNShortcutManagerListener() = default;
    virtual void shortcutChanged(const QKeySequence &oldSequence, const QKeySequence &newSequence) = 0;
};
