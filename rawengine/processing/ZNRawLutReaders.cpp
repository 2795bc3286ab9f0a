#include "rawengine/processing/ZNRawLutReaders.h"

#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/processing/ZNRawLutCorvelFormat.h"

#include <QtCore/QTextStream>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Reads numbers of one byte order from a byte array; reads past the end give
// zeros, as a short file is read by every reader here.
class ByteReader
{
public:
    ByteReader(const QByteArray &data, bool littleEndian) : mData(data), mLittle(littleEndian) {}

    qint64 size() const { return mData.size(); }
    qint64 pos() const { return mPos; }
    void seek(qint64 pos) { mPos = pos; }
    // Whether count bytes from pos lie inside the data.
    bool holds(qint64 pos, qint64 count) const { return pos >= 0 && count >= 0 && count <= size() - pos; }

    uint8_t u8()
    {
        const uint8_t v = mPos >= 0 && mPos < size() ? uint8_t(mData[mPos]) : 0;
        ++mPos;
        return v;
    }
    uint16_t u16()
    {
        const uint16_t a = u8(), b = u8();
        return mLittle ? uint16_t(a | (b << 8)) : uint16_t((a << 8) | b);
    }
    uint32_t u32()
    {
        const uint32_t a = u16(), b = u16();
        return mLittle ? (a | (b << 16)) : ((a << 16) | b);
    }
    int32_t i32() { return int32_t(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }

private:
    const QByteArray &mData;
    bool mLittle;
    qint64 mPos = 0;
};

// Nine signed rationals as floats; a zero denominator gives 0.
void readRationals(ByteReader &in, float out[9])
{
    for (int i = 0; i < 9; ++i) {
        const int32_t num = in.i32();
        const int32_t den = in.i32();
        out[i] = den ? float(num) / float(den) : 0.0f;
    }
}

QDebug operator<<(QDebug d, const float (&m)[9])
{
    QDebugStateSaver saver(d);
    d.nospace();
    for (int i = 0; i < 9; ++i)
        d << m[i] << (i < 8 ? " " : "");
    return d;
}

// The numbers of a text line after skip characters.
QList<float> floatsOf(QStringView line, qsizetype skip = 0)
{
    QList<float> out;
    for (QStringView tok : line.mid(skip).split(u' ', Qt::SkipEmptyParts)) {
        for (QStringView part : tok.split(u'\t', Qt::SkipEmptyParts))
            out.append(part.toFloat());
    }
    return out;
}

// Limits to 0..hi; NaN gives 0.
inline float limit(float v, float hi)
{
    return v > 0.0f ? (v < hi ? v : hi) : 0.0f;
}

bool startsWithDigit(QStringView line)
{
    return !line.isEmpty() && line[0] >= u'0' && line[0] <= u'9';
}

// At least "0 0 0" and a line break per entry: a file of n bytes cannot hold
// more entries than this, whatever it declares.
qint64 entriesThatFit(qint64 bytes)
{
    return (bytes + 1) / 6;
}

constexpr int kDcpColorMatrix1 = 50721;
constexpr int kDcpProfileToneCurve = 50940;
constexpr int kDcpForwardMatrix1 = 50964;
constexpr int kDcpForwardMatrix2 = 50965;
constexpr int kDcpLookTableDims = 50981;
constexpr int kDcpLookTableData = 50982;
constexpr int kDcpLookTableEncoding = 51108;

} // namespace

// ---------------------------------------------------------------- DCP

ZNRawLutDCP::ZNRawLutDCP() = default;
ZNRawLutDCP::~ZNRawLutDCP() = default;

void ZNRawLutDCP::clearProfile()
{
    mHueDivisions = mSaturationDivisions = mValueDivisions = 0;
    mHasMatrix = mPreGamma = false;
    std::fill(std::begin(mForwardMatrix), std::end(mForwardMatrix), 0.0f);
    std::fill(std::begin(mColorMatrix), std::end(mColorMatrix), 0.0f);
    mCurve.clear();
    entryList().clear();
}

