#include "platform/qtcore/ZNConfig.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPathUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QSaveFile>

#include <cmath>
#include <tuple>

namespace {

const char *const kEmbeddedDocument = ":/ExactoLayers/ZNConfig";
const char *const kOptionFileName = "ZNConfig.json";

struct Option {
    QString name;
    QString displayName;
    int type = 0;
    QVariant value;
    bool changed = false;
};

struct Group {
    QString name;
    QString displayName;
    QList<Option> options;
    QHash<QString, int> index;

    Option *find(const QString &key)
    {
        const auto it = index.constFind(key);
        return it == index.constEnd() ? nullptr : &options[*it];
    }
    const Option *find(const QString &key) const
    {
        const auto it = index.constFind(key);
        return it == index.constEnd() ? nullptr : &options[*it];
    }
    Option &add(const QString &key)
    {
        index.insert(key, int(options.size()));
        options.append(Option{key, key, 0, {}, false});
        return options.last();
    }
};

struct Callback {
    int id = 0;
    QString group;
    std::function<void(ZNConfig *)> function;
};

// Brings a JSON or variant value to the option's declared type; an invalid
// variant when it cannot be.
QVariant coerce(const QVariant &value, int type)
{
    switch (type) {
    case ZNConfig::kValueTypeBool:
        if (value.typeId() == QMetaType::Bool)
            return value;
        if (value.canConvert<double>() && value.typeId() != QMetaType::QString)
            return QVariant(value.toDouble() != 0.0);
        return {};
    case ZNConfig::kValueTypeInt:
        if (value.typeId() == QMetaType::QString || !value.canConvert<double>())
            return {};
        return QVariant(int(std::lround(value.toDouble())));
    case ZNConfig::kValueTypeFloat:
        if (value.typeId() == QMetaType::QString || !value.canConvert<double>())
            return {};
        return QVariant(value.toDouble());
    case ZNConfig::kValueTypeString:
        return value.typeId() == QMetaType::QString ? value : QVariant();
    case ZNConfig::kValueTypeInferenceDevice:
        return value.typeId() == QMetaType::QVariantList ? value : QVariant();
    default:
        return value;
    }
}

int typeOfValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return ZNConfig::kValueTypeBool;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return ZNConfig::kValueTypeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return ZNConfig::kValueTypeFloat;
    case QMetaType::QString:
        return ZNConfig::kValueTypeString;
    case QMetaType::QVariantList:
        return ZNConfig::kValueTypeInferenceDevice;
    default:
        return 0;
    }
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A number read from JSON without a declared type: whole numbers become int.
QVariant fromJsonValue(const QJsonValue &json)
{
    QVariant value = json.toVariant();
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        if (std::floor(number) == number && std::fabs(number) <= 2147483647.0)
            return QVariant(int(number));
    }
    return value;
}

} // namespace

struct ZNConfig::Private {
    mutable QMutex mutex;
    QString productName;
    QList<Group> groups;
    QHash<QString, int> groupIndex;
    QList<Callback> callbacks;
    int nextCallbackId = 1;

    Group *group(const QString &name)
    {
        const auto it = groupIndex.constFind(name);
        return it == groupIndex.constEnd() ? nullptr : &groups[*it];
    }
    const Group *group(const QString &name) const
    {
        const auto it = groupIndex.constFind(name);
        return it == groupIndex.constEnd() ? nullptr : &groups[*it];
    }
    Group &addGroup(const QString &name)
    {
        groupIndex.insert(name, int(groups.size()));
        groups.append(Group{name, name, {}, {}});
        return groups.last();
    }
    const Option *option(const QString &groupName, const QString &key) const
    {
        const Group *g = group(groupName);
        return g ? g->find(key) : nullptr;
    }

    // Called with the mutex held.
    void set(const QString &groupName, const QString &key, const QVariant &value)
    {
        Group *g = group(groupName);
        if (!g)
            g = &addGroup(groupName);
        Option *o = g->find(key);
        if (!o) {
            o = &g->add(key);
            o->type = typeOfValue(value);
        }
        const QVariant typed = o->type ? coerce(value, o->type) : value;
        o->value = typed.isValid() ? typed : value;
        o->changed = true;
    }

