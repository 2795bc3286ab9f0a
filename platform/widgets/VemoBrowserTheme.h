#pragma once

// The look of a browser's cells as owners pass it around: a shared,
// reference-counted object holding a base look (sizes and colours of the
// strip and its cells) and a cell style, an integer that selects a variant
// of that look. A strip keeps its own copy of the resulting look
// (filmstripTheme), so changing a theme shows only when it is set again.
//
// Cell styles of the filmstrip:
//   7  (kCellStyleCaptioned) thumbnails with the file name below them;
//   10 (kCellStyleCompact)   thumbnails alone, the row as low as it gets.
// Any other value leaves the base look's own caption setting.

#include "platform/core/CBaseCore.h"
#include "platform/widgets/VemoFilmstripTheme.h"

class VemoBrowserTheme : public CBaseCore
{
public:
    enum CellStyle : int { kCellStyleCaptioned = 7, kCellStyleCompact = 10 };

    // The default look of the application's current colour theme, with
    // captions (style 7). One reference for the caller.
    static VemoBrowserTheme *createDefaultTheme();

    void setCellStyle(int style) { mCellStyle = style; }
    int cellStyle() const { return mCellStyle; }

    // The look every style starts from.
    void setBaseTheme(const VemoFilmstripTheme &theme) { mBase = theme; }
    const VemoFilmstripTheme &baseTheme() const { return mBase; }

    // The strip's look for the current style.
    VemoFilmstripTheme filmstripTheme() const;

protected:
    // Release deletes the object.
    ~VemoBrowserTheme() override;

private:
    VemoBrowserTheme() = default;

    int mCellStyle = kCellStyleCaptioned;
    VemoFilmstripTheme mBase;
};