bool ZNRawLutDCP::load(QByteArray &data)
{
    ZNRaw3DLut::load(data);
    clearProfile();
    if (data.size() < 2)
        return false;
    bool little;
    if (data[0] == 'I' && data[1] == 'I')
        little = true;
    else if (data[0] == 'M' && data[1] == 'M')
        little = false;
    else
        return false;

    ByteReader in(data, little);
    in.seek(4);
    const uint32_t ifd = in.u32();
    in.seek(ifd);
    const int count = in.u16();
    znrawDebug() << "DCP directory at" << ifd << "entries" << count;
    if (count > kMaxDirectoryEntries || !in.holds(qint64(ifd) + 2, qint64(count) * 12))
        return false;

    // A directory names each tag once; a repeated table could make a small
    // file read (and hold) the same large payload many times over.
    bool curveSeen = false, lookDataSeen = false;
    for (int i = 0; i < count; ++i) {
        const int tag = in.u16();
        const int type = in.u16();
        const uint32_t n = in.u32();
        const uint32_t value = in.u32();
        const qint64 next = in.pos();
        znrawDebug() << Qt::hex << tag << Qt::dec << type << n << value;
        switch (tag) {
        case kDcpColorMatrix1:
            in.seek(value);
            readRationals(in, mColorMatrix);
            znrawDebug() << "Matrix DCP1 " << mColorMatrix;
            break;
        case kDcpProfileToneCurve: {
            const qint64 pairs = n / 2;
            if (curveSeen || pairs > kMaxCurvePoints || !in.holds(value, pairs * 8))
                return false;
            curveSeen = true;
            in.seek(value);
            for (qint64 k = 0; k < pairs; ++k) {
                const float x = in.f32();
                const float y = in.f32();
                mCurve.append(D3VEC{x, y, 0.0f, 1.0f});
                znrawDebug() << "TC" << x << y;
            }
            break;
        }
        case kDcpForwardMatrix1: {
            float m[9];
            in.seek(value);
            readRationals(in, m);
            znrawDebug() << "Forward DCP1 " << m;
            break;
        }
        case kDcpForwardMatrix2:
            in.seek(value);
            readRationals(in, mForwardMatrix);
            mHasMatrix = true;
            znrawDebug() << "Forward DCP2 " << mForwardMatrix;
            break;
        case kDcpLookTableDims: {
            in.seek(value);
            const int32_t h = in.i32(), s = in.i32(), v = in.i32();
            if (h < 0 || s < 0 || v < 0 || h > kMaxDivisions || s > kMaxDivisions || v > kMaxDivisions
                || qint64(h) * s * v > kMaxLookEntries)
                return false;
            mHueDivisions = h;
            mSaturationDivisions = s;
            mValueDivisions = v;
            znrawDebug() << "hue" << h << "sat" << s << "value" << v;
            break;
        }
        case kDcpLookTableData: {
            const qint64 entries = qint64(mHueDivisions) * mSaturationDivisions * mValueDivisions;
            if (lookDataSeen || !in.holds(value, entries * 12))
                return false;
            lookDataSeen = true;
            in.seek(value);
            QList<D3VEC> &list = entryList();
            list.reserve(list.size() + entries);
            for (qint64 k = 0; k < entries; ++k) {
                const float hue = in.f32(), sat = in.f32(), val = in.f32();
                list.append(D3VEC{hue, sat, val, 1.0f});
            }
            break;
        }
        case kDcpLookTableEncoding:
            mPreGamma = value == 1;
            break;
        default:
            break;
        }
        in.seek(next);
    }
    return true;
}

bool ZNRawLutDCP::requirePreGamma()
{
    return mPreGamma;
}

bool ZNRawLutDCP::applyCurve()
{
    return mCurve.size() >= 2;
}

float *ZNRawLutDCP::forwardMatrix()
{
    return mForwardMatrix;
}

QList<D3VEC> *ZNRawLutDCP::curve()
{
    return &mCurve;
}

bool ZNRawLutDCP::hasMatrix()
{
    return mHasMatrix;
}

