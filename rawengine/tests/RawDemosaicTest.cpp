#include "rawengine/core/ZNRawImage.h"
#include "rawengine/decoders/RawImage.h"
#include "rawengine/tests/DemosaicFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QMap>
#include <QtGui/QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

using namespace demosaic_test;

namespace {

ZNRawSource *plane(const std::vector<std::uint16_t> &samples, int w, int h)
{
    auto *s = new ZNRawSource;
    s->setSourceData(samples.data(), w, h, std::int64_t(w) * 2, 0, 0, 1, 2);
    return s;
}

struct Releaser {
    void operator()(ZNRawFilter *f) const { f->Release(); }
};
using FilterPtr = std::unique_ptr<ZNRawFilter, Releaser>;

// Every pixel at least `border` away from the edges has the colour rgb.
void expectUniform(const Rgb16 &img, int border, const std::uint16_t rgb[3], const char *what)
{
    ASSERT_FALSE(img.px.empty()) << what;
    int bad = 0;
    for (int y = border; y < img.height - border; ++y)
        for (int x = border; x < img.width - border; ++x)
            for (int c = 0; c < 3; ++c)
                if (img.at(x, y, c) != rgb[c] && bad++ < 3)
                    ADD_FAILURE() << what << " at (" << x << ", " << y << ") channel " << c << ": "
                                  << img.at(x, y, c) << " instead of " << rgb[c];
    EXPECT_EQ(bad, 0) << what;
}

} // namespace

// A uniform colour comes out as that colour at every pixel; grey is the
// special case of equal channels. A filter reading the mosaic at the wrong
// phase mixes the channels.
TEST(RawDemosaic, UniformColoursComeOutUnchanged)
{
    const std::uint16_t grey[3] = {5000, 5000, 5000};
    const std::uint16_t colour[3] = {3000, 11000, 40000};
    for (bool bayer : {true, false}) {
        for (const std::uint16_t *rgb : {grey, colour}) {
            Rgb16 flat{40, 30, {}};
            for (int i = 0; i < 40 * 30; ++i)
                flat.px.insert(flat.px.end(), rgb, rgb + 3);
            const std::vector<std::uint16_t> mosaic = mosaicOf(flat, bayer);
            FilterPtr source(plane(mosaic, 40, 30));
            Chain<> chain(source.get(), bayer);
            // Away from the zeros outside the mosaic.
            expectUniform(chain.render(40, 30, 40, 30), 6, rgb, bayer ? "Bayer" : "X-Trans");
        }
    }
}

