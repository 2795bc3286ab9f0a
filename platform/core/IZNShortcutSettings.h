#pragma once

// Where the shortcut manager keeps the user's choice of shortcut set and the
// state of the shortcut editor. The application's settings store implements
// it.

#include <QtCore/QObject>
#include <QtCore/QString>

class IZNShortcutSettings
{
public:
    virtual ~IZNShortcutSettings() = default;

    // Id of the shortcut set in use; empty for the default set.
    virtual QString shortcutStyleID() const = 0;
    virtual void setShortcutStyleID(const QString &styleID) = 0;
    // Whether the shortcut editor shows every group expanded.
    virtual bool shortcutExpandAll() const = 0;
    virtual void setShortcutExpandAll(bool expandAll) = 0;
};

Q_DECLARE_INTERFACE(IZNShortcutSettings, "com.corvel.IZNShortcutSettings")