float *ZNRawLutDCP::colorMatrix()
{
    return mColorMatrix;
}

void ZNRawLutDCP::ip(D3VEC *v, float)
{
    const int hd = mHueDivisions, sd = mSaturationDivisions, vd = mValueDivisions;
    // Divisions and data come from separate tags: sample only a table whose
    // data matches its declared size.
    if (hd == 0 || sd == 0 || vd == 0 || entries().size() != qsizetype(hd) * sd * vd)
        return;
    float H, S, V;
    ZNRawHSV::fromRgb(v->x, v->y, v->z, H, S, V);

    // Colours above white (or below black) look up the table's edge.
    const float s = limit((sd - 1) * S, float(sd - 1));
    const int s0 = int(s), s1 = std::min(s0 + 1, sd - 1);
    const float h = limit((hd - 1) * H / 6.0f, float(hd - 1));
    const int h0 = int(h), h1 = h0 + 1 == hd ? 0 : h0 + 1;
    const float u = limit((vd - 1) * V, float(vd - 1));
    const int u0 = int(u), u1 = std::min(u0 + 1, vd - 1);
    const float fs = s - s0, fh = h - h0, fu = u - u0;

    const D3VEC *t = entries().constData();
    auto at = [&](int si, int hi, int ui) -> const D3VEC & { return t[si + sd * (hi + hd * ui)]; };
    auto mix = [](const D3VEC &a, const D3VEC &b, float f) {
        return D3VEC{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 1.0f};
    };
    const D3VEC e00 = mix(at(s0, h0, u0), at(s1, h0, u0), fs);
    const D3VEC e10 = mix(at(s0, h1, u0), at(s1, h1, u0), fs);
    const D3VEC e01 = mix(at(s0, h0, u1), at(s1, h0, u1), fs);
    const D3VEC e11 = mix(at(s0, h1, u1), at(s1, h1, u1), fs);
    const D3VEC e = mix(mix(e00, e10, fh), mix(e01, e11, fh), fu);

    const float H2 = H + e.x / 60.0f;
    const float S2 = std::min(S * e.y, 1.0f);
    const float V2 = std::min(V * e.z, 1.0f);
    ZNRawHSV::toRgb(H2, S2, V2, v->x, v->y, v->z);
}

bool ZNRawLutDCP::build()
{
    allocateGrid(kGridDim);
    D3VEC *g = grid();
    const float top = float(kGridDim - 1);
    for (int r = 0; r < kGridDim; ++r)
        for (int gi = 0; gi < kGridDim; ++gi)
            for (int b = 0; b < kGridDim; ++b) {
                const D3VEC point{std::min(r / top, 1.0f), std::min(gi / top, 1.0f), std::min(b / top, 1.0f), 1.0f};
                D3VEC v = point;
                ip(&v, 1.0f);
                const float h = std::max({point.x, point.y, point.z});
                float H, S, V;
                ZNRawHSV::fromRgb(v.x, v.y, v.z, H, S, V);
                // Keep dark and near-neutral colours close to the input even
                // where the look table moves them.
                const float v3 = V * V * V;
                const float w = v3 / (v3 + 0.01f) * 1.01f;
                const float s3 = S * S * S;
                const float S2 = S * s3 / (s3 + 0.00005f) * 1.00005f;
                D3VEC &out = g[r * kGridDim * kGridDim + gi * kGridDim + b];
                ZNRawHSV::toRgb(H, S2, (1.0f - w) * h + w * V, out.x, out.y, out.z);
                out.w = 1.0f;
            }
    return true;
}

// ---------------------------------------------------------------- own format

