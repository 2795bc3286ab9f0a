#pragma once

// The advanced-options model: diagnostic and tuning options, addressed by
// group (the bundle's "class_id") and key (the option's "name"). Values are
// bools, integers, reals, texts, or (for the inference-device option) a list.
//
// Until an option document is loaded and until values are set, every read
// answers with the caller's default, so code may read options that the
// model does not know. Readers that must leave a variable unchanged when the
// option is missing pass the variable's own value as the default.
//
// The option document (loadDocument) is JSON: {"children": [bundle, ...]},
// a bundle {"class_id", "display_name", "items": [option, ...]}, an option
// {"name", "display_name", "value_type" (1 bool, 2 integer, 3 real, 4 text,
// 1000 device list), "value", ...}. initialize() loads the embedded
// resource ":/ExactoLayers/ZNConfig" when the program carries one.
//
// Changes: setValue* changes the value only; broadcastConfigChange(group)
// then calls the callbacks registered for that group (an empty group calls
// every callback). save() writes the values changed by setValue* to the
// product's option file, and initialize() reads them back.
//
// Thread-safe: one mutex guards the model; callbacks are called on the
// broadcasting thread without the lock held, so they may read options and
// register or remove callbacks.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class QByteArray;

class ZNConfig
{
public:
    enum ValueType : int {
        kValueTypeBool = 1,
        kValueTypeInt = 2,
        kValueTypeFloat = 3,
        kValueTypeString = 4,
        kValueTypeInferenceDevice = 1000
    };

    ZNConfig();
    ~ZNConfig();
    ZNConfig(const ZNConfig &) = delete;
    ZNConfig &operator=(const ZNConfig &) = delete;

    static ZNConfig *sharedInstance();

    // Remembers the product (null is allowed: no option file then), loads
    // the embedded option document when there is one and the saved values.
    // Returns 0; a malformed document or option file is logged and skipped.
    int initialize(CFStringRef productName);
    QString productName() const;

    // Replaces the option definitions (values set before are kept on top).
    // 0, or 1003 for text that is not an option document.
    int loadDocument(const QByteArray &json);

    bool valueBool(const QString &group, const QString &key, bool defaultValue) const;
    int valueInt(const QString &group, const QString &key, int defaultValue) const;
    double valueDouble(const QString &group, const QString &key, double defaultValue) const;
    QString valueString(const QString &group, const QString &key, const QString &defaultValue = QString()) const;
    // The current value, typed (bool, int, double, QString, QVariantList);
    // invalid when the option is unknown and was never set.
    QVariant configItem(const QString &group, const QString &key) const;
    // The option's value_type, 0 when unknown.
    int valueType(const QString &group, const QString &key) const;

    void setValueBool(const QString &group, const QString &key, bool value);
    void setValueInt(const QString &group, const QString &key, int value);
    void setValueDouble(const QString &group, const QString &key, double value);
    void setValueString(const QString &group, const QString &key, const QString &value);

    // Groups in document order, then groups only known from set values.
    QStringList groups() const;
    QStringList keys(const QString &group) const;
    QString displayName(const QString &group, const QString &key = QString()) const;

    // Returns an id (> 0) for unregisterCallback.
    int registerCallback(const QString &group, std::function<void()> callback);
    int registerCallback(const QString &group, std::function<void(ZNConfig *)> callback);
    void unregisterCallback(int id);
    void broadcastConfigChange(const QString &group = QString());

    // Writes the changed values; 0, 1006 without a product, 1002 when the
    // file cannot be written.
    int save();
    // The option file of the product; empty without one.
    QString saveFilePath() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
