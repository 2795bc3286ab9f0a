#pragma once

// Orders texts the way people read them: runs of digits compare by their
// numeric value ("img2" before "img10"), letters without regard to case,
// in the collation of the current locale. Returns a negative number, 0 or a
// positive number like strcmp. Safe to call from any thread.

#include <QtCore/QStringList>

int NaturalStringCompare(const QString &a, const QString &b);

// Sorts in natural order with case kept apart: digit runs compare by value
// ("Look 2" before "Look 10"), every other character by its code, so
// upper and lower case never mix. Stable.
void NaturalStringSort(QStringList &names);
