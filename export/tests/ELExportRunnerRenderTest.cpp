// The processing stage: which steps run, rendering, the colour transform,
// and a denoised photo of an open editor exported end to end in three
// formats and two profiles, read back by independent tools.

#include "export/tests/ELExportRunnerStageSupport.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNCoreDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>

#include <cmath>
#include <vector>

namespace {

using namespace ELExportStageTest;

struct DocReleaser {
    void operator()(ZNDoc *doc) const { ZNDocRelease(doc); }
};
using OwnedDoc = std::unique_ptr<ZNDoc, DocReleaser>;

// A 16-bit RGB image with a gradient.
ZNImageRef gradient(int width, int height, int seed)
{
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, 16, 3, kZNImageModelRGB, &image);
    std::vector<uint16_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3] = uint16_t((x * 4000 + seed) % 65536);
            row[size_t(x) * 3 + 1] = uint16_t((y * 5000 + seed) % 65536);
            row[size_t(x) * 3 + 2] = uint16_t(20000 + seed);
        }
        ZNImageWrite(image, ZNRect{0, y, width, 1}, 0, -1, row.data(), 0);
    }
    return image;
}

std::vector<uint16_t> samples(ZNImageRef image)
{
    const ZNRect bounds = ZNImageGetBounds(image);
    std::vector<uint16_t> out(size_t(bounds.width) * size_t(bounds.height) * size_t(ZNImageGetNumPlanes(image)));
    ZNImageRead(image, bounds, 0, -1, out.data(), 0);
    return out;
}

ZNColorProfileRef profileNamed(const QString &name)
{
    ZNColorProfileRef profile = nullptr;
    CFStringRef text = ZNCFStringCreateFromQString(name);
    ZNColorProfileCreateWithName(text, &profile);
    CFRelease(text);
    return profile;
}

QString profileNameOf(ZNDocRef doc)
{
    CFStringRef name = ZNColorProfileGetDisplayNameCopy(ZNDocGetColorProfile(doc));
    const QString text = name ? ZNCFStringToQString(name) : QString();
    if (name)
        CFRelease(name);
    return text;
}

// A document tagged sRGB with a composite, a layer holding that same
// image and a layer of its own.
OwnedDoc layeredDoc(int seed)
{
    OwnedDoc doc(ZNDocCreateWithParams(ZNRect{0, 0, 8, 6}, kZNImageModelRGB, 16, 3, 1, 300, 300));
    ZNImageRef composite = gradient(8, 6, seed);
    ZNImageRef other = gradient(8, 6, seed + 777);
    ZNDocSetCompositeImage(doc.get(), composite);
    ZNLayerRef bottom = ZNDocAddLayerParams(doc.get(), CFSTR("a"), ZNRect{0, 0, 8, 6}, 1, 0, 0, -1);
    ZNLayerSetImage(bottom, composite);
    ZNLayerRef top = ZNDocAddLayerParams(doc.get(), CFSTR("b"), ZNRect{0, 0, 8, 6}, 0, 0, 0, -1);
    ZNLayerSetImage(top, other);
    ZNImageRelease(composite);
    ZNImageRelease(other);
    ZNColorProfileRef srgb = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ZNDocSetColorProfile(doc.get(), srgb);
    ZNColorProfileRelease(srgb);
    return doc;
}

class ELExportRunnerRenderTest : public StageTest
{
};