namespace {

using CFAColor = RawSpeed::CFAColor;

// A decoded raw image whose sites hold 3000, 11000 and 40000 by their
// filter colour, with the given 2 x 2 or 6 x 6 layout.
RawSpeed::RawImage colouredRaw(int size, const std::vector<std::vector<CFAColor>> &pattern)
{
    const int n = int(pattern.size());
    RawSpeed::RawImage raw = RawSpeed::RawImage::create(RawSpeed::iPoint2D(size, size), RawSpeed::TYPE_USHORT16, 1);
    raw->cfa.setSize(RawSpeed::iPoint2D(n, n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            raw->cfa.setColorAt(RawSpeed::iPoint2D(x, y), pattern[size_t(y)][size_t(x)]);
    for (int y = 0; y < size; ++y) {
        auto *row = reinterpret_cast<std::uint16_t *>(raw->getDataUncropped(0, std::uint32_t(y)));
        for (int x = 0; x < size; ++x) {
            const CFAColor c = pattern[size_t(y % n)][size_t(x % n)];
            row[x] = c == RawSpeed::CFA_RED ? 3000 : c == RawSpeed::CFA_GREEN ? 11000 : 40000;
        }
    }
    for (int &b : raw->blackLevelSeparate)
        b = 0;
    raw->whitePoint = 65535;
    raw->wbCoeffs[0] = raw->wbCoeffs[1] = raw->wbCoeffs[2] = 1.0f;
    return raw;
}

} // namespace

// The raw source places its origin from the file's filter array; the chain
// must read the same phase, for both layouts and for crop origins off the
// pattern's period.
TEST(RawDemosaic, RawSourcePhaseMatchesTheFilters)
{
    const CFAColor R = RawSpeed::CFA_RED, G = RawSpeed::CFA_GREEN, B = RawSpeed::CFA_BLUE;
    struct Case {
        const char *name;
        std::vector<std::vector<CFAColor>> pattern;
        const char *cropOrigin;
    };
    const Case cases[] = {
        {"RGGB", {{R, G}, {G, B}}, "2 2 "},
        {"GBRG", {{G, B}, {R, G}}, "4 2 "},
        {"X-Trans at 1, 1",
         {{G, G, R, G, G, B}, {G, G, B, G, G, R}, {B, R, G, R, B, G},
          {G, G, B, G, G, R}, {G, G, R, G, G, B}, {R, B, G, B, R, G}},
         "1 1 "},
        {"X-Trans at 4, 0",
         {{B, R, G, R, B, G}, {G, G, B, G, G, R}, {G, G, R, G, G, B},
          {R, B, G, B, R, G}, {G, G, R, G, G, B}, {G, G, B, G, G, R}},
         "4 0 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawSpeed::RawImage raw = colouredRaw(84, c.pattern);
        QMap<QString, QString> file = {{QStringLiteral("DefaultCropOrigin"), QString::fromLatin1(c.cropOrigin)},
                                       {QStringLiteral("DefaultCropSize"), QStringLiteral("60 60 ")}};
        ZNRawImage::FileFacts facts;
        facts.isDNG = true;
        facts.property = [&file](const QString &name, bool fromDatabase) { return fromDatabase ? QString() : file.value(name); };
        ZNRawImage image;
        FilterPtr source(image.createRawSource(*raw, facts));
        ASSERT_TRUE(source);
        const bool bayer = c.pattern.size() == 2;
        ASSERT_EQ(image.levels().xtrans, !bayer);
        Chain<> chain(source.get(), bayer);
        const std::uint16_t expected[3] = {3000, 11000, 40000};
        expectUniform(chain.render(60, 60, 60, 60), 4, expected, c.name);
    }
}

namespace {

// One output pixel of the chroma filter for hand-made green and raw planes
// (13 x 13 samples, 1000 everywhere unless a case says otherwise).
struct ChromaProbe {
    std::vector<std::uint16_t> green = std::vector<std::uint16_t>(13 * 13, 1000);
    std::vector<std::uint16_t> raw = std::vector<std::uint16_t>(13 * 13, 1000);
    std::uint16_t &g(int x, int y) { return green[size_t(y * 13 + x)]; }
    std::uint16_t &r(int x, int y) { return raw[size_t(y * 13 + x)]; }

    std::array<int, 3> run(bool bayer, int x, int y, bool hot = false)
    {
        FilterPtr gs(plane(green, 13, 13)), rs(plane(raw, 13, 13));
        ZNRawChroma chroma;
        chroma.setSource(gs.get());
        chroma.setRawSource(rs.get());
        chroma.setIsBayer(bayer);
        chroma.setRemoveHotPixels(hot);
        auto *px = static_cast<std::uint16_t *>(chroma.rect(x, y, 1, 1));
        if (!px)
            return {-1, -1, -1};
        std::array<int, 3> out = {px[0], px[1], px[2]};
        chroma.release(px);
        return out;
    }
};

} // namespace

// The corners of the chroma filter's arithmetic: how negative mean
// differences round in the two layouts, clamping, and the hot-pixel rule
// (shared by the debayer, checked there too).
TEST(RawDemosaic, ChromaEdgeCases)
{
    // Bayer: (6, 6) is blue, (7, 6) green between blues, (7, 7) red.
    // X-Trans: source (0, 0) is place (2, 2), a green whose red difference
    // comes from left and right; source (6, 6) is the same place.
    struct Case {
        const char *name;
        bool bayer, hot;
        int x, y;
        void (*setup)(ChromaProbe &);
        std::array<int, 3> rgb;
    };
    const Case cases[] = {
        {"Bayer mean -1/2 rounds down", true, false, 7, 6, [](ChromaProbe &p) { p.r(7, 5) = 999; }, {999, 1000, 1000}},
        {"Bayer mean -3/4 rounds down", true, false, 6, 6,
         [](ChromaProbe &p) { p.r(5, 5) = p.r(7, 7) = p.r(5, 7) = 999; }, {999, 1000, 1000}},
        {"Bayer mean +1/2 rounds down", true, false, 7, 6, [](ChromaProbe &p) { p.r(7, 5) = 1001; }, {1000, 1000, 1000}},
        {"X-Trans mean -1/2 rounds to zero", false, false, 6, 6, [](ChromaProbe &p) { p.r(5, 6) = 999; },
         {1000, 1000, 1000}},
        {"X-Trans mean -2/2 is -1", false, false, 6, 6, [](ChromaProbe &p) { p.r(5, 6) = p.r(7, 6) = 999; },
         {999, 1000, 1000}},
        {"Bayer clamps above", true, false, 7, 6,
         [](ChromaProbe &p) {
             p.g(7, 6) = 65000;
             p.g(7, 5) = p.g(7, 7) = 0;
             p.r(7, 5) = p.r(7, 7) = 60000;
         },
         {65535, 65000, 65000}},
        {"Bayer clamps below", true, false, 7, 7,
         [](ChromaProbe &p) {
             p.g(7, 7) = 10;
             for (int d : {-1, 1})
                 for (int e : {-1, 1})
                     p.g(7 + d, 7 + e) = 5000, p.r(7 + d, 7 + e) = 0;
         },
         {1000, 10, 0}},
        {"X-Trans clamps below", false, false, 6, 6,
         [](ChromaProbe &p) {
             p.g(6, 6) = 10;
             p.r(5, 6) = p.r(7, 6) = 0;
         },
         {0, 10, 10}},
        {"hot 1000 over 600 becomes 600", true, true, 6, 6,
         [](ChromaProbe &p) {
             for (int d : {-2, 0, 2})
                 for (int e : {-2, 0, 2})
                     p.r(6 + d, 6 + e) = 600;
             p.r(6, 6) = 1000;
             p.g(6, 6) = 600;
         },
         {600, 600, 600}},
        {"hot 1000 over 700 stays", true, true, 6, 6,
         [](ChromaProbe &p) {
             for (int d : {-2, 0, 2})
                 for (int e : {-2, 0, 2})
                     p.r(6 + d, 6 + e) = 700;
             p.r(6, 6) = 1000;
             p.g(6, 6) = 700;
         },
         {700, 700, 1000}},
        {"cold 100 among 500..800 becomes 500", true, true, 6, 6,
         [](ChromaProbe &p) {
             int v = 500;
             for (int d : {-2, 0, 2})
                 for (int e : {-2, 0, 2})
                     p.r(6 + d, 6 + e) = std::uint16_t(v), v = std::min(800, v + 50);
             p.r(6, 6) = 100;
             p.g(6, 6) = 500;
         },
         {500, 500, 500}},
    };
    for (const Case &c : cases) {
        ChromaProbe probe;
        c.setup(probe);
        EXPECT_EQ(probe.run(c.bayer, c.x, c.y, c.hot), c.rgb) << c.name;
        if (!c.hot)
            continue;
        // The debayer cleans the same way: its first sample is the cleaned
        // mosaic.
        FilterPtr rs(plane(probe.raw, 13, 13));
        ZNRawSimpleDebayer debayer;
        debayer.setSource(rs.get());
        debayer.setRemoveHotPixels(true);
        auto *px = static_cast<std::uint16_t *>(debayer.rect(c.x, c.y, 1, 1));
        ASSERT_TRUE(px);
        EXPECT_EQ(px[0], c.rgb[2]) << c.name << " (debayer)";
        debayer.release(px);
    }
}

namespace {

// Filters that count the buffers they hand out and take back, and fail the
// n-th allocation of the whole chain.
struct Ledger {
    std::atomic<int> live{0};
    std::atomic<int> allocations{0};
    int failAt = 0; // 0: never
};
Ledger *gLedger = nullptr;

template <class F>
struct Counted : F {
    void *allocate(int w, int h, int c, int b) override
    {
        if (gLedger->failAt && ++gLedger->allocations == gLedger->failAt)
            return nullptr;
        void *p = F::allocate(w, h, c, b);
        if (p) {
            ++gLedger->live;
            // Old heap bytes: any sample left unwritten shows.
            std::memset(p, 0xA5, size_t(w) * size_t(h) * size_t(c) * size_t(b));
        }
        return p;
    }
    void release(void *p) override
    {
        if (p)
            --gLedger->live;
        F::release(p);
    }
};

// A mosaic source that raises the cancel flag on its n-th request.
struct CancellingSource : Counted<ZNRawSource> {
    bool *flag = nullptr;
    int cancelAt = 0;
    std::atomic<int> calls{0};
    void *rect(int x, int y, int w, int h) override
    {
        if (cancelAt && ++calls == cancelAt)
            ZNRawBase::raiseFlag(flag);
        return Counted<ZNRawSource>::rect(x, y, w, h);
    }
};

Rgb16 noiseImage(int w, int h)
{
    Rgb16 img{w, h, std::vector<std::uint16_t>(size_t(w) * h * 3)};
    std::uint32_t s = 12345;
    for (auto &v : img.px) {
        s = s * 1664525u + 1013904223u;
        v = std::uint16_t(s >> 16);
    }
    return img;
}

} // namespace

// A failing allocation anywhere in the chain, or a cancel at any request,
// gives null and leaves no buffer behind; with hot pixels on, the chain has
// the most buffers in flight.
TEST(RawDemosaic, FailuresAndCancelReleaseEveryBuffer)
{
    const Rgb16 img = noiseImage(24, 18);
    for (bool bayer : {true, false}) {
        const std::vector<std::uint16_t> mosaic = mosaicOf(img, bayer);
        int n = 1;
        for (;; ++n) {
            Ledger ledger;
            ledger.failAt = n;
            gLedger = &ledger;
            {
                Counted<ZNRawSource> source;
                source.setSourceData(mosaic.data(), 24, 18, 48, 0, 0, 1, 2);
                Chain<Counted<ZNRawSimpleDebayer>, Counted<ZNRawGradientSmooth>, Counted<ZNRawChroma>> chain(
                    &source, bayer, bayer);
                void *tile = chain.chroma.rect(0, 0, 24, 18);
                if (tile) {
                    EXPECT_EQ(ledger.live, 1);
                    chain.chroma.release(tile);
                    EXPECT_EQ(ledger.live, 0);
                    break;
                }
                EXPECT_EQ(ledger.live, 0) << "allocation " << n << " failed, bayer " << bayer;
            }
        }
        for (int at = 1; at <= 4; ++at) {
            Ledger ledger;
            gLedger = &ledger;
            bool flag = false;
            CancellingSource source;
            source.setSourceData(mosaic.data(), 24, 18, 48, 0, 0, 1, 2);
            source.flag = &flag;
            source.cancelAt = at;
            Chain<Counted<ZNRawSimpleDebayer>, Counted<ZNRawGradientSmooth>, Counted<ZNRawChroma>> chain(
                &source, bayer, bayer, &flag);
            void *tile = chain.chroma.rect(0, 0, 24, 18);
            if (source.calls < at) {
                chain.chroma.release(tile);
                break; // fewer requests than that: nothing left to cancel
            }
            EXPECT_EQ(tile, nullptr) << "cancel at request " << at;
            EXPECT_EQ(ledger.live, 0) << "cancel at request " << at;
        }
        gLedger = nullptr;
    }
}

// Tiles do not show: odd sizes and tiles off the pattern period give the
// same image as one tile, also where the allocator hands out dirty memory.
TEST(RawDemosaic, TilingDoesNotShow)
{
    const int w = 300, h = 270;
    Rgb16 img{w, h, std::vector<std::uint16_t>(size_t(w) * h * 3)};
    // Edges in several directions and a little texture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = 0.5 + 0.3 * std::sin(0.05 * x * (c + 1) + 0.07 * y) + ((x + 2 * y) % 37 < 9 ? 0.15 : 0);
                img.px[(size_t(y) * w + x) * 3 + c] = std::uint16_t(std::clamp(v, 0.0, 1.0) * 60000);
            }
    for (bool bayer : {true, false}) {
        for (bool hot : {false, true}) {
            if (hot && !bayer)
                continue;
            Ledger ledger;
            gLedger = &ledger;
            const std::vector<std::uint16_t> mosaic = mosaicOf(img, bayer);
            Counted<ZNRawSource> source;
            source.setSourceData(mosaic.data(), w, h, std::int64_t(w) * 2, 0, 0, 1, 2);
            Chain<Counted<ZNRawSimpleDebayer>, Counted<ZNRawGradientSmooth>, Counted<ZNRawChroma>> chain(
                &source, bayer, hot);
            const Rgb16 whole = chain.render(w, h, w, h);
            ASSERT_FALSE(whole.px.empty());
            for (int t : {64, 257}) {
                const Rgb16 tiled = chain.render(w, h, t, t);
                EXPECT_TRUE(tiled.px == whole.px) << "tiles " << t << " bayer " << bayer << " hot " << hot;
            }
            // Bands of full width, as the decode renders them.
            EXPECT_TRUE(chain.render(w, h, w, bayer ? 50 : 48).px == whole.px);
            EXPECT_EQ(ledger.live, 0);
            gLedger = nullptr;
        }
    }
}

namespace {

Rgb16 loadParrots()
{
    QImage q(QStringLiteral(HD_TESTDATA_DIR "/photos/kodak_kodim23_parrots.png"));
    q = q.convertToFormat(QImage::Format_RGB888);
    Rgb16 img{q.width(), q.height(), {}};
    img.px.reserve(size_t(q.width()) * q.height() * 3);
    for (int y = 0; y < q.height(); ++y) {
        const uchar *row = q.constScanLine(y);
        for (int x = 0; x < q.width() * 3; ++x)
            img.px.push_back(std::uint16_t(row[x] * 257));
    }
    return img;
}

// Colour PSNR over the three channels, without a border.
double cpsnr(const Rgb16 &a, const Rgb16 &b, int border)
{
    double sum = 0;
    long n = 0;
    for (int y = border; y < a.height - border; ++y)
        for (int x = border; x < a.width - border; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(a.at(x, y, c)) - double(b.at(x, y, c));
                sum += d * d;
                ++n;
            }
    return 10.0 * std::log10(65535.0 * 65535.0 / (sum / double(n)));
}

Rgb16 fromOpenCV(const cv::Mat &bgr)
{
    Rgb16 img{bgr.cols, bgr.rows, std::vector<std::uint16_t>(size_t(bgr.cols) * bgr.rows * 3)};
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3w v = bgr.at<cv::Vec3w>(y, x);
            for (int c = 0; c < 3; ++c)
                img.px[(size_t(y) * bgr.cols + x) * 3 + c] = v[2 - c];
        }
    return img;
}

// The plainest X-Trans demosaic: each missing colour the mean of that
// colour's sites in the 3 x 3 neighbourhood (5 x 5 where it has none).
Rgb16 neighbourAverage(const std::vector<std::uint16_t> &mosaic, int w, int h)
{
    Rgb16 img{w, h, std::vector<std::uint16_t>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                for (int r = 1; r <= 2; ++r) {
                    long sum = 0, n = 0;
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dx = -r; dx <= r; ++dx) {
                            const int xx = x + dx, yy = y + dy;
                            if (xx < 0 || yy < 0 || xx >= w || yy >= h || xtransColour(xx, yy) != c)
                                continue;
                            sum += mosaic[size_t(yy) * w + xx];
                            ++n;
                        }
                    if (n) {
                        img.px[(size_t(y) * w + x) * 3 + c] = std::uint16_t(sum / n);
                        break;
                    }
                }
            }
    return img;
}

} // namespace

