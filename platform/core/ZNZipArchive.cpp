#include "platform/core/ZNZipArchive.h"

#include <QtCore/QFile>

#include <zip.h>

namespace {

constexpr int kErrZip = 1003;
constexpr int kErrBadCall = 1005;

} // namespace

ZNZipArchive::~ZNZipArchive()
{
    if (mArchive)
        zip_discard(mArchive);
}

int ZNZipArchive::openArchive(const QString &path, bool create)
{
    if (mArchive || path.isEmpty())
        return kErrBadCall;
    int error = 0;
    const int flags = create ? (ZIP_CREATE | ZIP_TRUNCATE) : 0;
    mArchive = zip_open(QFile::encodeName(path).constData(), flags, &error);
    return mArchive ? 0 : kErrZip;
}

int ZNZipArchive::addToArchive(const QString &name, const QByteArray &bytes)
{
    if (!mArchive || name.isEmpty())
        return kErrBadCall;
    // libzip reads the buffer when the archive is written: give it a copy
    // it frees itself.
    void *copy = bytes.isEmpty() ? nullptr : malloc(size_t(bytes.size()));
    if (!bytes.isEmpty() && !copy)
        return kErrZip;
    if (copy)
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t *source = zip_source_buffer(mArchive, copy, zip_uint64_t(bytes.size()), 1);
    if (!source) {
        free(copy);
        return kErrZip;
    }
    if (zip_file_add(mArchive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return kErrZip;
    }
    return 0;
}

int ZNZipArchive::addFileToArchive(const QString &name, const QString &filePath)
{
    if (!mArchive || name.isEmpty())
        return kErrBadCall;
    zip_source_t *source = zip_source_file(mArchive, QFile::encodeName(filePath).constData(), 0, -1);
    if (!source)
        return kErrZip;
    if (zip_file_add(mArchive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return kErrZip;
    }
    return 0;
}

int ZNZipArchive::closeArchive()
{
    if (!mArchive)
        return kErrBadCall;
    // libzip writes to a temporary file and renames it into place, so a
    // failed write leaves nothing under the path.
    if (zip_close(mArchive) != 0) {
        zip_discard(mArchive);
        mArchive = nullptr;
        return kErrZip;
    }
    mArchive = nullptr;
    return 0;
}
