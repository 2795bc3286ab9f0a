#pragma once

// Builds small X3F files for tests, fuzz seeds and benchmarks: the
// container (header, sections, directory, the pointer in the last four
// bytes), property sections, JPEG previews carrying Exif, and raw image
// data in the three sensor codings (format 6, and the planar formats 30
// and 35) written from known layer values. Also a 3FR builder: a preview
// IFD and a raw IFD whose strip is in Hasselblad's lossless-JPEG coding.

#include "rawengine/tests/TiffBuilder.h"

#include "rawengine/decoders/TiffTag.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace x3ftest {

// One layer value per pixel and component; the planar writers take values
// of 0 .. 65535, format 6 takes the running (unclamped) predictor values.
using Layers = std::function<int32_t(uint32_t x, uint32_t y, uint32_t c)>;

// The common test pattern: every format can write it exactly. Layer 2 is
// a vertical triangle wave of multiples of 128 plus a small horizontal
// one; layers 0 and 1 add a per-block-row offset (multiples of 128), so
// that within each 2 x 2 block they differ from layer 2 by a constant (what
// the half-resolution planes of format 35 can carry), and every step along
// a row is small.
inline int32_t patternValue(uint32_t x, uint32_t y, uint32_t c)
{
    auto tri = [](uint32_t t, uint32_t period) {
        const int32_t half = int32_t(period / 2);
        return half - std::abs(int32_t(t % period) - half);
    };
    const int32_t base = 128 * tri(7 * y + 60, 400) + tri(5 * x, 400);
    if (c == 2)
        return base;
    const uint32_t by = y / 2;
    return base + 128 * (c == 0 ? tri(3 * by, 40) : tri(5 * by + 7, 40));
}

class Bytes {
public:
    std::vector<uint8_t> v;
    void u8(uint32_t x) { v.push_back(uint8_t(x)); }
    void u16(uint32_t x)
    {
        u8(x);
        u8(x >> 8);
    }
    void u32(uint32_t x)
    {
        u16(x);
        u16(x >> 16);
    }
    void id(const char *s) { v.insert(v.end(), s, s + 4); }
    void append(const std::vector<uint8_t> &b) { v.insert(v.end(), b.begin(), b.end()); }
    void padTo(size_t n)
    {
        if (v.size() < n)
            v.resize(n, 0);
    }
    uint32_t size() const { return uint32_t(v.size()); }
};

// Most significant bit first.
class BitWriter {
public:
    std::vector<uint8_t> out;
    void put(uint32_t value, uint32_t n)
    {
        for (uint32_t i = n; i-- > 0;) {
            acc = (acc << 1) | ((value >> i) & 1);
            if (++bits == 8) {
                out.push_back(uint8_t(acc));
                acc = bits = 0;
            }
        }
    }
    void align()
    {
        while (bits)
            put(0, 1);
    }

private:
    uint32_t acc = 0;
    uint32_t bits = 0;
};

