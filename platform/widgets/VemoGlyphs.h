#pragma once

// The small line drawings the widgets use where no image file is given:
// button images, the view-mode and slider symbols, and the stand-in for an
// icon whose file is missing. Drawn, so they stay sharp at every size and
// follow the theme's colours.

class QColor;
class QIcon;
class QPainter;
class QRectF;
class QString;

enum class VemoGlyph {
    Missing,
    Reset,
    Sync,
    More,
    DualMode,
    Print,
    FocusMeter,
    FocusPeaking,
    SoftProof,
    Grid,
    Detail,
    Filmstrip,
    Compare,
    Map,
    SmallGrid,
    LargeGrid,
    Minus,
    Plus,
    DisclosureOpen,
    DisclosureClosed,
    MenuArrow,
};

// Draws the glyph centred in rect (in the largest square that fits).
void VemoDrawGlyph(QPainter &painter, VemoGlyph glyph, const QRectF &rect, const QColor &color);
// The glyph as an icon in the theme's text colour, with a greyed disabled
// form.
QIcon VemoGlyphIcon(VemoGlyph glyph);
// The drawn stand-in for an image file of the widget library, chosen by the
// file's base name ("ModuleSyncAll" draws the sync arrows); names it does
// not know give the missing image glyph.
VemoGlyph VemoGlyphForImageName(const QString &baseName);
// The widget library's numbered button images: 1 dual mode, 7 print, 48
// more, 70 focus meter, 71 focus peaking. Other numbers give the missing
// image glyph.
VemoGlyph VemoButtonImageGlyph(int image);
