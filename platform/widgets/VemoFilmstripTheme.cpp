#include "platform/widgets/VemoFilmstripTheme.h"

#include "platform/widgets/VemoStyleTheme.h"

VemoFilmstripTheme VemoFilmstripTheme::createDefaultTheme()
{
    const VemoStyleTheme &style = VemoStyleTheme::instance();
    VemoFilmstripTheme theme;
    const QColor window = style.windowBackgroundColor();
    theme.background = style.isDark() ? window.darker(130) : window.darker(110);
    theme.cellBackground = style.paneBackgroundColor();
    theme.captionColor = style.windowTextColor();
    theme.primarySelectionColor = style.accentColor();
    theme.selectionColor = style.isDark() ? style.accentColor().darker(160) : style.accentColor().lighter(150);
    return theme;
}

QSize VemoFilmstripTheme::cellSize() const
{
    const int width = thumbnailSize + 2 * padding;
    const int height = thumbnailSize + 2 * padding + (showCaption ? captionHeight : 0);
    return QSize(width, height);
}
