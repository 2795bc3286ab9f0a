#pragma once

// How a key takes part in a shared selection of a grid or filmstrip.

#include <QtCore/QMetaType>

enum EZNSelectionState : int {
    kZNSelectionStateNone = 0,
    kZNSelectionStatePrimary = 1,   // the most selected photo
    kZNSelectionStateSelected = 2   // further selected photos
};

Q_DECLARE_METATYPE(EZNSelectionState)
