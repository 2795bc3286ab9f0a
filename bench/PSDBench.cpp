// Layered PSD files against ImageMagick, in the same run: writing a
// three-layer 16-bit 24-megapixel document with masks (at most 1.0 times
// `convert` making a PSD of the same three layers given as TIFFs), and
// reading its merged picture back (at most 1.0 times `convert` reading the
// same file). The tool's times are its run less its run on a tiny file of
// the same kind, which removes starting the process. The peak memory the
// write adds to the process is reported beside the document's own size: it
// stays below that plus one band of rows, since every channel is
// compressed row by row from the layers' own images.
#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNLayer.h"

#include <QtCore/QDir>
#include <QtCore/QString>

#include <benchmark/benchmark.h>

#include <QtCore/QFile>

#include <algorithm>
#include <cstring>

#include <string>

namespace {

using bench::Clock;
using bench::haveTool;
using bench::quote;
using bench::runTool;
using bench::seconds;

constexpr int32_t kWidth = 6000, kHeight = 4000;

// The document, the same layers as TIFFs for ImageMagick (its first image
// is the merged picture, the others its layers), and tiny files of both
// kinds for the tool's start-up.
struct Fixture {
    QString folder = QDir::tempPath() + QStringLiteral("/hd-psd-bench");
    QString ours = folder + QStringLiteral("/ours.psd");
    QString theirs = folder + QStringLiteral("/theirs.psd");
    QString tinyPsd = folder + QStringLiteral("/tiny.psd");
    QString tinyTif = folder + QStringLiteral("/tiny.tif");
    QStringList layerTiffs;
    ZNDocRef doc = nullptr;
    int64_t documentBytes = 0;

