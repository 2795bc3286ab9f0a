#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QDataStream>
#include <QtCore/QHashFunctions>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace {

// String form: "zk:<origin>:<kind>:<flags>:<text>". The text comes last so
// that it may itself hold colons.
const QString kVariantPrefix = QStringLiteral("zk:");

int flagBits(bool container, bool transient) { return (container ? 1 : 0) | (transient ? 2 : 0); }

ZNExploreKey::KeyOrigin originFromInt(int value)
{
    switch (value) {
    case ZNExploreKey::kKeyOriginDerived:
        return ZNExploreKey::kKeyOriginDerived;
    case ZNExploreKey::kKeyOriginCloud:
        return ZNExploreKey::kKeyOriginCloud;
    default:
        return ZNExploreKey::kKeyOriginLocal;
    }
}

} // namespace

ZNExploreKey::ZNExploreKey(const QByteArray &value, KeyOrigin origin) : mValue(value), mOrigin(origin) {}

void ZNExploreKey::set(const QByteArray &value, bool container, bool transient, KeyOrigin origin)
{
    mValue = value;
    mContainer = container;
    mTransient = transient;
    mOrigin = origin;
    kind = 0;
}

void ZNExploreKey::set(const char *value, bool container, bool transient, KeyOrigin origin)
{
    set(value ? QByteArray(value) : QByteArray(), container, transient, origin);
}

void ZNExploreKey::clear()
{
    *this = ZNExploreKey();
}

bool ZNExploreKey::compare(const ZNExploreKey &other) const
{
    return mOrigin == other.mOrigin && mValue == other.mValue;
}

size_t ZNExploreKey::hash(size_t seed) const
{
    return qHashMulti(seed, mValue, int(mOrigin));
}

QString ZNExploreKey::show() const
{
    if (!isValid())
        return QStringLiteral("<invalid key>");
    QString text = QString::fromUtf8(mValue);
    if (mOrigin != kKeyOriginLocal || kind != 0)
        text += QStringLiteral(" (origin %1, kind %2)").arg(int(mOrigin)).arg(kind);
    return text;
}

QVariant ZNExploreKey::toVariant() const
{
    if (!isValid())
        return QVariant(QString());
    return QVariant(kVariantPrefix + QStringLiteral("%1:%2:%3:").arg(int(mOrigin)).arg(kind).arg(flagBits(mContainer, mTransient))
                    + QString::fromUtf8(mValue));
}

ZNExploreKey ZNExploreKey::fromVariant(const QVariant &variant)
{
    if (variant.metaType() == QMetaType::fromType<ZNExploreKey>())
        return variant.value<ZNExploreKey>();
    if (!variant.canConvert<QString>())
        return ZNExploreKey();
    const QString text = variant.toString();
    if (text.isEmpty())
        return ZNExploreKey();
    if (!text.startsWith(kVariantPrefix))
        return ZNExploreKey(text.toUtf8());

    // Split off the three numbers; whatever follows the fourth colon is the text.
    const QStringList parts = text.mid(kVariantPrefix.size()).split(QLatin1Char(':'));
    if (parts.size() < 4)
        return ZNExploreKey();
    bool okOrigin = false, okKind = false, okFlags = false;
    const int origin = parts[0].toInt(&okOrigin);
    const int kindValue = parts[1].toInt(&okKind);
    const int flags = parts[2].toInt(&okFlags);
    if (!okOrigin || !okKind || !okFlags)
        return ZNExploreKey();
    const qsizetype headerLength = kVariantPrefix.size() + parts[0].size() + parts[1].size() + parts[2].size() + 3;
    ZNExploreKey key;
    key.set(text.mid(headerLength).toUtf8(), flags & 1, flags & 2, originFromInt(origin));
    key.kind = kindValue;
    return key;
}

QJsonObject ZNExploreKey::toJsonObject() const
{
    QJsonObject object;
    object.insert(QStringLiteral("value"), QString::fromUtf8(mValue));
    object.insert(QStringLiteral("origin"), int(mOrigin));
    object.insert(QStringLiteral("kind"), kind);
    if (mContainer)
        object.insert(QStringLiteral("container"), true);
    if (mTransient)
        object.insert(QStringLiteral("transient"), true);
    return object;
}

ZNExploreKey ZNExploreKey::fromJson(const QJsonObject &object)
{
    ZNExploreKey key;
    key.set(object.value(QStringLiteral("value")).toString().toUtf8(),
            object.value(QStringLiteral("container")).toBool(),
            object.value(QStringLiteral("transient")).toBool(),
            originFromInt(object.value(QStringLiteral("origin")).toInt()));
    key.kind = object.value(QStringLiteral("kind")).toInt();
    return key;
}

bool operator<(const ZNExploreKey &a, const ZNExploreKey &b)
{
    if (a.mValue != b.mValue)
        return a.mValue < b.mValue;
    return a.mOrigin < b.mOrigin;
}

size_t qHash(const ZNExploreKey &key, size_t seed)
{
    return key.hash(seed);
}

QDataStream &operator<<(QDataStream &stream, const ZNExploreKey &key)
{
    const quint8 flags = quint8((key.isContainer() ? 1 : 0) | (key.isTransient() ? 2 : 0));
    stream << key.value() << qint32(key.keyOrigin()) << qint32(key.kind) << flags;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, ZNExploreKey &key)
{
    QByteArray value;
    qint32 origin = 0;
    qint32 kindValue = 0;
    quint8 flags = 0;
    stream >> value >> origin >> kindValue >> flags;
    key.clear();
    if (stream.status() != QDataStream::Ok)
        return stream;
    key.set(value, flags & 1, flags & 2, originFromInt(origin));
    key.kind = kindValue;
    return stream;
}
