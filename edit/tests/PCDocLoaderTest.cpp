// The document loader's outcomes: what the user is told or asked for each
// photo, what comes back, and that a cancel leaves nothing hooked to the
// builders. The photo builder's outcome is scripted per file name.

#include "edit/loading/ELStackDocBuilder.h"
#include "edit/loading/PCDocLoadJob.h"
#include "edit/loading/PCDocLoader.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "edit/tests/PCLoadingFixtures.h"

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QMap>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using loadtest::DocRef;

struct Script {
    ZNDocRef doc = nullptr;
    int code = 0;
    bool cancelTheRun = false;
};

class ScriptedBuilder : public ELStackDocBuilder
{
public:
    explicit ScriptedBuilder(const QMap<QString, Script> &scripts) : mScripts(scripts) {}

protected:
    int loadPhoto(ELPhotoBuilder &photoBuilder, ZNPhotoLocation *location) override
    {
        const Script script = mScripts.value(location->name());
        if (script.cancelTheRun) {
            // The user presses Cancel while this photo loads; it reaches the
            // builder through the loader's hook.
            VemoProgressMgr::sharedInstance()->cancel();
            QElapsedTimer clock;
            clock.start();
            while (!isCancelled() && clock.elapsed() < 5000)
                QThread::msleep(5);
        }
        photoBuilder.setDoc(script.doc);
        return script.code;
    }

private:
    QMap<QString, Script> mScripts;
};

class DocLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            asked.push_back(request);
            return answer;
        });
        scripts[QStringLiteral("good.jpg")] = Script{rgb.doc, 0, false};
        scripts[QStringLiteral("second.jpg")] = Script{rgb.doc, 0, false};
        scripts[QStringLiteral("cmyk.tif")] = Script{cmyk.doc, 0, false};
        scripts[QStringLiteral("layers.psd")] = Script{partial.doc, 0, false};
        scripts[QStringLiteral("broken.jpg")] = Script{nullptr, 1068, false};
        scripts[QStringLiteral("cancel.jpg")] = Script{rgb.doc, 0, true};
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        VemoProgressMgr::sharedInstance()->endProgress();
    }

    QList<PCDocLoadInfoRef> load(const QStringList &names)
    {
        PCDocLoader loader;
        loader.setBuilderFactory([this] {
            auto builder = std::make_shared<ScriptedBuilder>(scripts);
            builders.push_back(builder);
            return builder;
        });
        for (const QString &name : names) {
            auto *location = new ZNPhotoLocation(ZNQtPath(QStringLiteral("/photos/") + name));
            loader.addLocation(location);
            location->release();
        }
        QList<PCDocLoadInfoRef> out;
        EXPECT_EQ(loader.loadWithProgress(nullptr, false, out), 0);
        cancelled = loader.wasCancelled();
        if (loader.progress())
            lastProgress = ZNProgressRetain(loader.progress());
        return out;
    }

    QStringList names(const QList<PCDocLoadInfoRef> &infos) const
    {
        QStringList out;
        for (const PCDocLoadInfoRef &info : infos)
            out.append(info->location()->name() + (info->docCtrlr() ? QString() : QStringLiteral(" (none)")));
        return out;
    }

    DocRef rgb{loadtest::makeRGBDoc()};
    DocRef cmyk{loadtest::makeCMYKDoc()};
    DocRef partial{loadtest::makePartialDoc()};
    QMap<QString, Script> scripts;
    std::vector<VemoMessageBoxRequest> asked;
    int answer = QMessageBox::Ok;
    std::vector<std::shared_ptr<ScriptedBuilder>> builders;
    bool cancelled = false;
    ZNProgressRef lastProgress = nullptr;

public:
    ~DocLoaderTest() override { ZNProgressRelease(lastProgress); }
};

