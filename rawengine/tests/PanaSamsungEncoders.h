#pragma once

// Test-side encoders of the Panasonic and Samsung raw codings. Each one
// writes the bit stream a camera would write for given pixels, and the
// builders wrap it in a small RW2 or SRW file, so that the decoders run on
// known pixels. Codings that cannot store every value exactly (the
// Panasonic block codings) return the pixels a correct decoder must give.

#include "rawengine/tests/TiffBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace codingtest {

using tifftest::Entry;
using tifftest::TiffBuilder;

// width x height samples, row by row.
struct Pixels {
    uint32_t width = 0, height = 0;
    std::vector<uint16_t> v;
    uint16_t &at(uint32_t x, uint32_t y) { return v[size_t(y) * width + x]; }
    uint16_t at(uint32_t x, uint32_t y) const { return v[size_t(y) * width + x]; }
};

// A diamond pattern with small steps between sites of one colour and a
// brightness offset per CFA position: every coding stores it exactly.
inline Pixels testPattern(uint32_t width, uint32_t height)
{
    Pixels p{width, height, std::vector<uint16_t>(size_t(width) * height)};
    auto tri = [](uint32_t t) { return uint32_t(std::abs(int((t * 3) % 512) - 256)); };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p.at(x, y) = uint16_t(800 + tri(x) + tri(y) + (x & 1) * 50 + (y & 1) * 25);
    return p;
}

// ---------------------------------------------------------------------------
// Panasonic block layout.

// The block reader's bit mode inverted: writes each value where the reader
// will look for it.
class PanaBitWriter {
public:
    void put(uint32_t value, uint32_t n)
    {
        if (mCounter == 0)
            mLogical.resize(mLogical.size() + 0x4000, 0);
        mCounter = (mCounter - n) & 0x1FFFF;
        const size_t block = mLogical.size() - 0x4000;
        const uint32_t b = (mCounter ^ 0x1FF80) >> 3;
        const uint32_t shift = mCounter & 7;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t pos = shift + k;
            const size_t at = block + b + pos / 8;
            if ((value >> k) & 1u)
                mLogical[at] |= uint8_t(1u << (pos % 8));
        }
    }
    // The blocks in reading order, cut after the last byte written.
    std::vector<uint8_t> logical() const
    {
        std::vector<uint8_t> out = mLogical;
        if (mCounter != 0)
            out.resize(out.size() - 0x4000 + (0x20000 - mCounter + 127) / 128 * 16);
        return out;
    }

private:
    std::vector<uint8_t> mLogical; // whole blocks in reading order
    uint32_t mCounter = 0;
};

// Logical blocks to file order: each 0x4000-byte block stores its first
// loadOffset bytes last.
inline std::vector<uint8_t> panaFileOrder(std::vector<uint8_t> logical, uint32_t loadOffset)
{
    // Without a split the last block may stop where the data does.
    if (loadOffset == 0)
        return logical;
    logical.resize((logical.size() + 0x3FFF) / 0x4000 * 0x4000, 0);
    std::vector<uint8_t> out;
    out.reserve(logical.size());
    for (size_t b = 0; b < logical.size(); b += 0x4000) {
        out.insert(out.end(), logical.begin() + long(b + loadOffset), logical.begin() + long(b + 0x4000));
        out.insert(out.end(), logical.begin() + long(b), logical.begin() + long(b + loadOffset));
    }
    return out;
}

// The nearest value a predictor step (base, shift sh, jBits of j) reaches
// from p; classic steps keep p for j = 0.
inline uint32_t bestStep(int p, uint32_t sh, uint32_t base, uint32_t jBits, bool zeroKeeps, int target, int *result)
{
    int from = p - int(base << sh);
    if (from < 0 || sh == 4)
        from &= int((1u << sh) - 1u);
    const int jMax = int((1u << jBits) - 1u);
    int j = (target - from + int((1u << sh) >> 1)) >> sh;
    j = std::clamp(j, zeroKeeps ? 1 : 0, jMax);
    int best = from + (j << sh);
    if (zeroKeeps && std::abs(p - target) <= std::abs(best - target)) {
        *result = p;
        return 0;
    }
    *result = best;
    return uint32_t(j);
}

