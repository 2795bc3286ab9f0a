// Native documents travel between machines and are opened whatever they
// hold: any bytes give a document or an error code, never a crash, a hang
// or an allocation beyond what the bytes can fill.
//
// The first byte picks the form of the input. Odd: the rest is the archive
// itself (the zip layer, its directory and entries). Even: the rest is a
// manifest and one pixel entry (a 16-bit length, the manifest, the entry),
// which the harness puts into a well-formed archive as every entry the
// manifest may name, so that the mutations reach the manifest and pixel
// decoders past the zip's checksums.

#include "platform/corefoundation/CFData.h"
#include "platform/document/ZNDocNative.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Every read a caller makes: in full, the structure, the composite, the
// previews and thumbnail, and the metadata alone.
void readAllWays(const uint8_t *data, size_t size)
{
    CFDataRef bytes = CFDataCreate(nullptr, data, CFIndex(size));
    const int previewTypes[] = {kZNImageFormatPreviewFull, kZNImageFormatPreviewStructureOnly,
                                kZNImageFormatPreviewCompositeOnly,
                                kZNImageFormatPreviewBest | kZNImageFormatPreviewThumbnail,
                                kZNImageFormatPreviewEmbedded};
    for (int types : previewTypes) {
        ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
        ZNImageFormatOptionsSetPreviewTypes(options, types);
        ZNImageFormatOptionsSetRequestedPreviewSize(options, 64, 64);
        ZNImageFormatOptionsSetThreadCount(options, 1);
        ZNDocRef doc = nullptr;
        ZNDocNativeCreateDocFromData(bytes, nullptr, options, &doc);
        ZNDocRelease(doc);
        ZNImageFormatOptionsRelease(options);
    }
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetMetaDataOnly(options, true);
    ZNDocRef doc = nullptr;
    ZNDocNativeCreateDocFromData(bytes, nullptr, options, &doc);
    ZNDocRelease(doc);
    ZNImageFormatOptionsRelease(options);
    CFRelease(bytes);
}

// The names the seeds' manifests use for their entries.
const char *const kEntryNames[] = {"p.px", "m.px", "s.bin", "profile.icc", "metadata/xmp.xml",
                                   "metadata/exif.bin", "metadata/iptc.bin"};

std::vector<uint8_t> wrap(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> out;
    if (size < 2)
        return out;
    const size_t manifestSize = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const uint8_t *manifest = data + 2;
    const uint8_t *entry = manifest + manifestSize;
    const size_t entrySize = size - 2 - manifestSize;

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target)
        return out;
    zip_source_keep(target);
    zip_t *zip = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    if (!zip) {
        zip_source_free(target);
        return out;
    }
    auto add = [zip](const char *name, const void *bytes, size_t length) {
        zip_source_t *source = zip_source_buffer(zip, bytes, length, 0);
        const zip_int64_t index = source ? zip_file_add(zip, name, source, 0) : -1;
        if (index < 0)
            zip_source_free(source);
        else
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    };
    add("mimetype", kZNDocNativeMimeType, std::strlen(kZNDocNativeMimeType));
    add("manifest.json", manifest, manifestSize);
    for (const char *name : kEntryNames)
        add(name, entry, entrySize);
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(target);
        return out;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        out.resize(size_t(stat.size));
        if (zip_source_read(target, out.data(), stat.size) != zip_int64_t(stat.size))
            out.clear();
        zip_source_close(target);
    }
    zip_source_free(target);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        readAllWays(data + 1, size - 1);
        return 0;
    }
    const std::vector<uint8_t> archive = wrap(data + 1, size - 1);
    if (!archive.empty())
        readAllWays(archive.data(), archive.size());
    return 0;
}
