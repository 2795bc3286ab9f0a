#pragma once

// The record of one control that a pane binds to a bundle parameter
// through its control-binding descriptor: which stack item and key the
// control edits, how widget and parameter values convert, and the bundle's
// state saved at the start of the change under way. Panes may derive their
// own records.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

#include <cstdint>

class QWidget;
class VemoComboBoxBase;
class VemoLabel;
class ZNCoreStackItem;

class ZNCoreStackPaneItemDesc
{
public:
    // The control kinds of a descriptor's "item_type" (0: unset).
    enum ItemType : int32_t {
        kUnset = 0,
        kSliderSteppedDouble = 1,
        kSliderSteppedFloat = 2,
        kSliderFloat = 3,
        kSliderInt = 4,
        kCheckbox = 5,
        kSubPaneCheckbox = 6,
        kCombo = 7,
        kBlendModeCombo = 8,
        kGroupButtons = 9,
    };
    // The value ranges of a descriptor's "range" (0: none or unknown; there
    // is no 6).
    enum RangeKind : int32_t {
        kRangeNone = 0,
        kRangeMinus100ToPlus100 = 1,
        kRangeMinus400ToPlus400 = 2,
        kRange0To100 = 3,
        kRange0To200 = 4,
        kRange0To64 = 5,
        kRangePoint1To60 = 7,
        kRangeActual = 8,
        kRangeAutomatic = 9,
    };

    static ItemType itemTypeFromName(const QString &name);
    static RangeKind rangeKindFromName(const QString &name);
    static bool isSlider(ItemType type) { return type >= kSliderSteppedDouble && type <= kSliderInt; }

    // Conversions between parameter and widget values, in the single
    // precision the parameters have. Integer positions round half away
    // from zero (0.125 at scale 100 shows 13).
    static int sliderPositionFromParam(float value, float scale);
    static double doubleSliderValueFromParam(float value, float scale);
    static float paramFromSliderPosition(int position, float scale);
    static float paramFromDoubleSliderValue(double value, float scale);

    ZNCoreStackPaneItemDesc() = default;
    virtual ~ZNCoreStackPaneItemDesc();
    ZNCoreStackPaneItemDesc(const ZNCoreStackPaneItemDesc &) = delete;
    ZNCoreStackPaneItemDesc &operator=(const ZNCoreStackPaneItemDesc &) = delete;

    // The stack item's class id, kept so that the record can be rebound to
    // another bundle of the same class.
    QString stackItemClassID;
    QWidget *widget = nullptr;   // not owned
    VemoLabel *label = nullptr;  // not owned; may be null
    bool holdEnabled = true;
    ItemType type = kUnset;
    QString valueType;
    float scale = 100.0f;
    float stepSize = 0.1f;
    // Label text for undo texts, set by a pane after binding.
    QString labelOverride;

    // Each setter holds a reference on the new value and drops the old
    // one's; null clears.
    ZNCoreStackItem *stackItem() const { return mStackItem.get(); }
    void setStackItem(ZNCoreStackItem *item);
    CFStringRef key() const { return mKey.get(); }
    void setKey(CFStringRef key);
    // The bundle's state before the change under way; null when none is.
    CFDictionaryRef origInfo() const { return mOrigInfo.get(); }
    void setOrigInfo(CFDictionaryRef info);

    // The combo box of a combo record: the widget itself, or the first
    // combo box inside it.
    VemoComboBoxBase *comboBox() const;

    // labelOverride, else the label's text, else empty.
    QString labelText() const;
    // The label and value of an undo step of this control.
    void labelAndValueText(QString &label, QString &value) const;

private:
    ZNRef<ZNCoreStackItem> mStackItem;
    ZNCFRef<CFStringRef> mKey;
    ZNCFRef<CFDictionaryRef> mOrigInfo;
};
