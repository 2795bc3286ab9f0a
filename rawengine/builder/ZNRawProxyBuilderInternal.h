#pragma once

// Helpers shared by the builder's source files.

#include <QtCore/QString>

// Nine numbers, row by row; each runs up to and including the next blank,
// the last to the text's end; a shorter text is read again from its start.
// The caller starts m as the identity for an empty text.
void znrawParseColorMatrix(const QString &text, double m[3][3]);