// On a real photograph the chain must at least match OpenCV's edge-aware
// demosaic and clearly beat bilinear (Bayer), and beat a plain neighbour
// average (X-Trans).
TEST(RawDemosaic, QualityOnAPhotograph)
{
    const Rgb16 truth = loadParrots();
    ASSERT_GT(truth.width, 100);
    const int w = truth.width, h = truth.height;

    const std::vector<std::uint16_t> bayer = mosaicOf(truth, true);
    FilterPtr source(plane(bayer, w, h));
    Chain<> chain(source.get(), true);
    const double ours = cpsnr(chain.render(w, h, w, h), truth, 4);

    // OpenCV names a Bayer pattern by the second and third samples of its
    // second row: blue at (0, 0) and red at (1, 1) is its "RG".
    cv::Mat m(h, w, CV_16UC1, const_cast<std::uint16_t *>(bayer.data()));
    cv::Mat ea, bilinear;
    cv::demosaicing(m, ea, cv::COLOR_BayerRG2BGR_EA);
    cv::demosaicing(m, bilinear, cv::COLOR_BayerRG2BGR);
    const double openCVEA = cpsnr(fromOpenCV(ea), truth, 4);
    const double openCVBilinear = cpsnr(fromOpenCV(bilinear), truth, 4);
    std::printf("Bayer CPSNR: ours %.2f dB, OpenCV EA %.2f dB, bilinear %.2f dB\n", ours, openCVEA, openCVBilinear);
    EXPECT_GE(ours, openCVEA);
    EXPECT_GE(ours, openCVBilinear + 3.0);

    const std::vector<std::uint16_t> xtrans = mosaicOf(truth, false);
    FilterPtr xsource(plane(xtrans, w, h));
    Chain<> xchain(xsource.get(), false);
    const double xours = cpsnr(xchain.render(w, h, w, h), truth, 4);
    const double xplain = cpsnr(neighbourAverage(xtrans, w, h), truth, 4);
    std::printf("X-Trans CPSNR: ours %.2f dB, neighbour average %.2f dB\n", xours, xplain);
    EXPECT_GT(xours, xplain);
}
