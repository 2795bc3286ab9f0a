#pragma once

class QJsonArray;

// The gradient side of a slider: controls that can colour their track take
// the colours of a control-binding descriptor through this interface. The
// array holds [red, green, blue] triples (0..255) spread evenly along the
// track, or [position, red, green, blue] quadruples with a position in 0..1.
class IZNSliderWidget
{
public:
    virtual ~IZNSliderWidget() = default;
    virtual void setGradientColors(const QJsonArray &colors) = 0;
};
