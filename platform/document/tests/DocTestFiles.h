#pragma once

// Small files the document tests write and read back: whole files as
// bytes, and JPEGs of one flat colour made with libjpeg itself.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A JPEG of one flat colour: components 1 (grey), 3 (RGB) or 4 (CMYK,
// written with the APP14 marker and inverted inks, as such files are).
// quality 0 keeps libjpeg's default; setup changes the settings after the
// defaults; icc, when given, is written as the file's profile.
inline QByteArray flatJpeg(int width, int height, int components, const std::vector<uint8_t> &colour,
                           int quality = 0, const QByteArray &icc = QByteArray(),
                           const std::function<void(jpeg_compress_struct &)> &setup = nullptr)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    if (quality > 0)
        jpeg_set_quality(&info, quality, TRUE);
    if (setup)
        setup(info);
    jpeg_start_compress(&info, TRUE);
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(icc.constData()), unsigned(icc.size()));
    std::vector<uint8_t> row(size_t(width) * components);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < components; ++c)
            row[size_t(x) * components + c] = components == 4 ? uint8_t(255 - colour[c]) : colour[c];
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}
