#pragma once

// Byte ranges that share the buffer they lie in instead of copying it. Large
// pixel data moves through several owners (the received message body, the
// data value read out of it, the tile made from that); each takes its part
// of the one buffer, and the buffer's reference count keeps it alive until
// the last part is gone. Writing to a part that is still shared copies it
// first (QByteArray's copy on write), so no owner ever sees another's
// change.

#include <QtCore/QByteArray>

#include <utility>

// The bytes [offset, offset + length) of whole, sharing its buffer. A part
// is not followed by a terminating zero. whole must hold what it was given
// (not raw data over outside memory): then the part is a copy.
inline QByteArray ZNSharedByteRange(const QByteArray &whole, qsizetype offset, qsizetype length)
{
    if (offset < 0 || length < 0 || offset > whole.size() || length > whole.size() - offset)
        return QByteArray();
    if (offset == 0 && length == whole.size())
        return whole;
    QByteArray::DataPointer part = const_cast<QByteArray &>(whole).data_ptr();  // one more reference
    if (!part.d_ptr())
        return QByteArray(whole.constData() + offset, length);
    part.ptr += offset;
    part.size = length;
    return QByteArray(std::move(part));
}
