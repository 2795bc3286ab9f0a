// The document library's codecs against the command-line tools of the same
// codec libraries, in the same run: decoding the 18-megapixel camera JPEG of
// the shared test data (at most 1.1 times `djpeg`), writing a 16-bit LZW
// TIFF (at most 1.3 times `tiffcp -c lzw`) and decoding a phone's HEIC (at
// most 1.2 times `heif-convert`). The tools' times are taken as the run of
// the tool minus the same tool's run on a tiny file, which removes starting
// the process; each pair is timed in turns so that other load weighs on
// both. A tool that is missing skips its comparison with a message.

#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <benchmark/benchmark.h>

#include <string>

namespace {

const QString kTestData = QStringLiteral(HD_TESTDATA_DIR "/photos/");
const QString kCameraJpeg = kTestData + QStringLiteral("canon_eos_1300d_iso400_underexposed.jpg");
const QString kPhoneHeic = kTestData + QStringLiteral("apple_iphone11promax_gps.heic");
const QString kTinyJpeg = kTestData + QStringLiteral("th.jpg");

using bench::Clock;
using bench::haveTool;
using bench::runTool;
using bench::seconds;

double decodeDocument(const QString &path)
{
    const auto start = Clock::now();
    ZNDocRef doc = nullptr;
    if (ZNImageFormatCreateDocFromFile(path, nullptr, nullptr, &doc) != 0)
        return -1;
    const double elapsed = seconds(start);
    ZNDocRelease(doc);
    return elapsed;
}

// The 16-bit document the TIFF comparison writes, and the same pixels as an
// uncompressed TIFF for tiffcp to compress.
struct TiffFixture {
    QString folder = QDir::tempPath() + QStringLiteral("/hd-codec-bench");
    QString plain = folder + QStringLiteral("/plain.tif");
    QString ours = folder + QStringLiteral("/ours.tif");
    QString theirs = folder + QStringLiteral("/theirs.tif");
    QString tiny = folder + QStringLiteral("/tiny.tif");
    ZNDocRef doc = nullptr;
    ZNImageFormatOptionsRef lzw = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsRef none = ZNImageFormatOptionsCreate();

    TiffFixture()
    {
        QDir().mkpath(folder);
        ZNImageFormatOptionsSetCompressType(lzw, kZNImageFormatCompressLZW);
        ZNImageFormatOptionsSetCompressType(none, kZNImageFormatCompressNone);
        ZNDocRef photo = nullptr;
        if (ZNImageFormatCreateDocFromFile(kCameraJpeg, nullptr, nullptr, &photo) != 0)
            return;
        ZNImageRef wide = nullptr;
        ZNImageConvertToDepth(ZNDocGetCompositeOrFirstLayerImage(photo), 16, &wide);
        doc = ZNDocCreateWithParams(ZNImageGetBounds(wide), 2, 16, 3, 1, 300.0, 300.0);
        ZNDocSetCompositeImage(doc, wide);
        ZNImageRelease(wide);
        ZNDocRelease(photo);
        save(plain, none);
        // A tiny TIFF of the same kind: the tool's start-up and bookkeeping.
        ZNImageRef small = nullptr;
        ZNImageCreateWithParams2(ZNRect{0, 0, 8, 8}, 16, 3, kZNImageModelRGB, &small);
        ZNDocRef smallDoc = ZNDocCreateWithParams(ZNRect{0, 0, 8, 8}, 2, 16, 3, 1, 300.0, 300.0);
        ZNDocSetCompositeImage(smallDoc, small);
        CFURLRef url = ZNDocCreateURLForPath(tiny);
        ZNImageFormatSaveDoc(url, kZNImageFormatTypeTIFF, none, smallDoc, nullptr);
        CFRelease(url);
        ZNDocRelease(smallDoc);
        ZNImageRelease(small);
    }
    ~TiffFixture()
    {
        ZNDocRelease(doc);
        ZNImageFormatOptionsRelease(lzw);
        ZNImageFormatOptionsRelease(none);
        QDir(folder).removeRecursively();
    }
    int save(const QString &path, ZNImageFormatOptionsRef options) const
    {
        CFURLRef url = ZNDocCreateURLForPath(path);
        const int result = ZNImageFormatSaveDoc(url, kZNImageFormatTypeTIFF, options, doc, nullptr);
        CFRelease(url);
        return result;
    }
};

// One pair: ours() and the tool's net time (its run on the photo less its
// run on a tiny file), in turns.
template <typename Ours>
void pairWithTool(benchmark::State &state, Ours ours, const std::string &toolRun, const std::string &toolTiny)
{
    bench::pairWithTool(state, ours, [&] {
        const double full = runTool(toolRun);
        const double startup = runTool(toolTiny);
        return full - startup;
    });
}

void BM_JpegDecodeAgainstDjpeg(benchmark::State &state)
{
    if (!QFileInfo::exists(kCameraJpeg) || !haveTool("djpeg")) {
        state.SkipWithError("no test photo or no djpeg (package libjpeg-turbo-progs)");
        return;
    }
    pairWithTool(
        state, [] { return decodeDocument(kCameraJpeg); },
        "djpeg -outfile /dev/null '" + kCameraJpeg.toStdString() + "'",
        "djpeg -outfile /dev/null '" + kTinyJpeg.toStdString() + "'");
}
BENCHMARK(BM_JpegDecodeAgainstDjpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_TiffLzwWriteAgainstTiffcp(benchmark::State &state)
{
    static TiffFixture fixture;
    if (!fixture.doc || !haveTool("tiffcp")) {
        state.SkipWithError("no test photo or no tiffcp (package libtiff-tools)");
        return;
    }
    pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            return fixture.save(fixture.ours, fixture.lzw) == 0 ? seconds(start) : -1.0;
        },
        "tiffcp -c lzw '" + fixture.plain.toStdString() + "' '" + fixture.theirs.toStdString() + "'",
        "tiffcp -c lzw '" + fixture.tiny.toStdString() + "' '" + fixture.theirs.toStdString() + "'");
}
BENCHMARK(BM_TiffLzwWriteAgainstTiffcp)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_HeicDecodeAgainstHeifConvert(benchmark::State &state)
{
    if (!QFileInfo::exists(kPhoneHeic) || !haveTool("heif-convert")) {
        state.SkipWithError("no test photo or no heif-convert (package libheif-examples)");
        return;
    }
    // Raw YUV out: the tool's output costs next to nothing.
    const std::string out = QDir::tempPath().toStdString() + "/hd-codec-bench.y4m";
    pairWithTool(
        state, [] { return decodeDocument(kPhoneHeic); },
        "heif-convert '" + kPhoneHeic.toStdString() + "' '" + out + "'",
        "heif-convert '" + std::string(HD_SAMPLES_DIR) + "/../fuzz/corpus/seed.heic' '" + out + "'");
    std::remove(out.c_str());
}
BENCHMARK(BM_HeicDecodeAgainstHeifConvert)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    return runPairedMain(argc, argv, {
        {"BM_JpegDecodeAgainstDjpeg", "18 MP JPEG decode against djpeg", 1.1},
        {"BM_TiffLzwWriteAgainstTiffcp", "16-bit LZW TIFF write against tiffcp -c lzw", 1.3},
        {"BM_HeicDecodeAgainstHeifConvert", "HEIC decode against heif-convert", 1.2},
    });
}
