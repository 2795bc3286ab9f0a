#include "edit/panes/ZNCoreStackPaneItemDesc.h"

#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/widgets/VemoCheckBox.h"
#include "platform/widgets/VemoComboBoxBase.h"
#include "platform/widgets/VemoHSliderEditWidgetBase.h"
#include "platform/widgets/VemoIntLineEditBase.h"
#include "platform/widgets/VemoLabel.h"
#include "platform/widgets/VemoLabeledComboWidget.h"
#include "platform/widgets/VemoSteppedHSliderDoubleEditWidgetBase.h"
#include "platform/widgets/VemoSteppedHSliderEditWidgetBase.h"
#include "platform/widgets/VemoSubPane.h"

#include <QtCore/QCoreApplication>

#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ZNCoreStackPaneItemDesc", text);
}

QString onOff(bool on)
{
    return on ? tr("On") : tr("Off");
}

// The text of a slider's line edit, whichever of the three bases it is.
QString sliderText(QWidget *widget)
{
    VemoIntLineEditBase *edit = nullptr;
    if (auto *slider = qobject_cast<VemoHSliderEditWidgetBase *>(widget))
        edit = slider->lineEdit();
    else if (auto *stepped = qobject_cast<VemoSteppedHSliderEditWidgetBase *>(widget))
        edit = stepped->lineEdit();
    else if (auto *steppedDouble = qobject_cast<VemoSteppedHSliderDoubleEditWidgetBase *>(widget))
        edit = steppedDouble->lineEdit();
    return edit ? edit->text() : QString();
}

} // namespace

ZNCoreStackPaneItemDesc::ItemType ZNCoreStackPaneItemDesc::itemTypeFromName(const QString &name)
{
    static const struct {
        const char *name;
        ItemType type;
    } kinds[] = {
        {"sliderSteppedDouble", kSliderSteppedDouble},
        {"sliderSteppedFloat", kSliderSteppedFloat},
        {"sliderFloat", kSliderFloat},
        {"sliderInt", kSliderInt},
        {"checkbox", kCheckbox},
        {"subPaneCheckbox", kSubPaneCheckbox},
        {"combo", kCombo},
        {"blendModeCombo", kBlendModeCombo},
        {"groupButtons", kGroupButtons},
    };
    for (const auto &kind : kinds)
        if (name == QLatin1String(kind.name))
            return kind.type;
    return kUnset;
}

ZNCoreStackPaneItemDesc::RangeKind ZNCoreStackPaneItemDesc::rangeKindFromName(const QString &name)
{
    static const struct {
        const char *name;
        RangeKind kind;
    } ranges[] = {
        {"minus100ToPlus100", kRangeMinus100ToPlus100},
        {"minus400ToPlus400", kRangeMinus400ToPlus400},
        {"0To100", kRange0To100},
        {"0To200", kRange0To200},
        {"0To64", kRange0To64},
        {"point1To60", kRangePoint1To60},
        {"Actual", kRangeActual},
        {"Automatic", kRangeAutomatic},
    };
    for (const auto &range : ranges)
        if (name == QLatin1String(range.name))
            return range.kind;
    return kRangeNone;
}

int ZNCoreStackPaneItemDesc::sliderPositionFromParam(float value, float scale)
{
    const float product = value * scale;
    return int(product + std::copysign(0.5f, product));
}

double ZNCoreStackPaneItemDesc::doubleSliderValueFromParam(float value, float scale)
{
    const float product = value * scale;
    return double(product);
}

float ZNCoreStackPaneItemDesc::paramFromSliderPosition(int position, float scale)
{
    return float(position) / scale;
}

float ZNCoreStackPaneItemDesc::paramFromDoubleSliderValue(double value, float scale)
{
    return float(value / double(scale));
}

ZNCoreStackPaneItemDesc::~ZNCoreStackPaneItemDesc() = default;

void ZNCoreStackPaneItemDesc::setStackItem(ZNCoreStackItem *item)
{
    mStackItem = ZNRef<ZNCoreStackItem>::retain(item);
}

void ZNCoreStackPaneItemDesc::setKey(CFStringRef key)
{
    mKey = ZNCFRef<CFStringRef>::retain(key);
}

void ZNCoreStackPaneItemDesc::setOrigInfo(CFDictionaryRef info)
{
    mOrigInfo = ZNCFRef<CFDictionaryRef>::retain(info);
}

VemoComboBoxBase *ZNCoreStackPaneItemDesc::comboBox() const
{
    if (auto *combo = qobject_cast<VemoComboBoxBase *>(widget))
        return combo;
    return widget ? widget->findChild<VemoComboBoxBase *>() : nullptr;
}

QString ZNCoreStackPaneItemDesc::labelText() const
{
    if (!labelOverride.isEmpty())
        return labelOverride;
    return label ? label->text() : QString();
}

void ZNCoreStackPaneItemDesc::labelAndValueText(QString &outLabel, QString &outValue) const
{
    outLabel.clear();
    outValue.clear();
    const auto withoutColons = [](QString text) { return text.remove(QLatin1Char(':')); };
    switch (type) {
    case kSliderSteppedDouble:
    case kSliderSteppedFloat:
    case kSliderFloat:
    case kSliderInt:
        outLabel = labelText();
        outValue = sliderText(widget);
        break;
    case kCheckbox: {
        auto *box = qobject_cast<QAbstractButton *>(widget);
        outLabel = withoutColons(label ? label->text() : box ? box->text() : QString());
        outValue = onOff(box && box->isChecked());
        break;
    }
    case kSubPaneCheckbox: {
        auto *pane = qobject_cast<VemoSubPane *>(widget);
        outLabel = withoutColons(label ? label->text() : pane ? pane->headerTitle() : QString());
        outValue = onOff(pane && pane->headerOnOffChecked());
        break;
    }
    case kCombo:
        if (auto *labeled = qobject_cast<VemoLabeledComboWidget *>(widget)) {
            outLabel = labelText();
            outValue = labeled->currentText();
        } else {
            outLabel = withoutColons(label ? label->text() : widget ? widget->windowTitle() : QString());
            if (VemoComboBoxBase *combo = comboBox())
                outValue = combo->currentText();
        }
        break;
    default:
        break;
    }
    outLabel.replace(QStringLiteral("&&"), QStringLiteral("&"));
}