// Classic (format 6 = false) or format-6 groups of one row. Returns what the
// decoder will read back; format-6 pixels past the last whole group stay 0.
// zeroFlags lists group pixel indices whose flag is written as 0 (classic).
inline void panaEncodeRow(PanaBitWriter &w, const uint16_t *target, uint16_t *decoded, uint32_t width,
                          bool format6, uint32_t bits, const std::vector<uint32_t> &zeroFlags = {})
{
    const uint32_t per = format6 ? (bits == 16 ? 8 : bits == 14 ? 11 : 14) : 14;
    for (uint32_t g = 0; g + per <= width; g += per) {
        const uint16_t *t = target + g;
        uint16_t *out = decoded + g;
        int pred[2] = {0, 0};
        if (format6 && bits == 16) {
            for (int i = 0; i < 2; ++i) {
                w.put(t[i] >> 8, 8);
                w.put(t[i] & 0xFF, 8);
                out[i] = t[i];
            }
            for (int i = 0; i < 16; ++i)
                w.put(0, 8);
            continue;
        }
        const uint32_t lowBits = format6 && bits == 14 ? 6 : 4;
        const uint32_t base = format6 && bits == 14 ? 0x200 : 0x80;
        const uint32_t jBits = format6 && bits == 14 ? 10 : 8;
        const uint32_t last = format6 && bits == 14 ? 11 : 14;
        uint32_t nonz[2] = {0, 0};
        for (uint32_t i = 0; i < 2; ++i) {
            const bool zero = !format6 && std::find(zeroFlags.begin(), zeroFlags.end(), i) != zeroFlags.end();
            if (zero) {
                w.put(0, 8);
                out[i] = 0;
                continue;
            }
            const uint32_t hi = std::max<uint32_t>(t[i] >> lowBits, 1);
            w.put(hi, 8);
            w.put(t[i] & ((1u << lowBits) - 1u), lowBits);
            pred[i] = int(hi << lowBits | (t[i] & ((1u << lowBits) - 1u)));
            nonz[i] = hi;
            out[i] = uint16_t(pred[i]);
        }
        for (uint32_t i = 2; i < last; i += 3) {
            // The first shift that reaches all three targets exactly.
            uint32_t code = 3;
            for (uint32_t c : {0u, 1u, 2u, 3u}) {
                const uint32_t sh = 4u >> (3 - c);
                int p[2] = {pred[0], pred[1]};
                bool exact = true;
                for (uint32_t k = i; k < i + 3; ++k) {
                    int r;
                    bestStep(p[k & 1], sh, base, jBits, !format6, t[k], &r);
                    exact &= r == t[k];
                    p[k & 1] = r;
                }
                if (exact) {
                    code = c;
                    break;
                }
            }
            const uint32_t sh = 4u >> (3 - code);
            w.put(code, 2);
            for (uint32_t k = i; k < i + 3; ++k) {
                const bool zero =
                    !format6 && std::find(zeroFlags.begin(), zeroFlags.end(), k) != zeroFlags.end();
                if (!format6 && !nonz[k & 1]) {
                    // A predictor whose flag was 0 starts again from a flag.
                    if (zero) {
                        w.put(0, 8);
                        if (k > 11) {
                            w.put(t[k] & 15, 4);
                            pred[k & 1] = t[k] & 15;
                        }
                    } else {
                        nonz[k & 1] = std::max<uint32_t>(t[k] >> 4, 1);
                        w.put(nonz[k & 1], 8);
                        w.put(t[k] & 15, 4);
                        pred[k & 1] = int(nonz[k & 1] << 4 | (t[k] & 15));
                    }
                    out[k] = uint16_t(pred[k & 1]);
                    continue;
                }
                int r;
                const uint32_t j = bestStep(pred[k & 1], sh, base, jBits, !format6, t[k], &r);
                if (jBits == 10) {
                    w.put(j >> 2, 8);
                    w.put(j & 3, 2);
                } else {
                    w.put(j, 8);
                }
                pred[k & 1] = r;
                out[k] = uint16_t(r);
            }
        }
        if (format6 && bits == 14)
            w.put(0, 4);
    }
}

