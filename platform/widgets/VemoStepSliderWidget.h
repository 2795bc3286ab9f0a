#pragma once

#include <QtWidgets/QWidget>

class QHBoxLayout;
class QSlider;
enum class VemoGlyph;

// A horizontal slider between two step buttons, drawn in the theme: a thin
// groove filled with the accent colour up to a round handle. The end
// buttons step the value down and up by one; the footer's size and zoom
// sliders build on it with their own end symbols.
class VemoStepSliderWidget : public QWidget
{
    Q_OBJECT
public:
    // downGlyph and upGlyph are the symbols of the low-end and high-end
    // step buttons.
    VemoStepSliderWidget(VemoGlyph downGlyph, VemoGlyph upGlyph, QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const;
    int maximum() const;
    int value() const;
    void setPageStep(int step);
    int pageStep() const;

public slots:
    void setValue(int value);
    // One step up or down; emits didStep with +1 or -1 when the value moved.
    void stepUp();
    void stepDown();

signals:
    void valueChanged(int value);
    void sliderPressed();
    void sliderMoved(int value);
    void sliderReleased();
    void didStep(int step);

protected:
    QHBoxLayout *rowLayout() const { return mLayout; }
    QSlider *slider() const { return mSlider; }

private:
    void step(int direction);

    QHBoxLayout *mLayout;
    QSlider *mSlider;
};
