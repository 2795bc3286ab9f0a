#pragma once

// The look of a filmstrip's cells: thumbnail size, spacing, whether names
// are shown, and the colours of the strip, its cells and the two selection
// frames (the most-selected photo and further selected photos). A plain
// value: a strip keeps its own copy.

#include <QtGui/QColor>
#include <QtCore/QSize>

struct VemoFilmstripTheme {
    int thumbnailSize = 96;  // longest side of a thumbnail, in pixels
    int spacing = 4;         // between cells and around the row
    int padding = 6;         // inside a cell, around thumbnail and name
    int captionHeight = 18;
    bool showCaption = true;

    QColor background;
    QColor cellBackground;
    QColor captionColor;
    QColor primarySelectionColor;
    QColor selectionColor;

    // The strip's default look in the application's current colour theme.
    static VemoFilmstripTheme createDefaultTheme();

    QSize cellSize() const;
    // The height the strip needs to show one whole row of cells.
    int rowHeight() const { return cellSize().height() + 2 * spacing; }

    friend bool operator==(const VemoFilmstripTheme &, const VemoFilmstripTheme &) = default;
};