// Packed 12-bit (10 pixels) or 14-bit (9 pixels) groups of 16 bytes, in
// reading order.
inline void panaPackRow(std::vector<uint8_t> &logical, const uint16_t *t, uint32_t width, bool fourteen)
{
    const uint32_t per = fourteen ? 9 : 10;
    for (uint32_t x = 0; x < width; x += per) {
        uint32_t p[10] = {};
        for (uint32_t i = 0; i < per && x + i < width; ++i)
            p[i] = t[x + i];
        uint8_t b[16] = {};
        if (fourteen) {
            for (int h = 0; h < 2; ++h) {
                uint8_t *o = b + 7 * h;
                const uint32_t *q = p + 4 * h;
                o[0] = uint8_t(q[0]);
                o[1] = uint8_t((q[0] >> 8 & 0x3F) | (q[1] & 3) << 6);
                o[2] = uint8_t(q[1] >> 2);
                o[3] = uint8_t((q[1] >> 10 & 0x0F) | (q[2] & 0x0F) << 4);
                o[4] = uint8_t(q[2] >> 4);
                o[5] = uint8_t((q[2] >> 12 & 3) | (q[3] & 0x3F) << 2);
                o[6] = uint8_t(q[3] >> 6);
            }
            b[14] = uint8_t(p[8]);
            b[15] = uint8_t(p[8] >> 8 & 0x3F);
        } else {
            for (int k = 0; k < 5; ++k) {
                b[3 * k] = uint8_t(p[2 * k]);
                b[3 * k + 1] = uint8_t((p[2 * k] >> 8 & 0x0F) | (p[2 * k + 1] & 0x0F) << 4);
                b[3 * k + 2] = uint8_t(p[2 * k + 1] >> 4);
            }
        }
        logical.insert(logical.end(), b, b + 16);
    }
}

// Format 8: strips of Huffman-coded differences, least significant bit
// first in each byte.
class LsbWriter {
public:
    void put(uint32_t v, uint32_t n) // first bit most significant
    {
        for (uint32_t i = n; i-- > 0;) {
            if (mBit == 0)
                bytes.push_back(0);
            if ((v >> i) & 1u)
                bytes.back() |= uint8_t(1u << mBit);
            mBit = (mBit + 1) & 7;
        }
    }
    std::vector<uint8_t> bytes;

private:
    uint32_t mBit = 0;
};

// Code lengths by number of difference bits 0 .. 16, made canonical.
inline std::vector<std::pair<uint16_t, uint16_t>> format8Codes()
{
    const uint16_t lens[17] = {2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    std::vector<std::pair<uint16_t, uint16_t>> out(17);
    uint32_t code = 0, len = lens[0];
    for (uint32_t t = 0; t < 17; ++t) {
        code <<= lens[t] - len;
        len = lens[t];
        out[t] = {uint16_t(len), uint16_t(code++)};
    }
    return out;
}

inline std::vector<uint8_t> format8Strip(const Pixels &p, uint32_t x0, uint32_t w)
{
    const auto codes = format8Codes();
    LsbWriter out;
    std::vector<int> prev(4, 0), vals(size_t(w) * 2);
    for (uint32_t k = 0; k < p.height / 2; ++k) {
        for (uint32_t l = 0; l < w / 2; ++l) {
            vals[4 * l] = p.at(x0 + 2 * l, 2 * k);
            vals[4 * l + 1] = p.at(x0 + 2 * l, 2 * k + 1);
            vals[4 * l + 2] = p.at(x0 + 2 * l + 1, 2 * k);
            vals[4 * l + 3] = p.at(x0 + 2 * l + 1, 2 * k + 1);
        }
        for (size_t v = 0; v < vals.size(); ++v) {
            const int pred = v < 4 ? (k == 0 ? 0 : prev[v]) : vals[v - 4];
            const int d = vals[v] - pred;
            uint32_t t = 0;
            while ((1 << t) <= std::abs(d))
                ++t;
            out.put(codes[t].second, codes[t].first);
            if (t)
                out.put(uint32_t(d > 0 ? d : d + (1 << t) - 1), t);
        }
        std::copy(vals.begin(), vals.begin() + 4, prev.begin());
    }
    return out.bytes;
}

// ---------------------------------------------------------------------------
// RW2 files.

enum class Rw2Coding {
    Classic,
    Packed12,
    Packed14,
    Format6_12,
    Format6_14,
    Format6_16,
    Format8,
    Unpacked16,      // old layout: plain 16-bit samples
    Packed12Control, // old layout: 12-bit pairs with a control byte per ten
};

struct Rw2Spec {
    Rw2Coding coding = Rw2Coding::Classic;
    Pixels pixels;
    uint16_t compression = 0; // 0: the coding's usual value
    uint16_t bits = 0;        // 0: the coding's usual value
    bool oldLayout = false;   // strips (tag 273) instead of tag 280
    std::vector<Entry> extra; // more entries of the raw IFD
    std::string model = "DMC-TEST";
    // Classic coding: group pixel indices written with a zero flag.
    std::vector<uint32_t> zeroFlags;
    bool noRawOffset = false;
    uint16_t tagHeight = 0; // 0: the pixels' height
    // Blocks stored with their first 0x2008 bytes last (current layout).
    bool splitBlocks = true;
};

struct Rw2File {
    std::vector<uint8_t> bytes;
    Pixels decoded; // what the decoder must give
    uint32_t dataOffset = 0;
};

// The image data of the requested coding as stored in the file.
inline std::vector<uint8_t> rw2Data(const Rw2Spec &s, Pixels &decoded, uint32_t loadOffset)
{
    const Pixels &p = s.pixels;
    decoded = Pixels{p.width, p.height, std::vector<uint16_t>(p.v.size(), 0)};
    switch (s.coding) {
    case Rw2Coding::Packed12:
    case Rw2Coding::Packed14: {
        std::vector<uint8_t> logical;
        for (uint32_t y = 0; y < p.height; ++y)
            panaPackRow(logical, &p.v[size_t(y) * p.width], p.width, s.coding == Rw2Coding::Packed14);
        decoded = p;
        return panaFileOrder(logical, loadOffset);
    }
    case Rw2Coding::Format8:
        return {};
    case Rw2Coding::Unpacked16: {
        std::vector<uint8_t> out;
        for (uint16_t v : p.v) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
        decoded = p;
        return out;
    }
    case Rw2Coding::Packed12Control: {
        std::vector<uint8_t> out;
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; x += 2) {
                const uint32_t a = p.at(x, y), c = x + 1 < p.width ? p.at(x + 1, y) : 0;
                out.push_back(uint8_t(a));
                out.push_back(uint8_t((a >> 8 & 0x0F) | (c & 0x0F) << 4));
                out.push_back(uint8_t(c >> 4));
                if (x % 10 == 8)
                    out.push_back(0);
            }
        decoded = p;
        return out;
    }
    default: {
        PanaBitWriter w;
        const bool f6 = s.coding != Rw2Coding::Classic;
        const uint32_t bits = s.coding == Rw2Coding::Format6_14 ? 14 : s.coding == Rw2Coding::Format6_16 ? 16 : 12;
        for (uint32_t y = 0; y < p.height; ++y)
            panaEncodeRow(w, &p.v[size_t(y) * p.width], &decoded.v[size_t(y) * p.width], p.width, f6, bits,
                          s.zeroFlags);
        return panaFileOrder(w.logical(), f6 ? 0 : loadOffset);
    }
    }
}

