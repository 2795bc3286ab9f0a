#pragma once

// A 64-bit hash of the render graph's parameters (FNV-1a over a typed
// encoding). Numbers of every type hash as doubles, so that a parameter
// stored as 1 and as 1.0 gives the same node hash.

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QtGlobal>

#include <cstring>

namespace ZNCoreRender {

class Hasher
{
public:
    void addBytes(const void *data, size_t size)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i) {
            mValue ^= p[i];
            mValue *= 0x100000001b3ull;
        }
    }
    void addU64(quint64 v) { addBytes(&v, sizeof v); }
    void addDouble(double v)
    {
        if (v == 0)
            v = 0;  // -0 and 0 are the same parameter
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        addU64(bits);
    }
    void addString(const QString &s)
    {
        addU64(quint64(s.size()));
        addBytes(s.utf16(), size_t(s.size()) * sizeof(char16_t));
    }
    void addVariant(const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            addU64(1);
            addDouble(v.toDouble());
            break;
        case QMetaType::QString:
            addU64(2);
            addString(v.toString());
            break;
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            addU64(3);
            addU64(quint64(list.size()));
            for (const QVariant &e : list)
                addVariant(e);
            break;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            addU64(4);
            addU64(quint64(map.size()));
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                addString(it.key());
                addVariant(it.value());
            }
            break;
        }
        default:
            addU64(5);
            addString(v.toString());
            break;
        }
    }
    quint64 value() const { return mValue; }

private:
    quint64 mValue = 0xcbf29ce484222325ull;
};

} // namespace ZNCoreRender
