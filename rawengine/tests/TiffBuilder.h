#pragma once

// Builds small TIFF files byte by byte for parser and decoder tests: a
// header, IFDs with entries (payloads of more than 4 bytes are placed after
// the IFD), raw blobs, and patches of values once their offsets are known.
// Also the small file helpers the decoder tests share.

#include "rawengine/decoders/FileMap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tifftest {

// An owned copy of bytes, as the engine reads a file.
inline std::unique_ptr<RawSpeed::FileMap> mapOf(const std::vector<uint8_t> &bytes)
{
    auto m = std::make_unique<RawSpeed::FileMap>(uint32_t(bytes.size()));
    std::memcpy(m->writableData(), bytes.data(), bytes.size());
    return m;
}

// The file at path, or null when it is missing or empty.
inline std::unique_ptr<RawSpeed::FileMap> loadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.empty() ? nullptr : mapOf(bytes);
}

// Writes a synthetic file for the fuzz targets and rawprobe to start from
// when HD_RAW_SEED_DIR is set.
inline void keepSeed(const std::string &name, const std::vector<uint8_t> &bytes)
{
    if (const char *dir = std::getenv("HD_RAW_SEED_DIR"))
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> payload; // in the file's byte order
};

struct IfdPlace {
    uint32_t offset = 0;
    std::vector<uint32_t> valueFields; // file offset of each entry's value field
    uint32_t nextField = 0;
};

class TiffBuilder {
public:
    // A header ("II*\0" or "MM\0*") whose first-IFD offset is 0 until set.
    explicit TiffBuilder(bool littleEndian = true) : le(littleEndian)
    {
        bytes = le ? std::vector<uint8_t>{'I', 'I', 0x2A, 0} : std::vector<uint8_t>{'M', 'M', 0, 0x2A};
        append32(0);
    }
    // Starts from raw bytes (no header).
    static TiffBuilder raw(bool littleEndian)
    {
        TiffBuilder b(littleEndian);
        b.bytes.clear();
        return b;
    }

    std::vector<uint8_t> u16(std::initializer_list<uint16_t> v) const
    {
        std::vector<uint8_t> out;
        for (uint16_t x : v)
            put(out, x, 2);
        return out;
    }
    std::vector<uint8_t> u32(std::initializer_list<uint32_t> v) const
    {
        std::vector<uint8_t> out;
        for (uint32_t x : v)
            put(out, x, 4);
        return out;
    }
    Entry shorts(uint16_t tag, std::initializer_list<uint16_t> v) const { return {tag, 3, uint32_t(v.size()), u16(v)}; }
    Entry longs(uint16_t tag, std::initializer_list<uint32_t> v) const { return {tag, 4, uint32_t(v.size()), u32(v)}; }
    static Entry ascii(uint16_t tag, const std::string &s)
    {
        std::vector<uint8_t> p(s.begin(), s.end());
        p.push_back(0);
        return {tag, 2, uint32_t(p.size()), p};
    }
    static Entry blob(uint16_t tag, uint16_t type, const std::vector<uint8_t> &p)
    {
        return {tag, type, uint32_t(p.size()), p};
    }

    // Appends an IFD (word-aligned) and the payloads that do not fit in the
    // value fields; returns where everything went.
    IfdPlace addIfd(const std::vector<Entry> &entries, uint32_t next = 0)
    {
        align();
        IfdPlace place;
        place.offset = size();
        append16(uint16_t(entries.size()));
        std::vector<std::pair<uint32_t, const Entry *>> later;
        for (const Entry &e : entries) {
            append16(e.tag);
            append16(e.type);
            append32(e.count);
            place.valueFields.push_back(size());
            if (e.payload.size() <= 4) {
                std::vector<uint8_t> v = e.payload;
                v.resize(4, 0);
                bytes.insert(bytes.end(), v.begin(), v.end());
            } else {
                later.emplace_back(size(), &e);
                append32(0);
            }
        }
        place.nextField = size();
        append32(next);
        for (auto &[field, e] : later) {
            align();
            patch32(field, size());
            bytes.insert(bytes.end(), e->payload.begin(), e->payload.end());
        }
        return place;
    }
    uint32_t addBlob(const std::vector<uint8_t> &b)
    {
        align();
        const uint32_t at = size();
        bytes.insert(bytes.end(), b.begin(), b.end());
        return at;
    }
    void setFirstIfd(uint32_t offset) { patch32(4, offset); }
    void patch32(uint32_t at, uint32_t v)
    {
        std::vector<uint8_t> tmp;
        put(tmp, v, 4);
        std::memcpy(&bytes[at], tmp.data(), 4);
    }
    void patch16(uint32_t at, uint16_t v)
    {
        std::vector<uint8_t> tmp;
        put(tmp, v, 2);
        std::memcpy(&bytes[at], tmp.data(), 2);
    }
    void pad(uint32_t n) { bytes.resize(bytes.size() + n, 0); }
    uint32_t size() const { return uint32_t(bytes.size()); }

    // An owned copy of the bytes, as the engine reads a file.
    std::unique_ptr<RawSpeed::FileMap> map() const { return mapOf(bytes); }

    bool le;
    std::vector<uint8_t> bytes;

private:
    void put(std::vector<uint8_t> &out, uint32_t v, int n) const
    {
        for (int i = 0; i < n; ++i) {
            const int shift = le ? 8 * i : 8 * (n - 1 - i);
            out.push_back(uint8_t(v >> shift));
        }
    }
    void append16(uint16_t v) { put(bytes, v, 2); }
    void append32(uint32_t v) { put(bytes, v, 4); }
    void align()
    {
        if (bytes.size() & 1)
            bytes.push_back(0);
    }
};

// The text of the exception f throws, or "" when it throws none.
template <typename Exception, typename F>
std::string errorOf(F &&f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.what();
    }
    return "";
}

} // namespace tifftest
