#pragma once

// The application style: Fusion, coloured by the current VemoStyleTheme.
// Installing a new VemoStyle (QApplication::setStyle) after
// VemoStyleTheme::loadGlobalConfig applies a changed theme.

#include <QtWidgets/QProxyStyle>

class VemoStyle : public QProxyStyle
{
    Q_OBJECT

public:
    VemoStyle();
    ~VemoStyle() override;

    QPalette standardPalette() const override;
    void polish(QPalette &palette) override;
    using QProxyStyle::polish;
};