TEST_F(ELExportRunnerRenderTest, ColorProfileConvertsUnlessTheNameMatchesInAnyCase)
{
    struct Case {
        const char *what;
        QString target;
        bool converted;
    };
    const Case cases[] = {
        {"same profile, other case", QStringLiteral("SRGB iec61966-2.1"), false},
        {"another profile", QStringLiteral("Adobe RGB (1998)"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OwnedDoc doc = layeredDoc(100);
        ZNImageRef composite = ZNDocGetCompositeImage(doc.get());
        ZNImageRef top = ZNLayerGetImage(ZNDocGetLayerAtIndex(doc.get(), 1));
        const std::vector<uint16_t> before = samples(composite), topBefore = samples(top);
        // What one conversion of the composite gives.
        ZNImageRef expected = nullptr;
        ZNImageCreateCopy(composite, &expected);
        ZNColorProfileRef from = profileNamed(QStringLiteral("sRGB")), to = profileNamed(c.target);
        ZNColorProfileConvertProfile2(from, to, expected, expected, ZNImageGetBounds(expected), 1, 2);
        ZNColorProfileRelease(from);
        ZNColorProfileRelease(to);

        auto params = preset();
        params->colorProfile = c.target;
        auto result = std::make_shared<ELExportResult>();
        result->setOutput(doc.get(), QString());
        EXPECT_EQ(ELExportRunner::applyColorProfile(session(params, 1), nullptr, result), 0);
        EXPECT_EQ(samples(composite) != before, c.converted);
        EXPECT_EQ(samples(top) != topBefore, c.converted);
        if (c.converted) {
            // The layer that is the composite was converted once.
            EXPECT_EQ(samples(composite), samples(expected));
            EXPECT_EQ(profileNameOf(doc.get()), QStringLiteral("Adobe RGB (1998)"));
            EXPECT_TRUE(debugHas(QStringLiteral("Export: Transforming image to color profile Adobe RGB (1998).")));
        } else {
            EXPECT_EQ(profileNameOf(doc.get()), QStringLiteral("sRGB IEC61966-2.1"));
        }
        ZNImageRelease(expected);
        ASSERT_EQ(result->stepTimers.size(), 1);
        EXPECT_EQ(result->stepTimers.first().name, "Apply Color Profile");
    }

    // The first output already in the target ends the loop: tiles share
    // their profile.
    OwnedDoc first = layeredDoc(1), second = layeredDoc(2);
    ZNColorProfileRef adobe = ZNColorProfileCreateStandard(kZNColorProfileStandardAdobeRGB);
    ZNDocSetColorProfile(first.get(), adobe);
    ZNColorProfileRelease(adobe);
    const std::vector<uint16_t> secondBefore = samples(ZNDocGetCompositeImage(second.get()));
    auto params = preset();
    params->colorProfile = QStringLiteral("adobe rgb (1998)");
    auto result = std::make_shared<ELExportResult>();
    result->addOutput(first.get(), QStringLiteral("C0R0"));
    result->addOutput(second.get(), QStringLiteral("C1R0"));
    EXPECT_EQ(ELExportRunner::applyColorProfile(session(params, 0), nullptr, result), 0);
    EXPECT_EQ(samples(ZNDocGetCompositeImage(second.get())), secondBefore);

    // A name no profile has fails the step.
    params->colorProfile = QStringLiteral("No Such Profile");
    EXPECT_EQ(ELExportRunner::applyColorProfile(session(params, 0), nullptr, result), 1016);
}

TEST_F(ELExportRunnerRenderTest, ProcessingRunsTheStepsThatAreSwitchedOn)
{
    struct Case {
        const char *what;
        std::function<void(ELExportParams2 &, ELExportPhoto &, ELExportResult &, ZNDocRef)> setUp;
        int error;
        bool rendered;      // a new document was made
        bool outputIsDoc;   // the loaded document itself is written
        QByteArray timer;   // a step timer that must be there
    };
    const Case cases[] = {
        {"original files are copied, not processed",
         [](ELExportParams2 &p, ELExportPhoto &, ELExportResult &, ZNDocRef) { p.setExportOriginal(true); }, 0, false,
         false, {}},
        {"no document", [](ELExportParams2 &, ELExportPhoto &, ELExportResult &r, ZNDocRef) { r.setDocument(nullptr); },
         1002, false, false, {}},
        {"a photo without edits is its document", [](ELExportParams2 &, ELExportPhoto &, ELExportResult &, ZNDocRef) {},
         0, false, true, "Render"},
        {"DNG always renders",
         [](ELExportParams2 &p, ELExportPhoto &, ELExportResult &, ZNDocRef) { p.fileType = ELExportParams2::kFileTypeDNG; },
         0, true, false, "Render"},
        {"edit-cache documents are not rendered again",
         [](ELExportParams2 &, ELExportPhoto &, ELExportResult &r, ZNDocRef doc) {
             r.fromEditCache = true;
             r.setOutput(doc, QString());
         },
         0, false, true, {}},
        {"resizing is not available yet",
         [](ELExportParams2 &p, ELExportPhoto &, ELExportResult &, ZNDocRef) { p.resizeParams()->enabled = true; }, 1025,
         false, true, "Resize"},
        {"sharpening is not available yet",
         [](ELExportParams2 &p, ELExportPhoto &, ELExportResult &, ZNDocRef) { p.sharpeningParams()->enabled = true; },
         1025, false, true, "Sharpen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mLogText.clear();
        auto params = preset();
        PhotoPtr photo = photoAt(QStringLiteral("/nowhere/IMG_1.jpg"));
        auto result = std::make_shared<ELExportResult>();
        result->name = "IMG_1.jpg";
        OwnedDoc doc = layeredDoc(5);
        result->setDocument(doc.get());
        c.setUp(*params, *photo, *result, doc.get());
        ELExportRunner::processPhoto(session(params, 0), photo, result);
        EXPECT_EQ(result->error, c.error);
        ZNDocRef processed = result->processedDocument();
        EXPECT_EQ(processed != nullptr, c.rendered);
        if (processed)
            ZNDocRelease(processed);
        ZNDocRef output = nullptr;
        result->firstOutput(output);
        EXPECT_EQ(output == doc.get(), c.outputIsDoc);
        if (output)
            ZNDocRelease(output);
        if (c.rendered)
            EXPECT_NE(result->docCtrlr(), nullptr);
        if (!c.timer.isEmpty()) {
            bool found = false;
            for (const auto &timer : result->stepTimers)
                found = found || timer.name == c.timer;
            EXPECT_TRUE(found);
        }
        if (c.error != 0)
            EXPECT_EQ(userLog(), QStringLiteral("Error %1 exporting IMG_1.jpg\n").arg(c.error));
    }

    // A skipped photo drops its documents; a failed one is left alone.
    auto skipped = std::make_shared<ELExportResult>();
    OwnedDoc doc = layeredDoc(5);
    skipped->setDocument(doc.get());
    skipped->skipped = true;
    ELExportRunner::processPhoto(session(preset(), 0), nullptr, skipped);
    EXPECT_FALSE(skipped->hasDocument());
    auto failed = std::make_shared<ELExportResult>();
    failed->setDocument(doc.get());
    failed->error = 1059;
    ELExportRunner::processPhoto(session(preset(), 0), nullptr, failed);
    EXPECT_EQ(failed->outputCount(), 0);

    // A document with nothing to render fails to render.
    mLogText.clear();
    auto empty = std::make_shared<ELExportResult>();
    empty->name = "empty.jpg";
    OwnedDoc nothing(ZNDocCreate());
    empty->setDocument(nothing.get());
    ELExportRunner::processPhoto(session(preset(), 0), photoAt(QStringLiteral("/nowhere/empty.jpg")), empty);
    EXPECT_NE(empty->error, 0);
    EXPECT_TRUE(userLog().startsWith(QStringLiteral("Failed to render empty.jpg\n")));
}

// ---------------------------------------------------------------- end to end

// The mean absolute difference of two 16-bit files' samples; -1 when they
// cannot be read or differ in size.
double meanDifference(const QString &first, const QString &second)
{
    ZNDocRef a = nullptr, b = nullptr;
    ZNImageFormatCreateDocFromFile(first, nullptr, nullptr, &a);
    ZNImageFormatCreateDocFromFile(second, nullptr, nullptr, &b);
    double result = -1;
    if (a && b) {
        ZNImageRef x = ZNDocGetCompositeOrFirstLayerImage(a), y = ZNDocGetCompositeOrFirstLayerImage(b);
        const std::vector<uint16_t> xs = samples(x), ys = samples(y);
        if (ZNImageGetDepth(x) == 16 && ZNImageGetDepth(y) == 16 && xs.size() == ys.size() && !xs.empty()) {
            double sum = 0;
            for (size_t i = 0; i < xs.size(); ++i)
                sum += std::abs(int(xs[i]) - int(ys[i])) / 65535.0;
            result = sum / double(xs.size());
        }
    }
    if (a)
        ZNDocRelease(a);
    if (b)
        ZNDocRelease(b);
    return result;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class ELExportRunnerDenoisedExportTest : public StageTest
{
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        ASSERT_EQ(mService.initialize(nullptr, 0), 0);
        ASSERT_EQ(mService.startup(nullptr, false), 0);
        ZNCoreDenoiseAI::setInferenceService(&mService);
        ZNCoreDenoiseAI::setCacheFolder(path(QStringLiteral("denoise")));
        mTasks = new ZNBackgroundTaskMgr;
        ASSERT_EQ(mTasks->initialize(), 0);
        ZNCoreStackConfig2::sharedInstance()->initialize(mTasks);
        mCatalog = std::make_unique<CatalogScope>(path(QStringLiteral("catalog")));
        ASSERT_TRUE(mCatalog->started());
        mSettings = std::make_unique<SettingsScope>(path(QStringLiteral("nd")));
        ASSERT_TRUE(mSettings->started());
    }
    void TearDown() override
    {
        hdWaitFor([] { return ZNCoreStackConfig2::sharedInstance()->runningJobsCount() == 0; }, 60000);
        ZNCoreStackConfig2::sharedInstance()->initialize(nullptr);
        if (mTasks) {
            mTasks->shutdown();
            mTasks->Release();
        }
        ZNCoreDenoiseAI::setInferenceService(nullptr);
        ZNCoreDenoiseAI::setCacheFolder(QString());
        mSettings.reset();
        mCatalog.reset();
        StageTest::TearDown();
    }

    ZNCoreMLInferenceService mService;
    ZNBackgroundTaskMgr *mTasks = nullptr;
    std::unique_ptr<CatalogScope> mCatalog;
    std::unique_ptr<SettingsScope> mSettings;
};

// The noisy photo open in an editor with the AI noise reduction applied,
// exported as JPEG, 16-bit TIFF and PSD in sRGB and in Adobe RGB (1998).
TEST_F(ELExportRunnerDenoisedExportTest, DenoisedPhotoInThreeFormatsAndTwoProfiles)
{
    const QString source = copyOf(testData("photos/olympus_pen_e-p3_iso1600.jpg"), QStringLiteral("noisy.jpg"));
    QImage picture(source);
    if (picture.isNull())
        GTEST_SKIP() << "test photo missing";
    constexpr int kWidth = 160, kHeight = 128;
    picture = picture.copy(400, 300, kWidth, kHeight).convertToFormat(QImage::Format_RGB888);
    ZNImageRef pixels = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, kWidth, kHeight}, 16, 3, kZNImageModelRGB, &pixels), 0);
    std::vector<uint16_t> row(size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
        const uchar *p = picture.constScanLine(y);
        for (int i = 0; i < kWidth * 3; ++i)
            row[size_t(i)] = uint16_t(p[i] * 257);
        ZNImageWrite(pixels, ZNRect{0, y, kWidth, 1}, 0, -1, row.data(), 0);
    }
    // The editor's document with the reduction applied.
    ZNRef<PCStackDocCtrlr> editor(new PCStackDocCtrlr), plain(new PCStackDocCtrlr);
    ASSERT_EQ(editor->setLayerPixels(0, pixels, 1), 0);
    ASSERT_EQ(plain->setLayerPixels(0, pixels, 1), 0);
    ZNImageRelease(pixels);
    editor->setDocPath(source);
    plain->setDocPath(source);
    auto *stack = dynamic_cast<PCStackCtrlr *>(editor->docStackCtrlr());
    ASSERT_NE(stack, nullptr);
    ZNCoreStackItem *item = stack->denoiseAIBundle()->denoiseItem();
    item->setParamFloat(ZNCoreStack::key(ZNCoreStackBundleDenoiseAI::kLumaAmount), 1.0);
    item->setParamFloat(ZNCoreStack::key(ZNCoreStackBundleDenoiseAI::kChromaAmount), 1.0);
    // Adjusted (which picks the model), then applied.
    for (const bool adjust : {true, false}) {
        ZNCoreStackConfig config;
        ASSERT_EQ(stack->configureDenoiseAI(&config, true, adjust), 0);
        ASSERT_TRUE(hdWaitFor([&] { return stack->pendingDenoiseJobs() == 0; }, 60000));
    }
    ASSERT_TRUE(stack->hasDenoiseResult());

    struct Case {
        int fileType;
        const char *format;    // as ImageMagick names it
        QString profile;
        QString extension;
    };
    const QString srgb = QStringLiteral("sRGB IEC61966-2.1"), adobe = QStringLiteral("Adobe RGB (1998)");
    const Case cases[] = {
        {ELExportParams2::kFileTypeJPEG, "JPEG", srgb, QStringLiteral("jpg")},
        {ELExportParams2::kFileTypeJPEG, "JPEG", adobe, QStringLiteral("jpg")},
        {ELExportParams2::kFileTypeTIFF, "TIFF", srgb, QStringLiteral("tif")},
        {ELExportParams2::kFileTypeTIFF, "TIFF", adobe, QStringLiteral("tif")},
        {ELExportParams2::kFileTypePSD, "PSD", srgb, QStringLiteral("psd")},
        {ELExportParams2::kFileTypePSD, "PSD", adobe, QStringLiteral("psd")},
    };
    // The stages as the export loop runs them, for a photo of an open
    // editor.
    int index = 0;
    const auto exportOnce = [&](PCStackDocCtrlr *controller, const Case &c) {
        auto params = preset(c.fileType);
        params->colorProfile = c.profile;
        params->saveTo16Bit = true;
        params->quality = 90;
        params->destFileName = QStringLiteral("denoised%1").arg(++index);
        const SessionPtr s = session(params, 0);

        PhotoPtr photo = photoAt(source);
        photo->setDocCtrlr(controller);
        auto *props = new ZNExploreMetadataProperties;
        props->setKeywords({QStringLiteral("denoised")});
        props->setRating(4);
        photo->setMetadata(props);
        props->Release();
        // As the job is built on the GUI thread: the export works on a copy.
        EXPECT_EQ(ELExportRunner::detachControllers({photo}), 0);
        EXPECT_NE(photo->docCtrlr(), controller);

        ResultPtr result;
        ELExportRunner::beginPhoto(s, photo, result);
        ELExportRunner::loadPhoto(s, photo, result);
        ELExportRunner::processPhoto(s, photo, result);
        ELExportRunner::savePhoto(s, photo, result);
        return result;
    };
    const ResultPtr undenoised = exportOnce(plain.get(), cases[2]);
    ASSERT_EQ(undenoised->writtenPaths.size(), 1);
    const QString plainFile = undenoised->writtenPaths.first().toString();

    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.extension, c.profile).toStdString());
        const ResultPtr result = exportOnce(editor.get(), c);
        ASSERT_EQ(result->error, 0) << userLog().toStdString();
        ASSERT_EQ(result->writtenPaths.size(), 1);
        const QString file = result->writtenPaths.first().toString();
        EXPECT_TRUE(file.endsWith(QLatin1Char('.') + c.extension)) << file.toStdString();

        // The reduction is in the written pixels.
        if (c.fileType == ELExportParams2::kFileTypeTIFF && c.profile == srgb)
            EXPECT_GT(meanDifference(file, plainFile), 1e-3);

        if (!QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) {
            const QString tags = run(QStringLiteral("exiftool"),
                                     {QStringLiteral("-s3"), QStringLiteral("-ProfileDescription"),
                                      QStringLiteral("-XMP:Subject"), QStringLiteral("-ImageWidth"), file});
            EXPECT_TRUE(tags.contains(c.profile)) << tags.toStdString();
            EXPECT_TRUE(tags.contains(QStringLiteral("denoised"))) << tags.toStdString();
            EXPECT_TRUE(tags.contains(QString::number(kWidth))) << tags.toStdString();
        }
        if (c.fileType == ELExportParams2::kFileTypeTIFF
            && !QStandardPaths::findExecutable(QStringLiteral("tiffinfo")).isEmpty()) {
            const QString info = run(QStringLiteral("tiffinfo"), {file});
            EXPECT_TRUE(info.contains(QStringLiteral("Bits/Sample: 16"))) << info.toStdString();
            EXPECT_TRUE(info.contains(QStringLiteral("Image Width: %1 Image Length: %2").arg(kWidth).arg(kHeight)))
                << info.toStdString();
        }
        if (!QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty()) {
            const QString seen = run(QStringLiteral("identify"),
                                     {QStringLiteral("-format"), QStringLiteral("%m %w %h %z|"), file});
            EXPECT_TRUE(seen.startsWith(QStringLiteral("%1 %2 %3 %4|")
                                            .arg(QString::fromLatin1(c.format))
                                            .arg(kWidth)
                                            .arg(kHeight)
                                            .arg(c.fileType == ELExportParams2::kFileTypeJPEG ? 8 : 16)))
                << seen.toStdString();
        }
    }
}

} // namespace
