#include "platform/qtcore/services/ZNNDPresetFile.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QVariantList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kErrMalformed = 1001;
constexpr int kErrCannotWrite = 1002;
constexpr int kErrCannotRead = 1003;
constexpr int kErrFileMissing = 1059;

const QString kFormatKey = QStringLiteral("Format");
const QString kPresetsKey = QStringLiteral("Presets");
const QString kCategoriesKey = QStringLiteral("Categories");

// The file's bytes, not following a symbolic link and not blocking on a
// pipe; the size is checked before reading and while reading, as the file
// may grow meanwhile.
int readBounded(const QString &path, QByteArray &out)
{
    out.clear();
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return kErrFileMissing;
        return error == ELOOP ? kErrMalformed : kErrCannotRead;
    }
    struct stat st {};
    int result = 0;
    if (::fstat(fd, &st) != 0)
        result = kErrCannotRead;
    else if (!S_ISREG(st.st_mode) || st.st_size > ZNNDPresetFile::kMaxSize)
        result = kErrMalformed;
    if (result == 0) {
        out.resize(qsizetype(ZNNDPresetFile::kMaxSize) + 1 < qsizetype(st.st_size) + 1
                       ? qsizetype(ZNNDPresetFile::kMaxSize) + 1
                       : qsizetype(st.st_size) + 1);
        qsizetype done = 0;
        for (;;) {
            if (done == out.size()) {
                if (done > ZNNDPresetFile::kMaxSize) {
                    result = kErrMalformed;
                    break;
                }
                out.resize(qMin<qsizetype>(out.size() * 2, ZNNDPresetFile::kMaxSize + 1));
            }
            const ssize_t n = ::read(fd, out.data() + done, size_t(out.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = kErrCannotRead;
                break;
            }
            if (n == 0)
                break;
            done += qsizetype(n);
        }
        out.resize(result == 0 ? done : 0);
    }
    ::close(fd);
    return result;
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        return kErrMalformed;
    if (!info.exists())
        return kErrFileMissing;
    if (!info.isFile() || info.size() > ZNNDPresetFile::kMaxSize)
        return kErrMalformed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kErrCannotRead;
    out = file.read(ZNNDPresetFile::kMaxSize + 1);
    return out.size() > ZNNDPresetFile::kMaxSize ? kErrMalformed : 0;
#endif
}

} // namespace

void ZNNDPresetFileContents::clear()
{
    for (ZNNDPresetWrapper *preset : presets)
        preset->Release();
    for (ZNNDPresetCategory *category : categories)
        category->Release();
    presets.clear();
    categories.clear();
}

int ZNNDPresetFile::parse(const QByteArray &bytes, ZNNDPresetFileContents &out)
{
    out.clear();
    if (bytes.size() > kMaxSize)
        return kErrMalformed;
    const QVariant root = ZNCFVariantFromPropertyListBytes(bytes);
    if (root.typeId() != QMetaType::QVariantMap)
        return kErrMalformed;
    const QVariantMap map = root.toMap();
    const QVariant format = map.value(kFormatKey);
    // A newer format may mean something this version would misread.
    if (format.typeId() != QMetaType::LongLong || format.toLongLong() < 1 || format.toLongLong() > kFormatVersion)
        return kErrMalformed;
    const QVariant presets = map.value(kPresetsKey);
    if (presets.typeId() != QMetaType::QVariantList)
        return kErrMalformed;
    const QVariantList presetList = presets.toList();
    if (presetList.size() > kMaxPresets)
        return kErrMalformed;
    QVariantList categoryList;
    if (map.contains(kCategoriesKey)) {
        const QVariant categories = map.value(kCategoriesKey);
        if (categories.typeId() != QMetaType::QVariantList)
            return kErrMalformed;
        categoryList = categories.toList();
        if (categoryList.size() > kMaxCategories)
            return kErrMalformed;
    }
    ZNNDPresetFileContents contents;
    for (const QVariant &item : presetList) {
        if (item.typeId() != QMetaType::QVariantMap)
            return kErrMalformed;
        const QVariantMap fields = item.toMap();
        const QVariant data = fields.value(QLatin1String(ZNNDPresetWrapper::kKeyData));
        if (data.typeId() == QMetaType::QByteArray && data.toByteArray().size() > kMaxDataSize)
            return kErrMalformed;
        int error = 0;
        ZNNDPresetWrapper *preset = ZNNDPresetWrapper::createFromVariantMap(fields, &error);
        if (!preset)
            return kErrMalformed;
        contents.presets.append(preset);
    }
    for (const QVariant &item : categoryList) {
        if (item.typeId() != QMetaType::QVariantMap)
            return kErrMalformed;
        int error = 0;
        ZNNDPresetCategory *category = ZNNDPresetCategory::createFromVariantMap(item.toMap(), &error);
        if (!category)
            return kErrMalformed;
        contents.categories.append(category);
    }
    std::swap(out.presets, contents.presets);
    std::swap(out.categories, contents.categories);
    return 0;
}

int ZNNDPresetFile::read(const ZNQtPath &path, ZNNDPresetFileContents &out)
{
    out.clear();
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1005);
    QByteArray bytes;
    if (const int result = readBounded(path.path(), bytes))
        return result;
    return parse(bytes, out);
}

QByteArray ZNNDPresetFile::serialize(const QList<const ZNNDPresetWrapper *> &presets,
                                     const QList<const ZNNDPresetCategory *> &categories)
{
    if (presets.size() > kMaxPresets || categories.size() > kMaxCategories)
        return {};
    QVariantList presetList;
    for (const ZNNDPresetWrapper *preset : presets) {
        if (!preset || preset->dataBytes().size() > kMaxDataSize)
            return {};
        presetList.append(preset->toVariantMap());
    }
    QVariantList categoryList;
    for (const ZNNDPresetCategory *category : categories) {
        if (!category)
            return {};
        categoryList.append(category->toVariantMap());
    }
    QVariantMap root;
    root.insert(kFormatKey, qlonglong(kFormatVersion));
    root.insert(kPresetsKey, presetList);
    if (!categoryList.isEmpty())
        root.insert(kCategoriesKey, categoryList);
    const QByteArray bytes = ZNCFPropertyListBytesFromVariant(root);
    return bytes.size() > kMaxSize ? QByteArray() : bytes;
}

int ZNNDPresetFile::write(const ZNQtPath &path, const QList<const ZNNDPresetWrapper *> &presets,
                          const QList<const ZNNDPresetCategory *> &categories)
{
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1005);
    const QFileInfo info(path.path());
    // QSaveFile would write to a link's target.
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return ZN_LOG_FAILURE(kErrMalformed);
    const QByteArray bytes = serialize(presets, categories);
    if (bytes.isEmpty())
        return ZN_LOG_FAILURE(kErrMalformed);
    QSaveFile file(path.path());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return ZN_LOG_FAILURE(kErrCannotWrite);
    return 0;
}