    Fixture()
    {
        QDir().mkpath(folder);
        const ZNRect bounds{0, 0, kWidth, kHeight};
        doc = ZNDocCreateWithParams(bounds, kZNImageModelRGB, 16, 3, kZNDocDensityUnitInch, 300, 300);
        ZNImageRef composite = bench::noisyGradientImage(kWidth, kHeight, 16, 7);
        ZNDocSetCompositeImage(doc, composite);
        saveTiff(composite, folder + QStringLiteral("/merged.tif"));
        layerTiffs << folder + QStringLiteral("/merged.tif");
        ZNImageRelease(composite);
        for (int i = 0; i < 3; ++i) {
            ZNImageRef image = bench::noisyGradientImage(kWidth, kHeight, 16, uint32_t(11 + i));
            ZNLayerRef layer = ZNLayerCreateWithParams(nullptr, kZNImageModelRGB, 16, bounds, 0, 0);
            ZNLayerSetImage(layer, image);
            ZNImageRef mask = nullptr;
            ZNImageCreateMaskImageFromImage(image, &mask);
            ZNLayerCreateLayerMask2(layer, mask);
            ZNImageRelease(mask);
            ZNDocAddLayer(doc, layer, -1, 0);
            ZNLayerRelease(layer);
            const QString tif = folder + QStringLiteral("/layer%1.tif").arg(i);
            saveTiff(image, tif);
            layerTiffs << tif;
            ZNImageRelease(image);
        }
        documentBytes = ZNDocGetUncompressedSize(doc);
        ZNImageRef small = nullptr;
        ZNImageCreateWithParams2(ZNRect{0, 0, 8, 8}, 16, 3, kZNImageModelRGB, &small);
        saveTiff(small, tinyTif);
        ZNDocRef smallDoc = ZNDocCreateWithParams(ZNRect{0, 0, 8, 8}, kZNImageModelRGB, 16, 3, 1, 300, 300);
        ZNDocSetCompositeImage(smallDoc, small);
        save(smallDoc, tinyPsd, kZNImageFormatTypePSD);
        ZNDocRelease(smallDoc);
        ZNImageRelease(small);
    }
    ~Fixture()
    {
        ZNDocRelease(doc);
        QDir(folder).removeRecursively();
    }
    static int save(ZNDocRef d, const QString &path, int type)
    {
        CFURLRef url = ZNDocCreateURLForPath(path);
        const int result = ZNImageFormatSaveDoc(url, type, nullptr, d, nullptr);
        CFRelease(url);
        return result;
    }
    static void saveTiff(ZNImageRef image, const QString &path)
    {
        ZNDocRef d = ZNDocCreateWithParams(ZNImageGetBounds(image), kZNImageModelRGB, 16, 3, 1, 300, 300);
        ZNDocSetCompositeImage(d, image);
        save(d, path, kZNImageFormatTypeTIFF);
        ZNDocRelease(d);
    }
    std::string toolInputs() const
    {
        std::string all;
        for (const QString &tif : layerTiffs)
            all += quote(tif) + " ";
        return all;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 when
// it cannot be read.
long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Starts a new high-water mark of the resident memory at what is resident
// now (Linux's clear_refs 5); the resident size now.
long resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusKilobytes("VmRSS:");
}

void BM_PsdWriteAgainstConvert(benchmark::State &state)
{
    if (!haveTool("convert")) {
        state.SkipWithError("no convert (package imagemagick)");
        return;
    }
    Fixture &f = fixture();
    const std::string tiny = quote(f.tinyTif);
    long added = 0;
    bench::pairWithTool(
        state,
        [&f, &added] {
            const long base = resetPeak();
            const auto start = Clock::now();
            const int code = Fixture::save(f.doc, f.ours, kZNImageFormatTypePSD);
            const double elapsed = seconds(start);
            added = std::max(added, statusKilobytes("VmHWM:") - base);
            return code == 0 ? elapsed : -1.0;
        },
        [&] {
            const double full = runTool("convert " + f.toolInputs() + quote(f.theirs));
            const double startup = runTool("convert " + tiny + tiny + tiny + tiny + quote(f.folder + "/t.psd"));
            return full - startup;
        });
    // The most a write added to what was resident (the tool runs in its
    // own process).
    state.counters["added_peak_mb"] = double(added) / 1024.0;
    state.counters["document_mb"] = double(f.documentBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PsdWriteAgainstConvert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PsdMergedReadAgainstConvert(benchmark::State &state)
{
    if (!haveTool("convert")) {
        state.SkipWithError("no convert (package imagemagick)");
        return;
    }
    Fixture &f = fixture();
    if (Fixture::save(f.doc, f.ours, kZNImageFormatTypePSD) != 0) {
        state.SkipWithError("the write failed");
        return;
    }
    bench::pairWithTool(
        state,
        [&f] {
            ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
            ZNImageFormatOptionsSetPreviewTypes(options, kZNImageFormatPreviewCompositeOnly);
            const auto start = Clock::now();
            ZNDocRef read = nullptr;
            const int code = ZNImageFormatCreateDocFromFile(f.ours, nullptr, options, &read);
            const double elapsed = seconds(start);
            ZNDocRelease(read);
            ZNImageFormatOptionsRelease(options);
            return code == 0 ? elapsed : -1.0;
        },
        [&f] {
            const double full = runTool("convert " + quote(f.ours + "[0]") + " -depth 16 rgb:/dev/null");
            const double startup = runTool("convert " + quote(f.tinyPsd + "[0]") + " -depth 16 rgb:/dev/null");
            return full - startup;
        });
}
BENCHMARK(BM_PsdMergedReadAgainstConvert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runPairedMain(argc, argv,
                         {
                             {"BM_PsdWriteAgainstConvert", "3-layer 16-bit 24 MP PSD write against convert", 1.0},
                             {"BM_PsdMergedReadAgainstConvert", "PSD merged picture read against convert", 1.0},
                         },
                         [](const PairReporter &reporter) {
                             const double added = reporter.counter("BM_PsdWriteAgainstConvert", "added_peak_mb");
                             const double document = reporter.counter("BM_PsdWriteAgainstConvert", "document_mb");
                             if (document > 0)
                                 std::printf("PSD write: peak memory added %.1f MB beside a document of %.1f MB\n",
                                             added, document);
                         });
}