bool ZNRawLutCorvel::load(QByteArray &data)
{
    ZNRaw3DLut::load(data);
    clearProfile();
    clearGrid();
    ByteReader in(data, true);
    if (data.size() < 4 || in.u16() != corvel::kSignature)
        return false;
    const int records = in.u16();
    if (records > kMaxRecords || !in.holds(4, qint64(records) * corvel::kHeaderSize))
        return false;
    bool curveSeen = false, gridSeen = false; // each once, as in the DCP reader
    for (int i = 0; i < records; ++i) {
        uint8_t h[corvel::kHeaderSize];
        for (int k = 0; k < corvel::kHeaderSize; ++k)
            h[k] = in.u8() ^ corvel::kHeaderMask[k];
        const int tag = h[0] | (h[1] << 8);
        const int32_t a = int32_t(uint32_t(h[2]) | uint32_t(h[3]) << 8 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 24);
        const int32_t b = int32_t(uint32_t(h[6]) | uint32_t(h[7]) << 8 | uint32_t(h[8]) << 16 | uint32_t(h[9]) << 24);
        const qint64 next = in.pos();
        switch (tag) {
        case corvel::kTagForwardMatrix: {
            if (!in.holds(b, 36))
                return false;
            in.seek(b);
            float *m = forwardMatrix();
            for (int k = 0; k < 9; ++k) {
                uint32_t bits = 0;
                for (int byte = 0; byte < 4; ++byte)
                    bits |= uint32_t(in.u8() ^ corvel::matrixMask(4 * k + byte)) << (8 * byte);
                m[k] = std::bit_cast<float>(bits);
            }
            setHasMatrix(true);
            break;
        }
        case corvel::kTagCurve: {
            if (curveSeen || a < 0 || a > kMaxCurvePoints || !in.holds(b, qint64(a) * 8))
                return false;
            curveSeen = true;
            in.seek(b);
            for (int k = 0; k < a; ++k) {
                const float x = std::bit_cast<float>(in.u32() ^ corvel::kCurveMask);
                const float y = std::bit_cast<float>(in.u32() ^ corvel::kCurveMask);
                curve()->append(D3VEC{x, y, 0.0f, 1.0f});
            }
            break;
        }
        case corvel::kTagGrid: {
            if (gridSeen || a < 2 || a > kMaxDim || !in.holds(b, qint64(a) * a * a * 6))
                return false;
            gridSeen = true;
            in.seek(b);
            allocateGrid(a);
            D3VEC *g = grid();
            const qint64 n = qint64(a) * a * a;
            for (qint64 j = 0; j < n; ++j) {
                const uint16_t mask = uint16_t(uint32_t(j) - corvel::kEntryOffset);
                const float r = float(in.u16() ^ mask) / 65535.0f;
                const float gr = float(in.u16() ^ mask) / 65535.0f;
                const float bl = float(in.u16() ^ mask) / 65535.0f;
                g[j] = D3VEC{r, gr, bl, 1.0f};
            }
            break;
        }
        case corvel::kTagPreGamma:
            setPreGamma(b != 0);
            break;
        default:
            break;
        }
        in.seek(next);
    }
    return true;
}

bool ZNRawLutCorvel::build()
{
    return true;
}

// ---------------------------------------------------------------- .cube

ZNRawLutCUBE::ZNRawLutCUBE() = default;
ZNRawLutCUBE::~ZNRawLutCUBE() = default;

bool ZNRawLutCUBE::load(QByteArray &data)
{
    ZNRaw3DLut::load(data);
    QList<D3VEC> &list = entryList();
    list.clear();
    mSize = 0;
    std::fill(std::begin(mDomainMin), std::end(mDomainMin), 1.0f);
    std::fill(std::begin(mDomainMax), std::end(mDomainMax), 1.0f);

    bool sizeSeen = false;
    qint64 expected = 0;
    QTextStream text(data);
    QString raw;
    while (text.readLineInto(&raw)) {
        const QStringView line = QStringView(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u"LUT_3D_SIZE")) {
            mSize = line.mid(12).trimmed().toInt();
            expected = qint64(mSize) * mSize * mSize;
            // Refuse before anything is allocated: a size beyond the limit,
            // or more data lines than the file can hold.
            if (mSize < 2 || mSize > kMaxDim || expected > entriesThatFit(data.size()))
                return false;
            sizeSeen = true;
        } else if (line.startsWith(u"DOMAIN_MIN") || line.startsWith(u"DOMAIN_MAX")) {
            const QList<float> v = floatsOf(line, 10);
            float *domain = line.startsWith(u"DOMAIN_MIN") ? mDomainMin : mDomainMax;
            for (int i = 0; i < 3; ++i)
                domain[i] = i < v.size() ? v[i] : 0.0f;
            znrawDebug() << line.left(10) << domain[0] << domain[1] << domain[2];
        } else if (sizeSeen && startsWithDigit(line)) {
            const QList<float> v = floatsOf(line);
            list.append(D3VEC{v.value(0), v.value(1), v.value(2), 1.0f});
            if (list.size() > expected)
                return false;
        }
    }
    return list.size() >= 8 && list.size() == expected;
}