    QVariant current(const QString &groupName, const QString &key) const
    {
        QMutexLocker lock(&mutex);
        const Option *o = option(groupName, key);
        return o ? o->value : QVariant();
    }
};

ZNConfig::ZNConfig()
    : d(std::make_unique<Private>())
{
}

ZNConfig::~ZNConfig() = default;

ZNConfig *ZNConfig::sharedInstance()
{
    static ZNConfig instance;
    return &instance;
}

int ZNConfig::initialize(CFStringRef productName)
{
    {
        QMutexLocker lock(&d->mutex);
        d->productName = productName ? ZNCFStringToQString(productName) : QString();
    }

    if (QFile::exists(QString::fromLatin1(kEmbeddedDocument))) {
        QFile file(QString::fromLatin1(kEmbeddedDocument));
        if (file.open(QIODevice::ReadOnly) && loadDocument(file.readAll()) != 0)
            ZNLog("ZNConfig: the embedded option document is malformed.\n");
    }

    const QString path = saveFilePath();
    if (path.isEmpty() || !QFile::exists(path))
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZNLog("ZNConfig: cannot read %s.\n", path.toLocal8Bit().constData());
        return 0;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        ZNLog("ZNConfig: ignoring the malformed option file %s.\n", path.toLocal8Bit().constData());
        return 0;
    }
    QMutexLocker lock(&d->mutex);
    const QJsonObject root = document.object();
    for (auto g = root.constBegin(); g != root.constEnd(); ++g) {
        const QJsonObject values = g.value().toObject();
        for (auto v = values.constBegin(); v != values.constEnd(); ++v)
            d->set(g.key(), v.key(), fromJsonValue(v.value()));
    }
    return 0;
}

QString ZNConfig::productName() const
{
    QMutexLocker lock(&d->mutex);
    return d->productName;
}

int ZNConfig::loadDocument(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(QLatin1String("children")).isArray())
        return 1003;

    QList<Group> groups;
    QHash<QString, int> groupIndex;
    const QJsonArray bundles = document.object().value(QLatin1String("children")).toArray();
    for (const QJsonValue &bundleValue : bundles) {
        const QJsonObject bundle = bundleValue.toObject();
        const QString name = bundle.value(QLatin1String("class_id")).toString();
        if (name.isEmpty())
            continue;
        if (!groupIndex.contains(name)) {
            groupIndex.insert(name, int(groups.size()));
            groups.append(Group{name, bundle.value(QLatin1String("display_name")).toString(name), {}, {}});
        }
        Group &group = groups[groupIndex.value(name)];
        const QJsonArray items = bundle.value(QLatin1String("items")).toArray();
        for (const QJsonValue &itemValue : items) {
            const QJsonObject item = itemValue.toObject();
            const QString key = item.value(QLatin1String("name")).toString();
            if (key.isEmpty())
                continue;
            Option *option = group.find(key);
            if (!option)
                option = &group.add(key);
            option->displayName = item.value(QLatin1String("display_name")).toString(key);
            option->type = item.value(QLatin1String("value_type")).toInt();
            const QVariant raw = item.value(QLatin1String("value")).toVariant();
            option->value = coerce(raw, option->type);
            if (!option->value.isValid() && option->type == kValueTypeString)
                option->value = QString();
        }
    }

    QMutexLocker lock(&d->mutex);
    // Values changed before (by code or a saved file) stay in force.
    QList<std::tuple<QString, QString, QVariant>> changed;
    for (const Group &g : std::as_const(d->groups))
        for (const Option &o : g.options)
            if (o.changed)
                changed.append({g.name, o.name, o.value});
    d->groups = std::move(groups);
    d->groupIndex = std::move(groupIndex);
    for (const auto &[group, key, value] : changed)
        d->set(group, key, value);
    return 0;
}

bool ZNConfig::valueBool(const QString &group, const QString &key, bool defaultValue) const
{
    const QVariant value = d->current(group, key);
    return isNumber(value) ? value.toDouble() != 0.0 : defaultValue;
}

int ZNConfig::valueInt(const QString &group, const QString &key, int defaultValue) const
{
    const QVariant value = d->current(group, key);
    return isNumber(value) ? int(std::lround(value.toDouble())) : defaultValue;
}

