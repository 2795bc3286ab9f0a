#pragma once

// Descriptions of the stack items' filters: each item class has named,
// typed parameters with a minimum, a maximum and a default. The registry is
// process-wide and thread-safe; a description never changes once it is
// handed out (re-adding a class replaces the entry for later lookups).

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

struct ZNCoreFilterParam {
    enum Type { kFloat = 1, kInt = 2, kBool = 3, kString = 4, kVector = 5 };
    QString name;
    ZNCFRef<CFStringRef> key;
    Type type = kFloat;
    double minimum = 0;
    double maximum = 0;
    ZNCFRef<CFTypeRef> defaultValue;
};

class ZNCoreFilterInfo
{
public:
    explicit ZNCoreFilterInfo(const QString &classID, const QString &name = QString());

    ZNCoreFilterInfo &addFloat(const QString &name, double minimum, double maximum, double defaultValue);
    ZNCoreFilterInfo &addInt(const QString &name, int minimum, int maximum, int defaultValue);
    ZNCoreFilterInfo &addBool(const QString &name, bool defaultValue);
    ZNCoreFilterInfo &addString(const QString &name, const QString &defaultValue);
    // Elements clamp to minimum..maximum; the default may be empty.
    ZNCoreFilterInfo &addVector(const QString &name, double minimum, double maximum,
                                const std::vector<double> &defaultValue = {});

    const QString &classID() const { return mClassID; }
    const QString &name() const { return mName; }
    const std::vector<ZNCoreFilterParam> &params() const { return mParams; }
    // Index of the parameter with this key, -1 when unknown.
    int indexOf(CFStringRef key) const;
    // {"FilterName", "FilterParams": [{"FilterParameterName", "FilterParameterType",
    // "FilterParameterMinimum", "FilterParameterMaximum", "FilterParameterDefault"}]}.
    // A new dictionary.
    CFDictionaryRef createDescription() const;

    // The value made to fit the parameter (numbers clamped, vectors cut to
    // the cap), or null when it has the wrong type or is not a number.
    // A new reference.
    static CFTypeRef createConformingValue(const ZNCoreFilterParam &param, CFTypeRef value);

private:
    ZNCoreFilterInfo &add(ZNCoreFilterParam param);
    QString mClassID;
    QString mName;
    std::vector<ZNCoreFilterParam> mParams;
};

class ZNCoreFilterMgr
{
public:
    // 0, or 1005 for an empty class id or a parameter key given twice.
    static int addInfo(const ZNCoreFilterInfo &info);
    // Null when the class is unknown.
    static std::shared_ptr<const ZNCoreFilterInfo> infoWithClassID(const QString &classID);
};
