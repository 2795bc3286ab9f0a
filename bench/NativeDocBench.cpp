// The native layered document set against the tools for the same pixels:
// saving and reloading a 24 MP, 3-layer, 16-bit document against a deflate
// TIFF (tiffcp -c zip to write, tiffinfo -D to read every strip back), and
// writing its half-size JPEG 2000 proxy against opj_compress on the three
// half-size layers. The file sizes are compared too.

#include "BenchSupport.h"
#include "PairReporter.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocNative.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::haveTool;
using bench::runTool;
using bench::seconds;

const QString kTestData = QStringLiteral(HD_TESTDATA_DIR "/photos/");
const char *const kPhotos[] = {"canon_eos_1300d_iso400_underexposed.jpg", "olympus_pen_e-p3_iso1600.jpg",
                               "jolla_phone_iso320.jpg"};
constexpr int kWidth = 6000, kHeight = 4000;
// The JPEG 2000 quality of proxies (the writer's default) and the ratio
// the writer asks of openjpeg for it.
constexpr int kProxyQuality = 90;
constexpr double kProxyRatio = 5.0;

// A real photo brought to 24 MP in 16 bits.
ZNImageRef photoLayer(const QString &path)
{
    ZNDocRef doc = nullptr;
    if (ZNImageFormatCreateDocFromFile(path, nullptr, nullptr, &doc) != 0)
        return nullptr;
    ZNImageRef source = ZNDocGetCompositeOrFirstLayerImage(doc);
    ZNImageRef image = nullptr;
    const ZNRect bounds{0, 0, kWidth, kHeight};
    if (ZNImageCreateWithParams2(bounds, 16, 3, kZNImageModelRGB, &image) == 0) {
        ZNImageRef wide = nullptr;
        if (ZNImageConvertToDepth(source, 16, &wide) == 0) {
            ZNImageBlit3(wide, ZNImageGetBounds(wide), image, bounds, 0, 3, nullptr);
            ZNImageRelease(wide);
        }
    }
    ZNDocRelease(doc);
    return image;
}

int saveTiff(ZNImageRef image, const QString &path)
{
    ZNDocRef doc = ZNDocCreateWithParams(ZNImageGetBounds(image), kZNImageModelRGB, 16, 3, kZNDocDensityUnitInch, 72, 72);
    ZNDocSetCompositeImage(doc, image);
    CFURLRef url = ZNDocCreateURLForPath(path);
    const int result = ZNImageFormatSaveDoc(url, kZNImageFormatTypeTIFF, nullptr, doc, nullptr);
    CFRelease(url);
    ZNDocRelease(doc);
    return result;
}

struct Fixture {
    QTemporaryDir dir;
    ZNDocRef doc = nullptr;
    std::vector<QString> layerTiffs;  // uncompressed, the tools' input
    std::vector<QString> halfTiffs;
    QString ours, theirs;

    Fixture()
    {
        if (!haveTool("tiffcp") || !haveTool("tiffinfo") || !haveTool("opj_compress"))
            return;
        const ZNRect bounds{0, 0, kWidth, kHeight};
        doc = ZNDocCreateWithParams(bounds, kZNImageModelRGB, 16, 3, kZNDocDensityUnitInch, 300, 300);
        for (int i = 0; i < 3; ++i) {
            ZNImageRef image = photoLayer(kTestData + QLatin1String(kPhotos[i]));
            if (!image) {
                ZNDocRelease(doc);
                doc = nullptr;
                return;
            }
            ZNLayerRef layer = ZNDocAddLayerParams(doc, nullptr, bounds, i == 0 ? 1 : 0, 0, 0, -1);
            ZNLayerSetImage(layer, image);
            ZNLayerSetOpacity(layer, i == 0 ? 255 : 160);
            layerTiffs.push_back(dir.filePath(QStringLiteral("layer%1.tif").arg(i)));
            saveTiff(image, layerTiffs.back());
            ZNImageRef half = nullptr;
            ZNImageCreateScaledImage2(image, 0.5f, 0, 2, &half);
            halfTiffs.push_back(dir.filePath(QStringLiteral("half%1.tif").arg(i)));
            saveTiff(half, halfTiffs.back());
            ZNImageRelease(half);
            ZNImageRelease(image);
        }
        ours = dir.filePath(QStringLiteral("doc.znphoto"));
        theirs = dir.filePath(QStringLiteral("doc.tif"));
    }
    ~Fixture() { ZNDocRelease(doc); }