bool ZNRawLutCUBE::build()
{
    const QList<D3VEC> &list = entries();
    if (mSize < 2 || mSize > kMaxDim || list.size() != qsizetype(mSize) * mSize * mSize)
        return false;
    allocateGrid(mSize);
    D3VEC *g = grid();
    const int n = mSize;
    for (int r = 0; r < n; ++r)
        for (int gi = 0; gi < n; ++gi)
            for (int b = 0; b < n; ++b)
                g[r * n * n + gi * n + b] = list[r + gi * n + qsizetype(b) * n * n];
    return true;
}

bool ZNRawLutCUBE::setupProfile(QByteArray &data)
{
    if (!load(data))
        return false;
    build();
    reset();
    return true;
}

// ---------------------------------------------------------------- .3dl

ZNRawLut3DL::ZNRawLut3DL() = default;
ZNRawLut3DL::~ZNRawLut3DL() = default;

bool ZNRawLut3DL::load(QByteArray &data)
{
    ZNRaw3DLut::load(data);
    QList<D3VEC> &list = entryList();
    list.clear();
    mShaper.clear();
    mBitDepth = 0;

    bool shaperSeen = false;
    qint64 expected = 0;
    float largest = 0.0f;
    QTextStream text(data);
    QString raw;
    while (text.readLineInto(&raw)) {
        const QStringView line = QStringView(raw).trimmed();
        if (line.isEmpty() || !startsWithDigit(line) || line.compare(u"3DMESH", Qt::CaseInsensitive) == 0)
            continue;
        if (!shaperSeen) {
            for (QStringView tok : line.split(u' ', Qt::SkipEmptyParts)) {
                for (QStringView part : tok.split(u'\t', Qt::SkipEmptyParts)) {
                    bool ok = false;
                    const int v = part.toInt(&ok);
                    if (ok)
                        mShaper.append(v);
                    if (mShaper.size() > kMaxDim)
                        return false;
                }
            }
            const qint64 dim = mShaper.size();
            expected = dim * dim * dim;
            if (expected > entriesThatFit(data.size()))
                return false;
            shaperSeen = true;
            continue;
        }
        const QList<float> v = floatsOf(line);
        const D3VEC e{v.value(0), v.value(1), v.value(2), 1.0f};
        largest = std::max({largest, e.x, e.y, e.z});
        list.append(e);
        if (list.size() > expected)
            return false;
    }
    // The mesh's bit depth is the nearest power of two of its largest value;
    // values already within 0..1 are taken as they are.
    if (largest > 1.0f) {
        const double depth = std::log(double(largest)) * 1.442695 + 0.5;
        mBitDepth = depth < 32.0 ? int(depth) : 32;
    }
    return list.size() >= 8 && list.size() == expected;
}

bool ZNRawLut3DL::build()
{
    const int n = int(mShaper.size());
    const QList<D3VEC> &list = entries();
    if (n < 2 || n > kMaxDim || list.size() != qsizetype(n) * n * n)
        return false;
    allocateGrid(n);
    const float scale = mBitDepth > 0 ? float(1.0 / (std::ldexp(1.0, mBitDepth) - 1.0)) : 1.0f;
    D3VEC *g = grid();
    for (qsizetype i = 0; i < list.size(); ++i)
        g[i] = D3VEC{list[i].x * scale, list[i].y * scale, list[i].z * scale, 1.0f};
    return true;
}
