#pragma once

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>

// The client of a styles manager.
class IZNStyleMgrDelegate
{
public:
    virtual ~IZNStyleMgrDelegate() = default;

    // The style the client's settings came from; empty when none.
    virtual QString currentStyleID() const = 0;
    virtual void setCurrentStyleID(const QString &uuid) = 0;
    // The client's current settings as style data (one reference for the
    // caller). 0 on success.
    virtual int currentStyleData(CFDataRef &data) = 0;
    virtual bool matchesStyleData(CFDataRef data) const = 0;
    virtual void styleDataApplied(CFDataRef data) = 0;
    // The client shows the current style's name and whether it was changed.
    virtual void styleStateChanged(const QString &uuid, const QString &name, bool modified) = 0;
    virtual QString defaultStyleID() const = 0;
};