inline uint32_t bitLength(uint32_t v)
{
    uint32_t n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

// Canonical prefix codes for the given lengths (0: no code).
inline std::vector<uint32_t> canonicalCodes(const std::vector<uint32_t> &lengths)
{
    std::vector<std::pair<uint32_t, uint32_t>> order; // (length, symbol)
    for (uint32_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            order.emplace_back(lengths[s], s);
    std::sort(order.begin(), order.end());
    std::vector<uint32_t> codes(lengths.size(), 0);
    uint32_t code = 0, len = order.empty() ? 0 : order.front().first;
    for (const auto &[l, s] : order) {
        code <<= (l - len);
        len = l;
        codes[s] = code++;
    }
    return codes;
}

// ---- the container ----

inline std::vector<uint8_t> imageSection(uint32_t type, uint32_t format, uint32_t width, uint32_t height,
                                         const std::vector<uint8_t> &data, uint32_t pitch = 0)
{
    Bytes b;
    b.id("SECi");
    b.u32(0x20000);
    b.u32(type);
    b.u32(format);
    b.u32(width);
    b.u32(height);
    b.u32(pitch);
    b.append(data);
    return b.v;
}

// Texts as UTF-16 little-endian: each UTF-8 input is taken as code points
// (with surrogate pairs above U+FFFF).
inline void putUtf16(Bytes &b, const std::u32string &s)
{
    for (char32_t c : s) {
        if (c >= 0x10000) {
            b.u16(0xD800 + ((c - 0x10000) >> 10));
            b.u16(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            b.u16(c);
        }
    }
    b.u16(0);
}

inline std::u32string widen(const std::string &ascii) { return std::u32string(ascii.begin(), ascii.end()); }

inline std::vector<uint8_t> propertySection(const std::vector<std::pair<std::u32string, std::u32string>> &props,
                                            uint32_t countOverride = UINT32_MAX)
{
    Bytes text;
    std::vector<std::pair<uint32_t, uint32_t>> positions;
    for (const auto &[k, v] : props) {
        const uint32_t kp = text.size() / 2;
        putUtf16(text, k);
        const uint32_t vp = text.size() / 2;
        putUtf16(text, v);
        positions.emplace_back(kp, vp);
    }
    Bytes b;
    b.id("SECp");
    b.u32(0x20000);
    b.u32(countOverride == UINT32_MAX ? uint32_t(props.size()) : countOverride);
    b.u32(0); // UTF-16
    b.u32(0);
    b.u32(text.size() / 2);
    for (const auto &[kp, vp] : positions) {
        b.u32(kp);
        b.u32(vp);
    }
    b.append(text.v);
    return b.v;
}

// A JPEG preview's first bytes with an Exif block naming make and model.
inline std::vector<uint8_t> exifPreview(const std::string &make, const std::string &model)
{
    tifftest::TiffBuilder t;
    t.setFirstIfd(t.addIfd({tifftest::TiffBuilder::ascii(RawSpeed::MAKE, make),
                            tifftest::TiffBuilder::ascii(RawSpeed::MODEL, model)})
                      .offset);
    Bytes b;
    b.append({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00});
    b.append({'E', 'x', 'i', 'f', 0, 0});
    b.append(t.bytes);
    b.padTo(160);
    return b.v;
}

class X3fFile {
public:
    X3fFile()
    {
        head.id("FOVb");
        head.u32(0x20001);
        head.padTo(64);
    }
    // Appends a section named type in the directory; returns its offset.
    uint32_t add(const char *type, const std::vector<uint8_t> &section)
    {
        const uint32_t at = head.size();
        head.append(section);
        while (head.size() % 4)
            head.u8(0);
        entries.push_back({at, uint32_t(section.size()), type});
        return at;
    }
    std::vector<uint8_t> finish() const
    {
        Bytes b = head;
        b.padTo(232);
        const uint32_t dir = b.size();
        b.id("SECd");
        b.u32(0x20000);
        b.u32(uint32_t(entries.size()));
        for (const Entry &e : entries) {
            b.u32(e.offset);
            b.u32(e.length);
            b.id(e.type.c_str());
        }
        b.u32(dir);
        return b.v;
    }

private:
    struct Entry {
        uint32_t offset, length;
        std::string type;
    };
    Bytes head;
    std::vector<Entry> entries;
};

// ---- format 6 ----

// Curve: symbols below 512 are the steps -256 .. 255, the others multiples
// of 128 from -32768 on. A few small steps get 3-bit codes, the rest 11.
inline int32_t format6Curve(uint32_t m) { return m < 512 ? int32_t(m) - 256 : int32_t(m - 512) * 128 - 32768; }

inline std::vector<uint8_t> format6Data(uint32_t width, uint32_t height, const Layers &values)
{
    std::vector<uint32_t> lengths(1024, 11);
    for (int32_t d : {0, 5, -5, 10})
        lengths[uint32_t(d + 256)] = 3;
    const std::vector<uint32_t> codes = canonicalCodes(lengths);
    auto symbolOf = [](int32_t d) -> uint32_t {
        if (d >= -256 && d <= 255)
            return uint32_t(d + 256);
        if (d % 128 == 0 && d >= -32768 && d <= 32640)
            return uint32_t(512 + (d + 32768) / 128);
        throw std::runtime_error("format 6 step not representable: " + std::to_string(d));
    };

    Bytes b;
    for (uint32_t m = 0; m < 1024; ++m)
        b.u16(uint32_t(format6Curve(m)) & 0xFFFF);
    for (uint32_t m = 0; m < 1024; ++m)
        b.u32((lengths[m] << 27) | codes[m]);
    std::vector<uint32_t> rowOffsets;
    for (uint32_t y = 0; y < height; ++y) {
        rowOffsets.push_back(b.size() - 6144);
        BitWriter w;
        int32_t pred[3] = {0, 0, 0};
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                const int32_t v = values(x, y, c);
                const uint32_t s = symbolOf(v - pred[c]);
                w.put(codes[s], lengths[s]);
                pred[c] = v;
            }
        w.align();
        b.append(w.out);
    }
    for (uint32_t o : rowOffsets)
        b.u32(o);
    return b.v;
}

// ---- formats 30 and 35 ----

// Code i carries i difference bits.
inline std::vector<uint32_t> planarCodeLengths(uint32_t codes)
{
    if (codes == 13)
        return {3, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 7, 7};
    return {3, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 7, 8, 8, 8};
}

inline std::vector<uint8_t> encodePlane(uint32_t w, uint32_t h, uint32_t initial, const Layers &plane,
                                        uint32_t codes, uint32_t extraColumns = 0)
{
    const std::vector<uint32_t> lengths = planarCodeLengths(codes);
    const std::vector<uint32_t> code = canonicalCodes(lengths);
    BitWriter bits;
    auto putDiff = [&](int32_t d) {
        const uint32_t n = bitLength(uint32_t(d < 0 ? -d : d));
        if (n >= codes)
            throw std::runtime_error("planar difference too large: " + std::to_string(d));
        bits.put(code[n], lengths[n]);
        if (n)
            bits.put(uint32_t(d < 0 ? d + (1 << n) - 1 : d), n);
    };
    int32_t up[2][2] = {{int32_t(initial), int32_t(initial)}, {int32_t(initial), int32_t(initial)}};
    for (uint32_t y = 0; y < h; ++y) {
        int32_t *u = up[y & 1];
        int32_t left[2];
        for (uint32_t k = 0; k < 2; ++k) {
            const int32_t v = k < w ? plane(k, y, 0) : u[k];
            putDiff(v - u[k]);
            left[k] = u[k] = v;
        }
        for (uint32_t x = 2; x < w; x += 2)
            for (uint32_t k = 0; k < 2; ++k) {
                const int32_t v = x + k < w ? plane(x + k, y, 0) : left[k];
                putDiff(v - left[k]);
                left[k] = v;
            }
        for (uint32_t j = 0; j < extraColumns; ++j)
            putDiff(int32_t(j % 7) - 3);
    }
    bits.align();
    return bits.out;
}

// Format 30: three full planes. Format 35: planes 0 and 1 at half size
// (their value per 2 x 2 block chosen so that the expansion gives back
// layers 0 and 1), plane 2 full. Format 35 needs even sides.
inline std::vector<uint8_t> planarData(uint32_t format, uint32_t width, uint32_t height, const Layers &layers)
{
    const uint32_t codes = format == 35 ? 15 : 13;
    const uint32_t hw = (width + 1) / 2, hh = (height + 1) / 2;
    std::vector<uint8_t> planes[3];
    uint32_t initial[3];
    for (uint32_t p = 0; p < 3; ++p) {
        Layers plane;
        uint32_t w = width, h = height;
        if (format == 35 && p < 2) {
            w = hw;
            h = hh;
            plane = [&layers, p](uint32_t bx, uint32_t by, uint32_t) {
                const uint32_t x = 2 * bx, y = 2 * by;
                const int32_t avg =
                    (layers(x, y, 2) + layers(x + 1, y, 2) + layers(x, y + 1, 2) + layers(x + 1, y + 1, 2) + 2) >> 2;
                return layers(x, y, p) - layers(x, y, 2) + avg;
            };
        } else {
            plane = [&layers, p](uint32_t x, uint32_t y, uint32_t) { return layers(x, y, p); };
        }
        initial[p] = uint32_t(plane(0, 0, 0));
        planes[p] = encodePlane(w, h, initial[p], plane, codes);
    }
    const std::vector<uint32_t> lengths = planarCodeLengths(codes);
    const std::vector<uint32_t> code = canonicalCodes(lengths);
    Bytes b;
    if (format == 35)
        for (uint32_t p = 0; p < 3; ++p) {
            b.u16(p < 2 ? hw : width);
            b.u16(p < 2 ? hh : height);
        }
    for (uint32_t p = 0; p < 3; ++p)
        b.u16(initial[p]);
    b.u16(0);
    for (uint32_t i = 0; i < codes; ++i) {
        b.u8(lengths[i]);
        b.u8(code[i] << (8 - lengths[i]));
    }
    for (int i = 0; i < (format == 35 ? 6 : 2); ++i)
        b.u8(0);
    for (uint32_t p = 0; p < 3; ++p)
        b.u32(uint32_t(planes[p].size()));
    // Each plane's bytes are padded to a multiple of 16.
    for (uint32_t p = 0; p < 3; ++p) {
        b.append(planes[p]);
        b.padTo(b.size() + (16 - planes[p].size() % 16) % 16);
    }
    return b.v;
}

// A whole file with the pattern in the given format (6, 30 or 35), with
// optional properties and an Exif preview.
inline std::vector<uint8_t> syntheticX3f(uint32_t format, uint32_t width, uint32_t height,
                                         const std::vector<std::pair<std::string, std::string>> &props = {},
                                         const Layers &layers = patternValue)
{
    X3fFile f;
    const std::vector<uint8_t> data =
        format == 6 ? format6Data(width, height, layers) : planarData(format, width, height, layers);
    f.add("IMA2", imageSection(3, format, width, height, data));
    if (!props.empty()) {
        std::vector<std::pair<std::u32string, std::u32string>> wide;
        for (const auto &[k, v] : props)
            wide.emplace_back(widen(k), widen(v));
        f.add("PROP", propertySection(wide));
    }
    return f.finish();
}

// ---- 3FR ----

struct ThreefrFile {
    std::vector<uint8_t> bytes;
    uint32_t stripOffset = 0;
};

// The markers of a 16-bit, one-component lossless-JPEG stream up to its
// scan, with one Huffman table given as the difference sizes of each code
// length 1..16.
inline std::vector<uint8_t> hasselbladHeader(uint32_t width, uint32_t height,
                                             const std::vector<std::vector<uint8_t>> &sizesByLength)
{
    std::vector<uint8_t> out = {0xFF, 0xD8};
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    size_t values = 0;
    for (const auto &sizes : sizesByLength)
        values += sizes.size();
    out.insert(out.end(), {0xFF, 0xC4});
    put16(uint32_t(2 + 17 + values));
    out.push_back(0x00);
    for (const auto &sizes : sizesByLength)
        out.push_back(uint8_t(sizes.size()));
    for (const auto &sizes : sizesByLength)
        out.insert(out.end(), sizes.begin(), sizes.end());
    out.insert(out.end(), {0xFF, 0xC3});
    put16(11);
    out.push_back(16);
    put16(height);
    put16(width);
    out.insert(out.end(), {1, 1, 0x11, 0});
    // A fill byte before the next marker, as JPEG allows: LibRaw takes one
    // byte more after a one-component frame header outside DNG files.
    out.push_back(0xFF);
    out.insert(out.end(), {0xFF, 0xDA});
    put16(8);
    out.insert(out.end(), {1, 1, 0x00, 1, 0, 0});
    return out;
}

// Hasselblad's coding of a strip: the markers above, then a scan of sample
// pairs along each row, each pair two difference-size codes followed by the
// two differences, packed most significant bit first into 32-bit
// little-endian words. The even and the odd samples of a row are predicted
// from the previous sample of their own parity, the first pair from
// 0x8000 + baseOffset. The table mixes short codes with codes longer than
// 11 bits, and a difference of -32768 is written as size 16 with 16 set
// bits. width must be even.
inline std::vector<uint8_t> encodeHasselblad(const std::vector<uint16_t> &samples, uint32_t width, uint32_t height,
                                             int baseOffset = 0)
{
    // Sizes by code length 1..16.
    static const std::vector<std::vector<uint8_t>> kSizes = {
        {}, {7, 6}, {8, 5}, {0}, {9}, {10}, {11}, {4}, {3}, {2}, {1}, {12}, {13}, {14}, {15, 16}, {}};
    std::vector<uint8_t> out = hasselbladHeader(width, height, kSizes);

    // Canonical codes (code, length) per size.
    std::pair<uint32_t, uint32_t> codes[17] = {};
    uint32_t code = 0;
    for (uint32_t len = 1; len <= 16; ++len) {
        for (uint8_t size : kSizes[len - 1])
            codes[size] = {code++, len};
        code <<= 1;
    }

    uint64_t acc = 0;
    uint32_t nbits = 0;
    auto putBits = [&](uint32_t v, uint32_t n) {
        acc = (acc << n) | (v & ((1ull << n) - 1));
        nbits += n;
        if (nbits >= 32) {
            const auto word = uint32_t(acc >> (nbits - 32));
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(word >> (8 * i)));
            nbits -= 32;
        }
    };
    // Size and bits of a difference taken modulo 2^16.
    auto code16 = [](uint32_t d) -> std::pair<uint32_t, uint32_t> {
        const int32_t diff = int16_t(uint16_t(d));
        if (diff == -32768)
            return {16, 0xFFFF};
        uint32_t size = 0;
        for (uint32_t m = uint32_t(diff < 0 ? -diff : diff); m; m >>= 1)
            ++size;
        return {size, uint32_t(diff < 0 ? diff + (1 << size) - 1 : diff)};
    };
    if (width % 2)
        throw std::invalid_argument("encodeHasselblad: odd width");
    for (uint32_t y = 0; y < height; ++y) {
        const uint16_t *row = samples.data() + size_t(y) * width;
        uint32_t even = uint32_t(0x8000 + baseOffset), odd = even;
        for (uint32_t x = 0; x < width; x += 2) {
            const auto [s0, b0] = code16(row[x] - even);
            const auto [s1, b1] = code16(row[x + 1] - odd);
            putBits(codes[s0].first, codes[s0].second);
            putBits(codes[s1].first, codes[s1].second);
            putBits(b0, s0);
            putBits(b1, s1);
            even = row[x];
            odd = row[x + 1];
        }
    }
    if (nbits)
        putBits(0, 32 - nbits);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A preview IFD (Make, Model, a small strip) followed by the raw IFD whose
// strip is the given stream.
inline ThreefrFile syntheticThreefrOf(uint32_t width, uint32_t height, const std::vector<uint8_t> &stream,
                                      std::vector<tifftest::Entry> extra = {}, bool withRawIfd = true)
{
    using tifftest::TiffBuilder;
    using namespace RawSpeed;
    TiffBuilder b;
    std::vector<tifftest::Entry> preview = {
        b.longs(IMAGEWIDTH, {8}),   b.longs(IMAGELENGTH, {8}),
        TiffBuilder::ascii(MAKE, "Hasselblad"), TiffBuilder::ascii(MODEL, "Synthetic 50"),
        b.longs(STRIPOFFSETS, {0}), b.longs(STRIPBYTECOUNTS, {64}),
    };
    preview.insert(preview.end(), extra.begin(), extra.end());
    const tifftest::IfdPlace first = b.addIfd(preview);
    b.setFirstIfd(first.offset);
    b.patch32(first.valueFields[4], b.addBlob(std::vector<uint8_t>(64, 0x80)));
    ThreefrFile out;
    if (withRawIfd) {
        const tifftest::IfdPlace raw = b.addIfd({b.longs(IMAGEWIDTH, {width}), b.longs(IMAGELENGTH, {height}),
                                                 b.longs(STRIPOFFSETS, {0}), b.shorts(BITSPERSAMPLE, {16}),
                                                 b.shorts(COMPRESSION, {7}), b.shorts(SAMPLESPERPIXEL, {1}),
                                                 b.longs(STRIPBYTECOUNTS, {uint32_t(stream.size())})});
        b.patch32(first.nextField, raw.offset);
        out.stripOffset = b.addBlob(stream);
        b.patch32(raw.valueFields[2], out.stripOffset);
    }
    out.bytes = b.bytes;
    return out;
}

// The same with the samples in Hasselblad's coding as the strip.
inline ThreefrFile syntheticThreefr(uint32_t width, uint32_t height, const std::vector<uint16_t> &samples,
                                    std::vector<tifftest::Entry> extra = {}, bool withRawIfd = true)
{
    return syntheticThreefrOf(width, height, encodeHasselblad(samples, width, height), std::move(extra), withRawIfd);
}

// The 3FR test mosaic: a smooth gradient with a fine checker, every
// sample below 60000.
inline uint16_t threefrSample(uint32_t x, uint32_t y)
{
    return uint16_t(4000 + ((x * 37 + y * 23) % 50000) + ((x ^ y) & 1) * 3000);
}

} // namespace x3ftest
