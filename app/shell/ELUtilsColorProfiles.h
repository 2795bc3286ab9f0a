#pragma once

// Colour-profile combo boxes of the export dialogs.

#include <QtCore/QString>

class VemoLabeledComboWidget;

namespace ELUtils {

// Fills the combo with the installed ICC profiles (display and input RGB and
// grey profiles, the standard ones first) by display name, each item's data
// being that name, and selects profileName (by data, else by text); the
// first item when neither matches. flags: reserved, pass 0.
void fillColorProfileComboBox(VemoLabeledComboWidget *combo, const QString &profileName, int flags);

} // namespace ELUtils