double ZNConfig::valueDouble(const QString &group, const QString &key, double defaultValue) const
{
    const QVariant value = d->current(group, key);
    return isNumber(value) ? value.toDouble() : defaultValue;
}

QString ZNConfig::valueString(const QString &group, const QString &key, const QString &defaultValue) const
{
    const QVariant value = d->current(group, key);
    return value.typeId() == QMetaType::QString ? value.toString() : defaultValue;
}

QVariant ZNConfig::configItem(const QString &group, const QString &key) const
{
    return d->current(group, key);
}

int ZNConfig::valueType(const QString &group, const QString &key) const
{
    QMutexLocker lock(&d->mutex);
    const Option *o = d->option(group, key);
    return o ? o->type : 0;
}

void ZNConfig::setValueBool(const QString &group, const QString &key, bool value)
{
    QMutexLocker lock(&d->mutex);
    d->set(group, key, QVariant(value));
}

void ZNConfig::setValueInt(const QString &group, const QString &key, int value)
{
    QMutexLocker lock(&d->mutex);
    d->set(group, key, QVariant(value));
}

void ZNConfig::setValueDouble(const QString &group, const QString &key, double value)
{
    QMutexLocker lock(&d->mutex);
    d->set(group, key, QVariant(value));
}

void ZNConfig::setValueString(const QString &group, const QString &key, const QString &value)
{
    QMutexLocker lock(&d->mutex);
    d->set(group, key, QVariant(value));
}

QStringList ZNConfig::groups() const
{
    QMutexLocker lock(&d->mutex);
    QStringList names;
    for (const Group &g : std::as_const(d->groups))
        names.append(g.name);
    return names;
}

QStringList ZNConfig::keys(const QString &group) const
{
    QMutexLocker lock(&d->mutex);
    QStringList names;
    if (const Group *g = d->group(group))
        for (const Option &o : g->options)
            names.append(o.name);
    return names;
}

QString ZNConfig::displayName(const QString &group, const QString &key) const
{
    QMutexLocker lock(&d->mutex);
    const Group *g = d->group(group);
    if (!g)
        return QString();
    if (key.isEmpty())
        return g->displayName;
    const Option *o = g->find(key);
    return o ? o->displayName : QString();
}

int ZNConfig::registerCallback(const QString &group, std::function<void()> callback)
{
    if (!callback)
        return 0;
    return registerCallback(group, std::function<void(ZNConfig *)>([callback](ZNConfig *) { callback(); }));
}

int ZNConfig::registerCallback(const QString &group, std::function<void(ZNConfig *)> callback)
{
    if (!callback)
        return 0;
    QMutexLocker lock(&d->mutex);
    const int id = d->nextCallbackId++;
    d->callbacks.append(Callback{id, group, std::move(callback)});
    return id;
}

void ZNConfig::unregisterCallback(int id)
{
    QMutexLocker lock(&d->mutex);
    d->callbacks.removeIf([id](const Callback &c) { return c.id == id; });
}

void ZNConfig::broadcastConfigChange(const QString &group)
{
    QList<std::function<void(ZNConfig *)>> toCall;
    {
        QMutexLocker lock(&d->mutex);
        for (const Callback &c : std::as_const(d->callbacks))
            if (group.isEmpty() || c.group == group)
                toCall.append(c.function);
    }
    for (const auto &function : std::as_const(toCall))
        function(this);
}

QString ZNConfig::saveFilePath() const
{
    const QString product = productName();
    if (product.isEmpty())
        return QString();
    const ZNQtPath folder = ZNQtPathUtils::getUserAppDataPathForProduct(product, QString(), false);
    if (folder.isEmpty())
        return QString();
    return folder.appended(QString::fromLatin1(kOptionFileName), false).path();
}

int ZNConfig::save()
{
    const QString path = saveFilePath();
    if (path.isEmpty())
        return 1006;

    QJsonObject root;
    {
        QMutexLocker lock(&d->mutex);
        for (const Group &g : std::as_const(d->groups)) {
            QJsonObject values;
            for (const Option &o : g.options)
                if (o.changed)
                    values.insert(o.name, QJsonValue::fromVariant(o.value));
            if (!values.isEmpty())
                root.insert(g.name, values);
        }
    }

    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    return 0;
}
