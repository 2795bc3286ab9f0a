#include "rawengine/decoders/DngOpcodes.h"

#include "rawengine/decoders/DecoderCommon.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/TiffEntry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace RawSpeed {

namespace {

// A big-endian reader over one opcode's parameters.
class Params {
public:
    Params(const uint8_t *data, uint32_t size, uint32_t id) : mData(data), mSize(size), mId(id) {}
    uint32_t u32()
    {
        need(4);
        const uint32_t v = get4BE(mData + mPos);
        mPos += 4;
        return v;
    }
    uint16_t u16()
    {
        need(2);
        const uint16_t v = get2BE(mData + mPos);
        mPos += 2;
        return v;
    }
    double f64()
    {
        need(8);
        const uint64_t bits = get8BE(mData + mPos);
        mPos += 8;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    uint32_t left() const { return mSize - mPos; }

private:
    void need(uint32_t n) const
    {
        if (mSize - mPos < n)
            throwDecoderError("DngOpcodes: Parameters of opcode %u are too short", mId);
    }
    const uint8_t *mData;
    uint32_t mSize;
    uint32_t mPos = 0;
    uint32_t mId;
};

} // namespace

DngOpcodes::DngOpcodes(const TiffEntry *entry)
{
    if (!entry || entry->getByteSize() == 0 || !entry->getData())
        throwDecoderError("DngOpcodes: Empty opcode list");
    parse(entry->getData(), entry->getByteSize());
}

DngOpcodes::DngOpcodes(const uint8_t *data, uint32_t size) { parse(data, size); }

void DngOpcodes::parse(const uint8_t *data, uint32_t size)
{
    if (!data || size < 4)
        throwDecoderError("DngOpcodes: Opcode list too short");
    const uint32_t count = get4BE(data);
    uint32_t pos = 4;
    // Each opcode takes at least its 16-byte header.
    if (count > (size - 4) / 16)
        throwDecoderError("DngOpcodes: Opcode list of %u entries does not fit its %u bytes", count, size);
    for (uint32_t i = 0; i < count; ++i) {
        if (size - pos < 16)
            throwDecoderError("DngOpcodes: Opcode %u runs past the list", i);
        const uint32_t id = get4BE(data + pos);
        const uint32_t flags = get4BE(data + pos + 8);
        const uint32_t bytes = get4BE(data + pos + 12);
        pos += 16;
        if (bytes > size - pos)
            throwDecoderError("DngOpcodes: Parameters of opcode %u run past the list", id);
        Params p(data + pos, bytes, id);
        pos += bytes;

        Op op;
        op.id = id;
        auto readArea = [&] {
            Area &a = op.area;
            a.top = p.u32();
            a.left = p.u32();
            a.bottom = p.u32();
            a.right = p.u32();
            a.plane = p.u32();
            a.planes = p.u32();
            a.rowPitch = p.u32();
            a.colPitch = p.u32();
            if (a.top > a.bottom || a.left > a.right)
                throwDecoderError("DngOpcodes: Invalid area of opcode %u", id);
            if (a.planes == 0 || a.planes > 4 || a.plane >= 4 || a.rowPitch == 0 || a.colPitch == 0)
                throwDecoderError("DngOpcodes: Invalid planes or pitch in opcode %u", id);
        };
        switch (id) {
        case MapTable: {
            readArea();
            const uint32_t n = p.u32();
            if (n == 0 || n > 65536)
                throwDecoderError("DngOpcodes: MapTable of %u entries", n);
            if (p.left() / 2 < n)
                throwDecoderError("DngOpcodes: MapTable shorter than its %u entries", n);
            std::vector<uint16_t> values(n);
            for (uint16_t &v : values)
                v = p.u16();
            op.table.resize(65536);
            for (uint32_t v = 0; v < 65536; ++v)
                op.table[v] = values[std::min(v, n - 1)];
            break;
        }
        case MapPolynomial: {
            readArea();
            const uint32_t degree = p.u32();
            if (degree > 8)
                throwDecoderError("DngOpcodes: MapPolynomial of degree %u", degree);
            double coeff[9] = {};
            for (uint32_t k = 0; k <= degree; ++k) {
                coeff[k] = p.f64();
                if (!std::isfinite(coeff[k]))
                    throwDecoderError("DngOpcodes: MapPolynomial coefficient is not a number");
            }
            // Values are mapped as fractions of the full 16-bit range.
            op.table.resize(65536);
            for (uint32_t v = 0; v < 65536; ++v) {
                const double x = v / 65535.0;
                double y = 0;
                for (int k = int(degree); k >= 0; --k)
                    y = y * x + coeff[k];
                op.table[v] = uint16_t(std::clamp(std::lround(y * 65535.0), 0L, 65535L));
            }
            break;
        }
        case FixBadPixelsConstant:
            op.constant = p.u32();
            op.bayerPhase = p.u32();
            if (op.bayerPhase > 3)
                throwDecoderError("DngOpcodes: Invalid Bayer phase %u", op.bayerPhase);
            break;
        default:
            if (flags & 1)
                continue; // optional: the image is usable without it
            throwDecoderError("DngOpcodes: Unsupported Opcode: %u", id);
        }
        mOps.push_back(std::move(op));
    }
}

void DngOpcodes::applyTable(RawImageData &img, const Op &op) const
{
    const Area &a = op.area;
    if (a.plane + a.planes > img.getCpp())
        throwDecoderError("DngOpcodes: Opcode %u names planes the image does not have", op.id);
    const uint32_t bottom = std::min<uint32_t>(a.bottom, uint32_t(img.dim.y));
    const uint32_t right = std::min<uint32_t>(a.right, uint32_t(img.dim.x));
    const uint32_t cpp = img.getCpp();
    for (uint32_t y = a.top; y < bottom; y += a.rowPitch) {
        auto *row = reinterpret_cast<uint16_t *>(img.getData(0, y));
        for (uint32_t x = a.left; x < right; x += a.colPitch)
            for (uint32_t p = a.plane; p < a.plane + a.planes; ++p)
                row[size_t(x) * cpp + p] = op.table[row[size_t(x) * cpp + p]];
    }
}

void DngOpcodes::applyBadPixels(RawImageData &img, const Op &op) const
{
    if (img.getCpp() != 1)
        throwDecoderError("DngOpcodes: FixBadPixelsConstant needs one component per pixel");
    const iPoint2D off = img.getCropOffset();
    std::vector<uint32_t> found;
    for (uint32_t y = 0; y < uint32_t(img.dim.y); ++y) {
        const auto *row = reinterpret_cast<const uint16_t *>(img.getData(0, y));
        for (uint32_t x = 0; x < uint32_t(img.dim.x); ++x)
            if (row[x] == op.constant)
                found.push_back(uint32_t(x + off.x) | (uint32_t(y + off.y) << 16));
    }
    std::lock_guard<std::mutex> lock(img.mBadPixelMutex);
    img.mBadPixelPositions.insert(img.mBadPixelPositions.end(), found.begin(), found.end());
}

RawImage DngOpcodes::applyOpCodes(RawImage image) const
{
    if (!image || !image->isAllocated())
        throwDecoderError("DngOpcodes: No image to apply opcodes to");
    if (image->getDataType() != TYPE_USHORT16 && !mOps.empty())
        throwDecoderError("DngOpcodes: Only 16-bit images are supported");
    for (const Op &op : mOps) {
        if (op.id == FixBadPixelsConstant)
            applyBadPixels(*image, op);
        else
            applyTable(*image, op);
    }
    return image;
}

} // namespace RawSpeed
