#pragma once

// The key of one catalog item (photo, version, folder, album, ...). A key is
// its UTF-8 text, the origin of that text (which catalog made it) and two
// flags given when it was set; `kind` is a free integer that the catalog
// attaches (2 marks a sync preview: a reduced rendition of a photo whose
// original is not on this device). An empty text is the invalid key.
//
// The key has three stored forms: a variant holding a string (settings
// stores and property lists keep that text), a JSON object, and a data
// stream form. Each reads back exactly what it wrote.

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>

#include <cstddef>

class QDataStream;
class QJsonObject;
class QString;
class QVariant;

class ZNExploreKey {
public:
    enum KeyOrigin : int {
        kKeyOriginLocal = 0,    // the local catalog
        kKeyOriginDerived = 1,  // made from another item's key (such as a virtual version)
        kKeyOriginCloud = 2     // the cloud-sync catalog
    };

    ZNExploreKey() = default;
    explicit ZNExploreKey(const QByteArray &value, KeyOrigin origin = kKeyOriginLocal);

    // Replaces the whole key; `kind` is reset to 0.
    void set(const QByteArray &value, bool container, bool transient, KeyOrigin origin);
    void set(const char *value, bool container, bool transient, KeyOrigin origin);
    void clear();

    bool isValid() const { return !mValue.isEmpty(); }
    const QByteArray &value() const { return mValue; }
    KeyOrigin keyOrigin() const { return mOrigin; }
    bool isContainer() const { return mContainer; }
    bool isTransient() const { return mTransient; }

    // Equality: same text and same origin. The flags and `kind` describe the
    // key but do not tell two items apart.
    bool compare(const ZNExploreKey &other) const;
    size_t hash(size_t seed = 0) const;
    // Readable text for logs and information panes.
    QString show() const;

    QVariant toVariant() const;
    // Accepts the string form, a variant holding a key, and a bare key text
    // (taken as a local key). Anything else gives the invalid key.
    static ZNExploreKey fromVariant(const QVariant &variant);
    QJsonObject toJsonObject() const;
    static ZNExploreKey fromJson(const QJsonObject &object);

    friend bool operator==(const ZNExploreKey &a, const ZNExploreKey &b) { return a.compare(b); }
    friend bool operator!=(const ZNExploreKey &a, const ZNExploreKey &b) { return !a.compare(b); }
    // Orders by text, then origin.
    friend bool operator<(const ZNExploreKey &a, const ZNExploreKey &b);

    int kind = 0;

private:
    QByteArray mValue;
    KeyOrigin mOrigin = kKeyOriginLocal;
    bool mContainer = false;
    bool mTransient = false;
};

size_t qHash(const ZNExploreKey &key, size_t seed = 0);
QDataStream &operator<<(QDataStream &stream, const ZNExploreKey &key);
// A read that fails leaves the invalid key and the stream's failure status.
QDataStream &operator>>(QDataStream &stream, ZNExploreKey &key);

Q_DECLARE_METATYPE(ZNExploreKey)
