#include "platform/widgets/VemoStepSliderWidget.h"

#include "platform/widgets/VemoGlyphs.h"
#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>

#include <algorithm>

namespace {

class ThemedSlider : public QSlider
{
public:
    explicit ThemedSlider(QWidget *parent)
        : QSlider(Qt::Horizontal, parent)
    {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setMinimumWidth(80);
        setFixedHeight(18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The style's groove and handle rectangles are the ones its mouse
        // handling uses, so drawing inside them keeps hits and looks in step.
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const VemoStyleTheme &theme = VemoStyleTheme::instance();
        const int group = isEnabled() ? QPalette::Active : QPalette::Disabled;

        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal y = groove.center().y() + 0.5;
        const QRectF track(groove.left() + 2, y - 2, groove.width() - 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.sliderGrooveColor(group));
        p.drawRoundedRect(track, 2, 2);
        QRectF filled = track;
        filled.setRight(std::clamp<qreal>(handle.center().x(), track.left(), track.right()));
        p.setBrush(theme.accentColor(group));
        p.drawRoundedRect(filled, 2, 2);

        const qreal radius = std::min<qreal>(6.0, handle.height() / 2.0);
        QColor knob = theme.windowTextColor(group);
        if (isSliderDown())
            knob = knob.darker(115);
        else if (underMouse())
            knob = knob.lighter(115);
        p.setBrush(knob);
        p.setPen(QPen(theme.dropShadowColor(), 1));
        p.drawEllipse(QPointF(handle.center().x() + 0.5, y), radius, radius);
    }
};

class StepButton : public QAbstractButton
{
public:
    StepButton(VemoGlyph glyph, QWidget *parent)
        : QAbstractButton(parent)
        , mGlyph(glyph)
    {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setAutoRepeat(true);
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VemoStyleTheme &theme = VemoStyleTheme::instance();
        QColor ink = theme.windowTextColor(isEnabled() ? QPalette::Active : QPalette::Disabled);
        if (!underMouse() && !isDown())
            ink.setAlphaF(0.7);
        QPainter p(this);
        VemoDrawGlyph(p, mGlyph, QRectF(rect()).adjusted(3, 3, -3, -3), ink);
    }

private:
    VemoGlyph mGlyph;
};

} // namespace

VemoStepSliderWidget::VemoStepSliderWidget(VemoGlyph downGlyph, VemoGlyph upGlyph, QWidget *parent)
    : QWidget(parent)
    , mLayout(new QHBoxLayout(this))
    , mSlider(new ThemedSlider(this))
{
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(2);
    auto *down = new StepButton(downGlyph, this);
    auto *up = new StepButton(upGlyph, this);
    down->setObjectName(QStringLiteral("stepDownButton"));
    up->setObjectName(QStringLiteral("stepUpButton"));
    mLayout->addWidget(down);
    mLayout->addWidget(mSlider, 1);
    mLayout->addWidget(up);
    connect(down, &QAbstractButton::clicked, this, &VemoStepSliderWidget::stepDown);
    connect(up, &QAbstractButton::clicked, this, &VemoStepSliderWidget::stepUp);
    connect(mSlider, &QSlider::valueChanged, this, &VemoStepSliderWidget::valueChanged);
    connect(mSlider, &QSlider::sliderPressed, this, &VemoStepSliderWidget::sliderPressed);
    connect(mSlider, &QSlider::sliderMoved, this, &VemoStepSliderWidget::sliderMoved);
    connect(mSlider, &QSlider::sliderReleased, this, &VemoStepSliderWidget::sliderReleased);
}

void VemoStepSliderWidget::setRange(int minimum, int maximum)
{
    mSlider->setRange(minimum, maximum);
}

int VemoStepSliderWidget::minimum() const
{
    return mSlider->minimum();
}

int VemoStepSliderWidget::maximum() const
{
    return mSlider->maximum();
}

int VemoStepSliderWidget::value() const
{
    return mSlider->value();
}

void VemoStepSliderWidget::setPageStep(int step)
{
    mSlider->setPageStep(step);
}

int VemoStepSliderWidget::pageStep() const
{
    return mSlider->pageStep();
}

void VemoStepSliderWidget::setValue(int value)
{
    mSlider->setValue(value);
}

void VemoStepSliderWidget::stepUp()
{
    step(1);
}

void VemoStepSliderWidget::stepDown()
{
    step(-1);
}

void VemoStepSliderWidget::step(int direction)
{
    const int before = mSlider->value();
    mSlider->setValue(before + direction * mSlider->singleStep());
    if (mSlider->value() != before)
        emit didStep(direction);
}
