#pragma once

// A stack item: one filter's parameters inside a bundle, typed values by
// CF-string key as the item's filter description lists them. Every setter
// answers whether the value changed; numbers are clamped to the
// parameter's range, and a value of the wrong type, a non-finite number or
// an unknown key changes nothing (an unknown key is also logged, 1016).

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreFilterMgr.h"
#include "platform/qtcore/services/stack/ZNCoreStackNode.h"

#include <QtCore/QSet>

#include <memory>
#include <vector>

class ZNCoreStackItem : public ZNCoreStackNode
{
public:
    // A new item of a registered filter class with every parameter at its
    // default. 0, or 1016 for an unknown class.
    static int create(const QString &classID, ZNCoreStackItem **outItem);

    const ZNCoreFilterInfo &filterInfo() const { return *mInfo; }
    // The filter description ("FilterParams" array and the filter's name);
    // owned by the item.
    CFDictionaryRef filterDescription() const { return mDescription.get(); }

    // The current value, null when the key is unknown. Not retained.
    CFTypeRef parameter(CFStringRef key) const;

    float paramFloat(CFStringRef key) const;
    bool setParamFloat(CFStringRef key, float value);
    int paramInt(CFStringRef key) const;
    bool setParamInt(CFStringRef key, int value);
    bool paramBool(CFStringRef key) const;
    // On an integer parameter it writes 1 or 0.
    bool setParamBool(CFStringRef key, bool value);
    // Not retained; null when the key is unknown or holds no text.
    CFStringRef paramCFString(CFStringRef key) const;
    bool setParamCFString(CFStringRef key, CFStringRef value);
    bool setParamCFString(CFStringRef key, const QString &value);
    std::vector<double> paramVector(CFStringRef key) const;
    bool setParamVector(CFStringRef key, const std::vector<double> &value);
    // Any value that fits the parameter's type. 0 (changed tells whether it
    // changed), 1016 for an unknown key, 1005 for a value that does not fit.
    int setParamValue(CFStringRef key, CFTypeRef value, bool *changed = nullptr);

    // False when the key is unknown or holds no number.
    bool paramMinMaxFloat(CFStringRef key, float *minimum, float *maximum) const;
    bool paramMinMaxInt(CFStringRef key, int *minimum, int *maximum) const;

    // Back to the default; true when that changed the value.
    bool resetKey(CFStringRef key);
    bool resetAll();
    bool isDefault() const;

    // Keys that a control is bound to.
    void addRandomKey(CFStringRef key);
    bool hasRandomKey(CFStringRef key) const;

    // Key -> value of every parameter. A new dictionary.
    CFDictionaryRef createValues() const;
    // 0 when every key is known and every value fits; 1016 for an unknown
    // key, 1005 for a value of the wrong kind.
    int validateValues(CFDictionaryRef values) const;
    // Validates, then sets the values given (the others keep theirs).
    // true in changed when a value changed.
    int applyValues(CFDictionaryRef values, bool *changed = nullptr);

    int createCopy(ZNCoreStackItem **outItem) const;

private:
    explicit ZNCoreStackItem(std::shared_ptr<const ZNCoreFilterInfo> info);
    bool setAt(int index, CFTypeRef conformingValue);
    int indexOrLog(CFStringRef key) const;

    std::shared_ptr<const ZNCoreFilterInfo> mInfo;
    ZNCFRef<CFDictionaryRef> mDescription;
    std::vector<ZNCFRef<CFTypeRef>> mValues;
    QSet<QString> mRandomKeys;
};
