// Preset files and packages come from other people: whatever bytes a preset
// file holds, the reader gives its presets or 1001, never a crash, a hang or
// a read out of bounds, and never more than its caps. What it accepts, the
// writer must write back and read again with the same records, or an
// export of an imported preset would change it.

#include "platform/qtcore/services/ZNNDPresetFile.h"

#include <QtCore/QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    ZNNDPresetFileContents contents;
    const int result = ZNNDPresetFile::parse(bytes, contents);
    if (result != 0) {
        if (result != 1001 || !contents.presets.isEmpty() || !contents.categories.isEmpty())
            std::abort();
        return 0;
    }
    if (contents.presets.size() > ZNNDPresetFile::kMaxPresets
        || contents.categories.size() > ZNNDPresetFile::kMaxCategories)
        std::abort();
    QList<const ZNNDPresetWrapper *> presets(contents.presets.cbegin(), contents.presets.cend());
    QList<const ZNNDPresetCategory *> categories(contents.categories.cbegin(), contents.categories.cend());
    const QByteArray written = ZNNDPresetFile::serialize(presets, categories);
    if (written.isEmpty())
        return 0;   // e.g. a text XML cannot carry: refused on writing, not lost silently
    ZNNDPresetFileContents back;
    if (ZNNDPresetFile::parse(written, back) != 0 || back.presets.size() != contents.presets.size()
        || back.categories.size() != contents.categories.size())
        std::abort();
    for (qsizetype i = 0; i < back.presets.size(); ++i) {
        if (back.presets[i]->dataBytes() != contents.presets[i]->dataBytes()
            || back.presets[i]->uuid() != contents.presets[i]->uuid())
            std::abort();
    }
    for (qsizetype i = 0; i < back.categories.size(); ++i) {
        if (!back.categories[i]->equals(*contents.categories[i]))
            std::abort();
    }
    return 0;
}
