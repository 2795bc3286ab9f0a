// Settings sidecars arrive with other people's photos: whatever bytes a
// sidecar holds, the reader gives its contents or 1001, never a crash, a
// hang or a read out of bounds. What it accepts, the writer must be able to
// write back and read again unchanged, or the next update of the sidecar
// would lose it.

#include "platform/qtcore/services/ZNNDSidecarFile.h"

#include <QtCore/QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    ZNNDSidecarContents contents;
    const int result = ZNNDSidecarFile::parse(bytes, contents);
    if (result != 0) {
        if (result != 1001 || !contents.photos.isEmpty())
            std::abort();
        return 0;
    }

    const QByteArray written = ZNNDSidecarFile::serialize(contents);
    if (written.isEmpty())
        std::abort();
    ZNNDSidecarContents back;
    if (ZNNDSidecarFile::parse(written, back) != 0 || back.photos.keys() != contents.photos.keys())
        std::abort();
    if (ZNNDSidecarFile::serialize(back) != written)
        std::abort();
    return 0;
}
