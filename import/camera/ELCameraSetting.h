#pragma once

// One entry of a camera value table: the number the capture server uses
// for a property value, and the text shown for it (with a separate text
// for Nikon bodies where it differs). Reference counted.

#include "platform/core/CBaseCore.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

class ELCameraSetting : public CBaseCore
{
public:
    enum Make : int { kMakeCanon = 0, kMakeNikon = 1 };

    ELCameraSetting() = default;

    // Reads "value", "text" and "text_nikon" from one entry dictionary.
    // Always 0.
    int load(const QVariantMap &entry);

    int value() const { return mValue; }
    QString text() const { return mText; }
    QString nikonText() const { return mNikonText; }
    // The text for a camera make: Canon the text, Nikon its own text when
    // it has one, any other make an empty text.
    QString displayName(int make) const;

protected:
    ~ELCameraSetting() override = default;

private:
    int mValue = 0;
    QString mText;
    QString mNikonText;
};
