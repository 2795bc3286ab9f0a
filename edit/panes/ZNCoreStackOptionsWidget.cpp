#include "edit/panes/ZNCoreStackOptionsWidget.h"

#include "platform/widgets/VemoHSliderEditWidget.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QVBoxLayout>

ZNCoreStackOptionsWidget::ZNCoreStackOptionsWidget(QWidget *parent) : VemoWidget(parent)
{
    setObjectName(QStringLiteral("ZNCoreStackOptionsWidget"));
    resize(236, 620);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);

    mOpacitySection = new QWidget(this);
    mOpacitySection->setObjectName(QStringLiteral("ooWidget"));
    auto *form = new QFormLayout(mOpacitySection);
    form->setObjectName(QStringLiteral("formLayout_2"));
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(2);
    form->setContentsMargins(0, 0, 0, 0);
    mOpacitySlider = new VemoHSliderEditWidget(mOpacitySection);
    mOpacitySlider->setObjectName(QLatin1String(kOpacitySliderName));
    mOpacitySlider->setLabelObjectName(QStringLiteral("blendingOptionsOpacityLabel"));
    form->setWidget(0, QFormLayout::SpanningRole, mOpacitySlider);
    layout->addWidget(mOpacitySection);

    retranslateUi();
}

ZNCoreStackOptionsWidget::~ZNCoreStackOptionsWidget() = default;

void ZNCoreStackOptionsWidget::retranslateUi()
{
    setWindowTitle(tr("Blending Options"));
    mOpacitySlider->setLabelText(tr("Opacity"));
    mOpacitySlider->setToolTip(tr("Adjust the opacity or strength of the layer"));
}

void ZNCoreStackOptionsWidget::setOpacityVisible(bool visible)
{
    mOpacitySection->setVisible(visible);
}
