#include "platform/tyl/ZNBookmark.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QStringDecoder>
#include <QtCore/QVariant>
#include <QtCore/QtEndian>

namespace {
const char kMagic[4] = {'Z', 'N', 'B', 'M'};
constexpr quint8 kVersion = 1;
constexpr quint8 kFlagFolder = 0x1;
constexpr quint8 kFlagRemoved = 0x2;
constexpr quint8 kKnownFlags = kFlagFolder | kFlagRemoved;

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Reads a length-prefixed block at pos; false when the bytes run out.
bool readBlock(const QByteArray &in, qsizetype &pos, QByteArray &block)
{
    if (in.size() - pos < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(in.constData() + pos);
    pos += 4;
    if (quint64(in.size() - pos) < length)
        return false;
    block = in.mid(pos, length);
    pos += length;
    return true;
}

bool decodeUtf8(const QByteArray &bytes, QString &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder(bytes);
    return !decoder.hasError();
}
} // namespace

ZNBookmark::ZNBookmark() = default;

ZNBookmark::~ZNBookmark() = default;

int ZNBookmark::create(const QString &path, bool isFolder, ZNBookmark *&out)
{
    out = nullptr;
    if (path.isEmpty()) {
        ZNLogEvent(kErrNoPath, __FILE__, __LINE__);
        return kErrNoPath;
    }
    auto *bookmark = new ZNBookmark;
    bookmark->mPath = path;
    bookmark->mFolder = isFolder;
    out = bookmark;
    return 0;
}

QByteArray ZNBookmark::save() const
{
    QByteArray out(kMagic, 4);
    out.append(char(kVersion));
    out.append(char((mFolder ? kFlagFolder : 0) | (mRemoved ? kFlagRemoved : 0)));
    const QByteArray path = mPath.toUtf8();
    appendU32(out, quint32(path.size()));
    out.append(path);
    appendU32(out, quint32(mData.size()));
    out.append(mData);
    return out;
}

int ZNBookmark::load(const QByteArray &bytes, ZNBookmark *&out)
{
    out = nullptr;
    auto malformed = [](int line) {
        ZNLogEvent(kErrBadBookmark, __FILE__, line);
        return kErrBadBookmark;
    };
    if (bytes.size() < 6 || !bytes.startsWith(QByteArray(kMagic, 4)))
        return malformed(__LINE__);
    if (quint8(bytes.at(4)) != kVersion)
        return malformed(__LINE__);
    const quint8 flags = quint8(bytes.at(5));
    if (flags & ~kKnownFlags)
        return malformed(__LINE__);

    qsizetype pos = 6;
    QByteArray pathBytes;
    QByteArray data;
    QString path;
    if (!readBlock(bytes, pos, pathBytes) || !readBlock(bytes, pos, data) || pos != bytes.size())
        return malformed(__LINE__);
    if (pathBytes.isEmpty() || !decodeUtf8(pathBytes, path))
        return malformed(__LINE__);

    auto *bookmark = new ZNBookmark;
    bookmark->mPath = path;
    bookmark->mFolder = flags & kFlagFolder;
    bookmark->mRemoved = flags & kFlagRemoved;
    bookmark->mData = data;
    out = bookmark;
    return 0;
}

int ZNBookmark::load(CFDictionaryRef info)
{
    const QVariant variant = ZNCFToVariant(info);
    if (variant.typeId() != QMetaType::QVariantMap) {
        ZNLogEvent(kErrBadBookmark, __FILE__, __LINE__);
        return kErrBadBookmark;
    }
    const QVariantMap map = variant.toMap();
    const QVariant path = map.value(QStringLiteral("path"));
    if (path.typeId() != QMetaType::QString || path.toString().isEmpty()) {
        ZNLogEvent(kErrBadBookmark, __FILE__, __LINE__);
        return kErrBadBookmark;
    }
    mPath = path.toString();
    mFolder = map.value(QStringLiteral("folder")).toBool();
    mRemoved = map.value(QStringLiteral("removed")).toBool();
    mData = map.value(QStringLiteral("data")).toByteArray();
    return 0;
}

CFDictionaryRef ZNBookmark::getInfoCopy() const
{
    QVariantMap map;
    map.insert(QStringLiteral("path"), mPath);
    map.insert(QStringLiteral("folder"), mFolder);
    map.insert(QStringLiteral("removed"), mRemoved);
    if (!mData.isEmpty())
        map.insert(QStringLiteral("data"), mData);
    return static_cast<CFDictionaryRef>(ZNCFCreateFromVariant(map));
}

int ZNBookmark::checkout()
{
    ++mCheckouts;
    return 0;
}

int ZNBookmark::checkin()
{
    if (mCheckouts > 0)
        --mCheckouts;
    return 0;
}

bool ZNBookmark::hasSandboxAccess(const QString &path, bool recursive)
{
    Q_UNUSED(path);
    Q_UNUSED(recursive);
    return true;
}