    std::string tiffcpCommand() const
    {
        std::string command = "tiffcp -c zip";
        for (const QString &path : layerTiffs)
            command += " '" + path.toStdString() + "'";
        return command + " '" + theirs.toStdString() + "'";
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_SaveReloadAgainstTiffcpZip(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.doc) {
        state.SkipWithError("no test photos, or no tiffcp/tiffinfo (libtiff-tools) or opj_compress (libopenjp2-tools)");
        return;
    }
    CFURLRef url = ZNDocCreateURLForPath(f.ours);
    bench::pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            if (ZNImageFormatSaveDoc(url, kZNImageFormatTypeZNPhoto, nullptr, f.doc, nullptr) != 0)
                return -1.0;
            ZNDocRef read = nullptr;
            if (ZNImageFormatCreateDocFromFile(url, nullptr, nullptr, &read) != 0)
                return -1.0;
            ZNDocRelease(read);
            return seconds(start);
        },
        [&] {
            const double write = runTool(f.tiffcpCommand());
            const double read = runTool("tiffinfo -D '" + f.theirs.toStdString() + "'");
            return write > 0 && read > 0 ? write + read : -1.0;
        });
    CFRelease(url);
    const double ourSize = double(QFileInfo(f.ours).size());
    const double theirSize = double(QFileInfo(f.theirs).size());
    state.counters["ours_mb"] = ourSize / 1e6;
    state.counters["tool_mb"] = theirSize / 1e6;
    state.counters["size_ratio"] = theirSize > 0 ? ourSize / theirSize : 0;
}
BENCHMARK(BM_SaveReloadAgainstTiffcpZip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_HalfProxyAgainstOpjCompress(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.doc) {
        state.SkipWithError("no test photos or tools");
        return;
    }
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetCompressType(options, kZNDocNativeCodecJPEG2000);
    ZNImageFormatOptionsSetJpegQuality(options, kProxyQuality);
    const std::string out = f.dir.filePath(QStringLiteral("proxy.j2k")).toStdString();
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", kProxyRatio);
    bench::pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            ZNDocRef proxy = nullptr;
            if (ZNDocCreateProxyDoc(f.doc, 0.5f, &proxy) != 0)
                return -1.0;
            ZNStreamRef stream = ZNStreamCreateForData(nullptr);
            const int result = ZNImageFormatSaveDocToStream(stream, kZNImageFormatTypeZNPhoto, options, proxy, nullptr);
            ZNStreamRelease(stream);
            ZNDocRelease(proxy);
            return result == 0 ? seconds(start) : -1.0;
        },
        [&] {
            double total = 0;
            for (const QString &half : f.halfTiffs) {
                const double t = runTool("opj_compress -i '" + half.toStdString() + "' -o '" + out + "' -r " + rate);
                if (t <= 0)
                    return -1.0;
                total += t;
            }
            return total;
        });
    ZNImageFormatOptionsRelease(options);
}
BENCHMARK(BM_HalfProxyAgainstOpjCompress)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runPairedMain(argc, argv,
                         {
                             {"BM_SaveReloadAgainstTiffcpZip",
                              "24 MP 3-layer 16-bit save and reload against tiffcp -c zip + tiffinfo -D", 1.5},
                             {"BM_HalfProxyAgainstOpjCompress", "half-size JPEG 2000 proxy against opj_compress", 1.3},
                         },
                         [](const PairReporter &reporter) {
                             const double size = reporter.counter("BM_SaveReloadAgainstTiffcpZip", "size_ratio");
                             if (size > 0)
                                 std::printf("file size against the deflate TIFF: ratio %.2fx (target <= 1.1x: %s)\n",
                                             size, size <= 1.1 ? "met" : "MISSED");
                         });
}