inline uint32_t get32(const std::vector<uint8_t> &b, uint32_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline Entry u16Blob(uint16_t tag, const std::vector<int> &values, bool wide = false)
{
    std::vector<uint8_t> b;
    auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    put(uint32_t(values.size()), 2);
    for (int v : values)
        put(uint32_t(v), wide ? 4 : 2);
    return TiffBuilder::blob(tag, 7, b);
}

inline Rw2File buildRw2(const Rw2Spec &s)
{
    Rw2File f;
    TiffBuilder b;
    b.bytes[2] = 0x55; // "IIU"
    const Pixels &p = s.pixels;
    uint16_t compression = s.compression, bits = s.bits;
    switch (s.coding) {
    case Rw2Coding::Classic: compression = compression ? compression : 4; bits = bits ? bits : 12; break;
    case Rw2Coding::Packed12: compression = compression ? compression : 5; bits = bits ? bits : 12; break;
    case Rw2Coding::Packed14: compression = compression ? compression : 5; bits = bits ? bits : 14; break;
    case Rw2Coding::Format6_12: compression = 6; bits = bits ? bits : 12; break;
    case Rw2Coding::Format6_14: compression = 6; bits = bits ? bits : 14; break;
    case Rw2Coding::Format6_16: compression = 6; bits = bits ? bits : 16; break;
    case Rw2Coding::Format8: compression = 8; bits = bits ? bits : 14; break;
    default: bits = bits ? bits : 12; break;
    }
    std::vector<Entry> entries = {
        b.shorts(2, {uint16_t(p.width)}),
        b.shorts(3, {uint16_t(s.tagHeight ? s.tagHeight : p.height)}),
        b.shorts(10, {bits}),
        b.shorts(45, {compression}),
        TiffBuilder::ascii(271, "Panasonic"),
        TiffBuilder::ascii(272, s.model),
    };
    // The IFD comes first and the image data last, so that cutting the
    // file cuts only the data. Offsets are patched in once known.
    std::vector<std::vector<uint8_t>> strips;
    if (s.coding == Rw2Coding::Format8) {
        f.decoded = p;
        const uint32_t half = p.width / 2 / 2 * 2;
        const std::vector<uint32_t> xs = {0, half}, ws = {half, p.width - half};
        for (int i = 0; i < 2; ++i)
            strips.push_back(format8Strip(p, xs[size_t(i)], ws[size_t(i)]));
        std::vector<uint8_t> tb;
        auto put16 = [&tb](uint32_t v) {
            tb.push_back(uint8_t(v));
            tb.push_back(uint8_t(v >> 8));
        };
        const auto codes = format8Codes();
        put16(uint32_t(codes.size()));
        for (const auto &[len, code] : codes) {
            put16(len);
            put16(code);
        }
        entries.push_back(TiffBuilder::blob(64, 7, tb));
        entries.push_back(u16Blob(65, std::vector<int>(17, 0)));
        entries.push_back(u16Blob(68, {0, 0}, true));
        entries.push_back(u16Blob(71, {int(ws[0]), int(ws[1])}));
        entries.push_back(u16Blob(72, {int(p.height), int(p.height)}));
        entries.push_back(u16Blob(69, {0}));
        entries.push_back(u16Blob(58, {0}));
        for (uint16_t tag : {60, 61, 62, 63, 66, 67})
            entries.push_back(b.shorts(tag, {0}));
        entries.push_back(b.longs(280, {0}));
    } else {
        // The old layout and the "format7_offset" hint read blocks without
        // the split.
        const uint32_t loadOffset = s.oldLayout || !s.splitBlocks ? 0 : 0x2008;
        strips.push_back(rw2Data(s, f.decoded, loadOffset));
        if (!s.noRawOffset)
            entries.push_back(s.oldLayout ? b.longs(273, {0}) : b.longs(280, {0}));
    }
    for (const Entry &e : s.extra)
        entries.push_back(e);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &c) { return a.tag < c.tag; });
    const tifftest::IfdPlace ifd = b.addIfd(entries);
    b.setFirstIfd(ifd.offset);
    std::vector<uint32_t> offsets;
    for (const auto &strip : strips)
        offsets.push_back(b.addBlob(strip));
    f.dataOffset = offsets.front();
    if (s.coding == Rw2Coding::Format8)
        b.pad(16);
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint16_t tag = entries[i].tag;
        if ((tag == 280 || (tag == 273 && s.oldLayout)) && entries[i].count == 1)
            b.patch32(ifd.valueFields[i], f.dataOffset);
        if (tag == 68 && s.coding == Rw2Coding::Format8) {
            const uint32_t at = get32(b.bytes, ifd.valueFields[i]);
            for (size_t k = 0; k < offsets.size(); ++k)
                b.patch32(at + 2 + 4 * uint32_t(k), offsets[k]);
        }
    }
    f.bytes = b.bytes;
    return f;
}


