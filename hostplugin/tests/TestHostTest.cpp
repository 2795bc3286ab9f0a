// The test host itself: it loads the built plug-in library, and it carries
// real photos into host documents and back out.

#include "HostPluginTestSupport.h"
#include "hostplugin/filter/PSPixelTransfer.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct DocRef {
    ZNDocRef doc = nullptr;
    ~DocRef() { ZNDocRelease(doc); }
};

struct ImageRef {
    ZNImageRef image = nullptr;
    ~ImageRef() { ZNImageRelease(image); }
};

std::vector<uint8_t> samplesOf(ZNImageRef image)
{
    std::vector<uint8_t> out(size_t(ZNImageGetRowBytes(image)) * size_t(ZNImageGetHeight(image)));
    EXPECT_EQ(ZNImageRead2(image, ZNImageGetBounds(image), 0, -1, out.data(), -1, 0), 0);
    return out;
}

const char *photo(const char *name)
{
    static std::string path;
    path = std::string(HD_TESTDATA_DIR) + "/photos/" + name;
    return path.c_str();
}

}  // namespace

// The library loads, and nothing but entry points is visible from outside:
// neither the plug-in's own functions nor the platform code it carries.
TEST(TestHost, LoadsThePluginLibraryWithHiddenSymbols)
{
    THPluginLibrary library;
    ASSERT_TRUE(library.load(HD_HUSHFILTER_PATH)) << library.error();
    for (const char *hidden : {"_Z12ExpandHost16Ptm", "_Z15PSReleaseSuitesv", "_Z14ZNImageReleaseP7ZNImage",
                               "_Z16PSGetBasicSuitev", "CFRelease"})
        EXPECT_EQ(library.symbol(hidden), nullptr) << hidden;
    library.unload();
    EXPECT_FALSE(library.load("/nonexistent/Hushfilter.8bf"));
    EXPECT_FALSE(library.error().empty());
}

// A real photo in the host reads through the filter record into exactly
// the pixels the document library decodes.
TEST(TestHost, PhotoThroughTheFilterRecordMatchesTheDecodedPhoto)
{
    const char *path = photo("kodak_kodim23_parrots.png");
    auto host = THHost::loadPhoto(path, 8);
    if (!host)
        GTEST_SKIP() << "no test photo at " << path;
    DocRef doc;
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(QString::fromUtf8(path), nullptr, nullptr, &doc.doc), 0);
    ZNImageRef decoded = ZNDocGetCompositeOrFirstLayerImage(doc.doc);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(host->mode(), kPIModeRGBColor);

    EntryCall entry(*host);
    ImageRef read;
    ASSERT_EQ(ReadFilterTiles(host->filterRecord(), &read.image), 0);
    ASSERT_EQ(ZNImageGetNumPlanes(read.image), ZNImageGetNumPlanes(decoded));
    EXPECT_EQ(samplesOf(read.image), samplesOf(decoded));
}

// The program loads the library and writes a 16-bit photo back through
// the document library; the file that comes out holds the photo within
// the one step the host's 16-bit scale loses.
TEST(TestHost, ProgramLoadsThePluginAndWritesThePhotoBack)
{
    const char *path = photo("libvips_sample_16bit.tif");
    if (!QFileInfo::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << "no test photo at " << path;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("back.tif"));
    QProcess program;
    program.start(QStringLiteral(HD_TESTHOST_PROGRAM),
                  {QStringLiteral(HD_HUSHFILTER_PATH), QString::fromUtf8(path), out, QStringLiteral("16")});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().contains("loaded"));

    DocRef original;
    DocRef back;
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(QString::fromUtf8(path), nullptr, nullptr, &original.doc), 0);
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(out, nullptr, nullptr, &back.doc), 0);
    ZNImageRef a = ZNDocGetCompositeOrFirstLayerImage(original.doc);
    ZNImageRef b = ZNDocGetCompositeOrFirstLayerImage(back.doc);
    ASSERT_EQ(ZNImageGetDepth(b), 16);
    ASSERT_EQ(ZNImageGetBounds(a), ZNImageGetBounds(b));
    ASSERT_EQ(ZNImageGetNumPlanes(a), ZNImageGetNumPlanes(b));
    const std::vector<uint8_t> sa = samplesOf(a);
    const std::vector<uint8_t> sb = samplesOf(b);
    const auto *va = reinterpret_cast<const uint16_t *>(sa.data());
    const auto *vb = reinterpret_cast<const uint16_t *>(sb.data());
    int worst = 0;
    for (size_t i = 0; i < sa.size() / 2; ++i)
        worst = std::max(worst, std::abs(int(va[i]) - int(vb[i])));
    EXPECT_LE(worst, 2);
}
