#pragma once

// Parts of an edit stack as the editor switches, copies and resets them
// (one flag per part, each part one group of the stack), and the texts of
// their undo steps.

#include <QtCore/QString>
#include <QtCore/QStringList>

class PCStackSettings
{
public:
    enum Part : int {
        kPartNone = 0,
        kPartDevelop = 1 << 0,
        kPartDenoiseAI = 1 << 1,
        kPartTransform = 1 << 2,
        kPartRetouch = 1 << 3,
        kPartEffects = 1 << 4,
        kPartAll = kPartDevelop | kPartDenoiseAI | kPartTransform | kPartRetouch | kPartEffects,
    };

    // "Turn On %1" / "Turn Off %1" with the part's name; several parts or
    // an unknown one give "Turn On Settings" / "Turn Off Settings".
    static QString undoTextForStackPart(int part, bool enabled);
    static QString partName(int part);
    // The group class ids of the parts set in flags, in stack order.
    static QStringList groupClassIDs(int flags);

    // Parts chosen (by a dialog or a menu) for the next copy or paste.
    int settingsFlags() const { return mFlags; }
    void setSettingsFlags(int flags) { mFlags = flags & kPartAll; }
    bool isSelected(Part part) const { return (mFlags & part) != 0; }

private:
    int mFlags = kPartAll;
};