// ---------------------------------------------------------------------------
// Samsung codings.

// Most-significant-bit-first writer into bytes (words = 4: 32-bit
// little-endian words).
class MsbWriter {
public:
    explicit MsbWriter(int wordBytes = 1) : mWord(wordBytes) {}
    void put(uint32_t v, uint32_t n)
    {
        for (uint32_t i = n; i-- > 0;) {
            mAcc = (mAcc << 1) | ((v >> i) & 1u);
            if (++mBits == uint32_t(8 * mWord))
                flush();
        }
    }
    uint64_t bitCount() const { return mTotal + mBits; }
    // Pads to whole words and returns the bytes.
    std::vector<uint8_t> finish()
    {
        while (mBits)
            put(0, 1);
        return bytes;
    }
    std::vector<uint8_t> bytes;

private:
    void flush()
    {
        for (int i = 0; i < mWord; ++i)
            bytes.push_back(uint8_t(mAcc >> (mWord == 1 ? 0 : 8 * i)));
        mTotal += mBits;
        mAcc = 0;
        mBits = 0;
    }
    int mWord;
    uint64_t mAcc = 0;
    uint32_t mBits = 0;
    uint64_t mTotal = 0;
};

inline uint32_t bitLength(int v) // bits of a two's complement value
{
    if (v == 0)
        return 0;
    uint32_t n = 1;
    while (n < 31 && (v < -(1 << (n - 1)) || v > (1 << (n - 1)) - 1))
        ++n;
    return n;
}

// 32770 with a line table: rows of blocks of 16, each row in its own bit
// stream, every block coded from the left (the upward direction in rows
// where flagUp says so). Pixels are given after the red-blue swap.
struct SrwLines {
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets; // from the data start
};

