#pragma once

// What a module remembers about one photo it hands to another module: two
// values whose meaning belongs to the module that made them (the browse
// module keeps the folder it showed and its view kind), so that the module
// can restore its state when the photo comes back. Reference counted.

#include "platform/core/CBaseCore.h"

#include <QtCore/QVariant>

class TYLDocContext : public CBaseCore
{
public:
    TYLDocContext() = default;
    TYLDocContext(const QVariant &first, const QVariant &second);

    QVariant first() const { return mFirst; }
    QVariant second() const { return mSecond; }
    void setFirst(const QVariant &value) { mFirst = value; }
    void setSecond(const QVariant &value) { mSecond = value; }

protected:
    ~TYLDocContext() override;

private:
    QVariant mFirst;
    QVariant mSecond;
};
