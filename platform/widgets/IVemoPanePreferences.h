#pragma once

// Where pane containers keep which panes the user hid and which are
// expanded. Reference counted: containers hold the object they are given.

#include "platform/core/CBaseCore.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class IVemoPanePreferences : public CBaseCore
{
public:
    ~IVemoPanePreferences() override = default;

    virtual bool isPaneUserHidden(const QString &paneName) const = 0;
    virtual void setPaneUserHidden(const QString &paneName, bool hidden) = 0;
    virtual void setPaneExpanded(const QString &group, const QString &paneName, bool expanded) = 0;
    // True with expanded set when a state is kept for the pane; false with
    // expanded untouched otherwise.
    virtual bool paneExpanded(const QString &group, const QString &paneName, bool &expanded) const = 0;
};

Q_DECLARE_INTERFACE(IVemoPanePreferences, "com.corvel.IVemoPanePreferences")