inline SrwLines srwEncode32770(const Pixels &shown, const std::function<bool(uint32_t, uint32_t)> &up)
{
    Pixels p = shown; // undo the swap
    for (uint32_t y = 0; y + 1 < p.height; y += 2)
        for (uint32_t x = 0; x + 1 < p.width; x += 2)
            std::swap(p.at(x + 1, y), p.at(x, y + 1));
    SrwLines out;
    for (uint32_t y = 0; y < p.height; ++y) {
        out.offsets.push_back(uint32_t(out.data.size()));
        MsbWriter w(4);
        int len[4];
        std::fill(len, len + 4, y < 2 ? 7 : 4);
        for (uint32_t x = 0; x < p.width; x += 16) {
            const bool dir = up(x, y);
            int d[16];
            for (uint32_t c = 0; c < 16; ++c) {
                int ref;
                if (dir)
                    ref = y == 0 ? 0 : c & 1 ? p.at(x + c, y < 2 ? 0 : y - 2) : p.at(x + c, y - 1);
                else
                    ref = x == 0 ? 128 : p.at(x - 2 + (c & 1), y);
                d[c] = p.at(x + c, y) - ref;
            }
            int need[4] = {0, 0, 0, 0};
            for (uint32_t c = 0; c < 16; ++c) {
                const int slot = (c & 1 ? 2 : 0) | int(c >> 3);
                need[slot] = std::max<int>(need[slot], int(bitLength(d[c])));
            }
            w.put(dir, 1);
            uint32_t op[4];
            for (int i = 0; i < 4; ++i) {
                if (need[i] == len[i])
                    op[i] = 0;
                else if (need[i] == len[i] + 1)
                    op[i] = 1;
                else if (need[i] == len[i] - 1 && need[i] >= 0)
                    op[i] = 2;
                else
                    op[i] = 3;
                w.put(op[i], 2);
            }
            for (int i = 0; i < 4; ++i) {
                if (op[i] == 3) {
                    // 4 bits reach 15; a longer need keeps the old length
                    // unless it is shorter.
                    const int n = std::min(need[i], 15);
                    w.put(uint32_t(n), 4);
                    len[i] = n;
                } else {
                    len[i] = need[i];
                }
            }
            auto putDiff = [&w](int v, int n) { w.put(uint32_t(v) & ((1u << n) - 1u), uint32_t(n)); };
            for (uint32_t c = 0; c < 16; c += 2)
                putDiff(d[c], len[c >> 3]);
            for (uint32_t c = 1; c < 16; c += 2)
                putDiff(d[c], len[2 | (c >> 3)]);
        }
        const std::vector<uint8_t> row = w.finish();
        out.data.insert(out.data.end(), row.begin(), row.end());
    }
    return out;
}

// 32772: codes from the fixed table and vertical predictors for the first
// two pixels of a row.
inline std::vector<uint8_t> srwEncode32772(const Pixels &p)
{
    static const uint8_t kTable[14][2] = {{3, 4}, {3, 7}, {2, 6}, {2, 5}, {4, 3},  {6, 0},  {7, 9},
                                          {8, 10}, {9, 11}, {10, 12}, {10, 13}, {5, 1}, {4, 8}, {4, 2}};
    uint32_t code[14], len[14], byBits[14];
    uint32_t start = 0;
    for (uint32_t r = 0; r < 14; ++r) {
        len[r] = kTable[r][0];
        code[r] = start >> (10 - len[r]);
        start += 1024u >> len[r];
        byBits[kTable[r][1]] = r;
    }
    MsbWriter w(1);
    int v[2][2] = {}, h[2] = {};
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            const int pred = x < 2 ? v[y & 1][x] : h[x & 1];
            const int d = p.at(x, y) - pred;
            uint32_t n = 0;
            while ((1 << n) <= std::abs(d))
                ++n;
            const uint32_t r = byBits[n];
            w.put(code[r], len[r]);
            if (n)
                w.put(uint32_t(d > 0 ? d : d + (1 << n) - 1), n);
            if (x < 2)
                h[x] = v[y & 1][x] = p.at(x, y);
            else
                h[x & 1] = p.at(x, y);
        }
    std::vector<uint8_t> out = w.finish();
    out.resize(out.size() + 8, 0);
    return out;
}