TEST_F(DocLoaderTest, EachFailureIsToldOnceAndLeftOutWhileTheOthersLoad)
{
    const QList<PCDocLoadInfoRef> out = load({"good.jpg", "cmyk.tif", "broken.jpg", "second.jpg"});
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(names(out), QStringList({"good.jpg", "second.jpg"}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Unsupported Color Mode"));
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("Your photo is in an unsupported color mode.  ")));
    EXPECT_TRUE(asked[0].text.endsWith(QStringLiteral(" supports 8 and 16-bit RGB photos.")));
    EXPECT_EQ(asked[1].kind, VemoMessageBoxRequest::Warning);
    EXPECT_EQ(asked[1].text,
              QStringLiteral("An error (1068) occurred opening the requested photo: /photos/broken.jpg"));
    for (const PCDocLoadInfoRef &info : out) {
        EXPECT_EQ(info->docCtrlr()->numLayers(), 1);
        EXPECT_EQ(info->loadResult, 0);
    }
}

TEST_F(DocLoaderTest, APartlyReadFileAsksForItsCompositeWhichLoadsInASecondPass)
{
    struct Case {
        const char *what;
        int answer;
        QStringList expected;
    } cases[] = {
        {"OK opens the merged composite", QMessageBox::Ok, {"good.jpg", "layers.psd"}},
        {"Cancel leaves it out", QMessageBox::Cancel, {"good.jpg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        builders.clear();
        answer = c.answer;
        const QList<PCDocLoadInfoRef> out = load({"good.jpg", "layers.psd"});
        EXPECT_EQ(names(out), c.expected);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text,
                  QStringLiteral("The requested photo: /photos/layers.psd contains unsupported elements. These "
                                 "could include:"));
        EXPECT_TRUE(asked[0].informativeText.endsWith(
            QStringLiteral("Layer Groups\n\nDo you want to open a merged composite of the photo?")));
        EXPECT_EQ(asked[0].defaultButton, int(QMessageBox::Ok));
        if (c.answer == QMessageBox::Ok) {
            EXPECT_TRUE(out[1]->builder->compositeOnly);
            EXPECT_EQ(out[1]->buildResult, 0);
        }
    }
}

TEST_F(DocLoaderTest, ACancelReturnsNothingAndLeavesNoHookOnTheBuilders)
{
    const QList<PCDocLoadInfoRef> out = load({"good.jpg", "cancel.jpg", "second.jpg"});
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(asked.empty()) << "a cancel asks nothing";
    ASSERT_EQ(builders.size(), 2u) << "the walk stops at the cancelled photo";
    ASSERT_NE(lastProgress, nullptr);

    // The builders outlive the load only here: a later cancel of the
    // loader's progress must not reach them any more.
    for (const auto &builder : builders)
        ZNProgressSetCancel(builder->cancelProgress(), false);
    ZNProgressSetCancel(lastProgress, false);
    ZNProgressSetCancel(lastProgress, true);
    for (const auto &builder : builders)
        EXPECT_FALSE(builder->isCancelled());
}

// A job whose controller already has its pixels only checks the assets.
class CountingJob : public PCDocLoadJob
{
public:
    int builders = 0;

protected:
    std::unique_ptr<ELStackDocBuilder> makeBuilder() override
    {
        ++builders;
        return PCDocLoadJob::makeBuilder();
    }
};

TEST(PCDocLoadJob, AJobOnALoadedControllerOnlyChecksAssets)
{
    DocRef doc(loadtest::makeRGBDoc());
    ZNCoreStackDocCtrlr *made = nullptr;
    ASSERT_EQ(ZNCoreStackDocBuilder::makeDocCtrlr(doc.doc, nullptr, ZNCoreStackBuilderParams(), nullptr, &made), 0);
    ZNRef<ZNCoreStackDocCtrlr> loaded(made);
    ASSERT_TRUE(loaded->imageLoaded());

    ZNRef<CountingJob> job(new CountingJob);
    job->setDocCtrlr(loaded.get());
    job->run();
    EXPECT_EQ(job->result(), 0);
    EXPECT_EQ(job->builders, 0);
    EXPECT_EQ(job->docCtrlr(), loaded.get());

    // Without a controller the job builds one from its document.
    ZNRef<CountingJob> fresh(new CountingJob);
    fresh->setDoc(doc.doc);
    fresh->run();
    EXPECT_EQ(fresh->result(), 0);
    EXPECT_EQ(fresh->builders, 1);
    ASSERT_NE(fresh->docCtrlr(), nullptr);
    EXPECT_TRUE(fresh->docCtrlr()->imageLoaded());
}

// A controller built before the load from stored settings (the editor's
// proxy) is filled in with the photo's pixels; the document then tells the
// size the photo has in the editor (after the stored crop) and a whole
// resolution.
TEST(PCDocLoadJob, AProxyControllerIsFilledInAndTheDocumentTellsItsEditedSize)
{
    PCEditServices services(PCEditServices::kWithCatalog);
    ASSERT_TRUE(services.started());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.tif"));
    {
        ZNImageRef pixels = nullptr;
        ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 40, 30}, 8, 3, 2, &pixels), 0);
        ZNImageFill(pixels, 0.5);
        ZNDocRef tiff = ZNDocCreateWithParams(ZNRect{0, 0, 40, 30}, kZNImageModelRGB, 8, 3, 1, 299.6, 299.6);
        ZNDocSetCompositeImage(tiff, pixels);
        ZNImageRelease(pixels);
        const ZNCFRef<CFURLRef> url(ZNQtPath(file).toUrl());
        ASSERT_EQ(ZNImageFormatSaveDoc(url.get(), 3, nullptr, tiff, nullptr), 0);
        ZNDocRelease(tiff);
    }
    ZNPhotoLocation *location = PCEditServices::catalogLocation(file);
    ASSERT_NE(location, nullptr);
    const ZNExploreKey key = location->exploreKey();
    location->release();

    // The proxy: one layer whose stack crops the photo to 12 of its 40
    // columns.
    ZNRef<PCStackDocCtrlr> proxy(new PCStackDocCtrlr);
    ZNCoreStackLayer *layer = nullptr;
    ASSERT_EQ(proxy->createLayer(QStringLiteral("wide.tif"), &layer), 0);
    ASSERT_EQ(proxy->insertLayer(layer, 0), 0);
    layer->Release();
    auto *stack = static_cast<PCStackCtrlr *>(proxy->layerAtIndex(0)->stackCtrlr());
    ZNCoreStackBundle *crop = nullptr;
    ASSERT_EQ(stack->createBundle(stack->transformGroup()->classID(), QString::fromLatin1(PCModel::kBundleCrop), &crop), 0);
    stack->insertBundle(stack->transformGroup(), crop, -1);
    crop->stackItemWithClassID(QString::fromLatin1(PCModel::kItemCrop))->setParamFloat(ZNCoreStack::key("Right"), 0.3f);
    crop->Release();
    ASSERT_FALSE(proxy->imageLoaded());

    ZNRef<PCDocLoadJob> job(new PCDocLoadJob);
    job->key = key;
    job->setProxyDocCtrlr(proxy.get());
    job->run();
    ASSERT_EQ(job->result(), 0);
    EXPECT_EQ(job->docCtrlr(), proxy.get());
    EXPECT_TRUE(proxy->imageLoaded());
    ASSERT_NE(job->doc(), nullptr);
    ZNMetaDataRef meta = ZNDocGetMetaData(job->doc());
    ASSERT_NE(meta, nullptr);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(ZNMetaDataGetDimensions(meta, &width, &height));
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 30);
    double x = 0.0;
    double y = 0.0;
    ASSERT_TRUE(ZNMetaDataGetResolution(meta, &x, &y));
    EXPECT_EQ(x, 300.0);
    EXPECT_EQ(y, 300.0);
}

} // namespace