// 32773: a 16-byte header, then rows padded to 16 bytes. Motion 7 in rows
// 0 and 1; later rows take the motion whose prediction needs the fewest
// difference bits. flags: 1 always-read lengths, 2 one-bit motion, 4 no
// scaling. firstMotion forces the motion of the first block (to make
// broken files).
inline std::vector<uint8_t> srwEncode32773(const Pixels &p, uint32_t bitDepth, uint32_t flags, int initVal,
                                           int firstMotion = -1, bool cycleMotions = false)
{
    static const int kOffsets[7] = {-4, -2, -2, 0, 0, 2, 4};
    static const int kAverage[7] = {0, 0, 1, 0, 1, 0, 0};
    std::vector<uint8_t> out;
    {
        MsbWriter h(4);
        h.put(1, 16);
        h.put(0, 4);
        h.put(bitDepth - 1, 4);
        h.put(0, 8);
        h.put(p.width, 16);
        h.put(p.height, 16);
        h.put(16, 16);
        h.put(0, 4);
        h.put(flags, 4);
        h.put(0, 24);
        h.put(0, 2);
        h.put(uint32_t(initVal), 14);
        out = h.finish();
    }
    const int w = int(p.width);
    auto at = [&](uint32_t row, int x) { return int(p.at(uint32_t(std::clamp(x, 0, w - 1)), row)); };
    for (uint32_t row = 0; row < p.height; ++row) {
        MsbWriter bw(4);
        int history[3][2];
        for (auto &hh : history)
            hh[0] = hh[1] = row < 2 ? 7 : 4;
        int motion = 7;
        for (uint32_t col = 0; col < p.width; col += 16) {
            if (!(flags & 4) && col % 64 == 0)
                bw.put(0, 2);
            // Predictions for each motion; the best one is used.
            int best = 7;
            uint32_t bestCost = ~0u;
            int pred[16];
            for (int m : {7, 0, 1, 2, 3, 4, 5, 6}) {
                if (row < 2 && m != 7)
                    continue;
                if ((flags & 2) && m != 7 && m != 3)
                    continue;
                // Every motion in turn, whatever it costs.
                if (cycleMotions && row >= 2 && m != int((col / 16 + row) % 8))
                    continue;
                int pr[16];
                for (uint32_t i = 0; i < 16; ++i) {
                    if (m == 7) {
                        pr[i] = col == 0 ? initVal : (i < 2 ? at(row, int(col + i) - 2) : pr[i - 2]);
                    } else {
                        uint32_t r = row - 2;
                        int x = int(col + i) + kOffsets[m];
                        if (!((row + i) & 1)) {
                            r = row - 1;
                            x += (i & 1) ? -1 : 1;
                        }
                        pr[i] = at(r, x);
                        if (kAverage[m])
                            pr[i] = (pr[i] + at(r, x + 2) + 1) >> 1;
                    }
                }
                uint32_t cost = 0;
                for (uint32_t i = 0; i < 16; ++i)
                    cost = std::max(cost, bitLength(p.at(col + i, row) - pr[i]));
                if (cost < bestCost) {
                    bestCost = cost;
                    best = m;
                    std::copy(pr, pr + 16, pred);
                }
            }
            if (row == 0 && col == 0 && firstMotion >= 0)
                best = firstMotion;
            if (flags & 2)
                bw.put(best == 3 ? 1 : 0, 1);
            else if (best == motion)
                bw.put(1, 1);
            else {
                bw.put(0, 1);
                bw.put(uint32_t(best), 3);
            }
            motion = best;
            int d[16];
            int n[4] = {0, 0, 0, 0};
            for (uint32_t j = 0; j < 16; ++j) {
                const uint32_t idx = (row & 1) ? 2 * (j & 7) + 1 - (j >> 3) : 2 * (j & 7) + (j >> 3);
                d[j] = p.at(col + idx, row) - pred[idx];
                n[j >> 2] = std::max<int>(n[j >> 2], int(bitLength(d[j])));
            }
            if (!(flags & 1))
                bw.put(0, 1);
            uint32_t codes[4];
            int hist[3][2];
            std::copy(&history[0][0], &history[0][0] + 6, &hist[0][0]);
            for (int i = 0; i < 4; ++i) {
                const int slot = (row & 1) ? i >> 1 : ((i >> 1) + 2) % 3;
                const int h0 = hist[slot][0];
                codes[i] = n[i] == h0 ? 0 : n[i] == h0 + 1 ? 1 : n[i] == h0 - 1 ? 2 : 3;
                hist[slot][0] = hist[slot][1];
                hist[slot][1] = n[i];
            }
            std::copy(&hist[0][0], &hist[0][0] + 6, &history[0][0]);
            for (uint32_t c : codes)
                bw.put(c, 2);
            for (int i = 0; i < 4; ++i)
                if (codes[i] == 3)
                    bw.put(uint32_t(n[i]), 4);
            for (uint32_t j = 0; j < 16; ++j)
                bw.put(uint32_t(d[j]) & ((1u << n[j >> 2]) - 1u), uint32_t(n[j >> 2]));
        }
        // The reader counts a started byte as read; the row ends on 16 bytes.
        std::vector<uint8_t> bytes = bw.finish();
        bytes.resize((bytes.size() + 15) / 16 * 16, 0);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    out.resize(out.size() + 16, 0);
    return out;
}

enum class SrwCoding { Uncompressed12Msb, Uncompressed12Lsb, Uncompressed16, Lines32770, Coded32772, Motion32773 };

struct SrwSpec {
    SrwCoding coding = SrwCoding::Lines32770;
    Pixels pixels;
    uint16_t compression = 0; // 0: the coding's usual value
    uint16_t bits = 12;
    std::vector<Entry> extra;
    uint32_t flags32773 = 1 | 2 | 4;
    int firstMotion = -1;
    bool cycleMotions = false; // 32773: blocks of rows >= 2 take motions 0..7 in turn
    std::function<bool(uint32_t, uint32_t)> up = [](uint32_t x, uint32_t y) { return y >= 2 && (x / 16 + y) % 3 == 0; };
};

inline std::vector<uint8_t> buildSrw(const SrwSpec &s)
{
    TiffBuilder b;
    const Pixels &p = s.pixels;
    std::vector<Entry> entries = {
        b.longs(256, {p.width}),
        b.longs(257, {p.height}),
        b.shorts(258, {s.bits}),
        TiffBuilder::ascii(271, "SAMSUNG"),
        TiffBuilder::ascii(272, "NX-TEST"),
        TiffBuilder::blob(33422, 1, {0, 1, 1, 2}),
    };
    // The IFD first, the data behind it (offsets patched in), so that
    // cutting the file cuts the data.
    uint16_t compression = s.compression;
    std::vector<uint8_t> data, table;
    switch (s.coding) {
    case SrwCoding::Uncompressed12Msb:
    case SrwCoding::Uncompressed12Lsb:
    case SrwCoding::Uncompressed16: {
        if (s.coding == SrwCoding::Uncompressed16) {
            for (uint16_t v : p.v) {
                data.push_back(uint8_t(v));
                data.push_back(uint8_t(v >> 8));
            }
        } else if (s.coding == SrwCoding::Uncompressed12Msb) {
            MsbWriter w(1);
            for (uint16_t v : p.v)
                w.put(v, 12);
            data = w.finish();
        } else {
            uint32_t acc = 0, n = 0;
            for (uint16_t v : p.v) {
                acc |= uint32_t(v) << n;
                n += 12;
                while (n >= 8) {
                    data.push_back(uint8_t(acc));
                    acc >>= 8;
                    n -= 8;
                }
            }
            if (n)
                data.push_back(uint8_t(acc));
        }
        entries.push_back(b.longs(279, {uint32_t(data.size())}));
        compression = compression ? compression : 32770;
        break;
    }
    case SrwCoding::Lines32770: {
        const SrwLines lines = srwEncode32770(p, s.up);
        data = lines.data;
        data.resize(data.size() + 16, 0);
        for (uint32_t o : lines.offsets)
            for (int i = 0; i < 4; ++i)
                table.push_back(uint8_t(o >> (8 * i)));
        entries.push_back(b.longs(40976, {0}));
        compression = compression ? compression : 32770;
        break;
    }
    case SrwCoding::Coded32772:
        data = srwEncode32772(p);
        compression = compression ? compression : 32772;
        break;
    case SrwCoding::Motion32773:
        data = srwEncode32773(p, 12, s.flags32773, 0, s.firstMotion, s.cycleMotions);
        compression = compression ? compression : 32773;
        break;
    }
    entries.push_back(b.longs(273, {0}));
    entries.push_back(b.shorts(259, {compression}));
    for (const Entry &e : s.extra)
        entries.push_back(e);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &c) { return a.tag < c.tag; });
    const tifftest::IfdPlace ifd = b.addIfd(entries);
    b.setFirstIfd(ifd.offset);
    const uint32_t tableAt = table.empty() ? 0 : b.addBlob(table);
    const uint32_t dataAt = b.addBlob(data);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].tag == 273 && entries[i].count == 1)
            b.patch32(ifd.valueFields[i], dataAt);
        if (entries[i].tag == 40976)
            b.patch32(ifd.valueFields[i], tableAt);
    }
    return b.bytes;
}

} // namespace codingtest
