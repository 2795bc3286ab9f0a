#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "resize/pipeline/RZStackDocCtrlr.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray kProcessId = QByteArray(ZNNDService::kZNTYLPluginIDProcess) + "14";
const QByteArray kResizeId = QByteArray(ZNNDService::kZNTYLPluginIDResize) + "3";

CFDataRef bytes(const char *text)
{
    return ZNCFDataCreateFromByteArray(QByteArray(text));
}

// An edit-module settings archive whose crop keeps the left `right` part
// of the width; no crop bundle when right is 1.
CFDataRef developArchive(float right)
{
    ZNRef<PCStackDocCtrlr> document(new PCStackDocCtrlr);
    ZNCoreStackLayer *layer = nullptr;
    if (document->createLayer(QStringLiteral("photo"), &layer) != 0)
        return nullptr;
    document->insertLayer(layer, 0);
    layer->Release();
    if (right < 1) {
        auto *stack = static_cast<PCStackCtrlr *>(document->layerAtIndex(0)->stackCtrlr());
        ZNCoreStackBundle *crop = nullptr;
        if (stack->createBundle(stack->transformGroup()->classID(), QString::fromLatin1(PCModel::kBundleCrop), &crop))
            return nullptr;
        stack->insertBundle(stack->transformGroup(), crop, -1);
        crop->stackItemWithClassID(QString::fromLatin1(PCModel::kItemCrop))
            ->setParamFloat(ZNCoreStack::key("Right"), right);
        crop->Release();
    }
    CFDataRef archive = nullptr;
    document->createArchive(archive);
    return archive;
}

ZNExploreMetadataProperties *metadataOf(int width, int height)
{
    auto *metadata = new ZNExploreMetadataProperties;
    metadata->setDimensions(QSize(width, height));
    return metadata;
}

} // namespace

TEST(ELExportPhoto, OutputSize)
{
    struct Case {
        const char *what;
        std::function<void(ELExportPhoto &)> setUp;
        bool known;
        ZNRect expected;
    };
    const Case cases[] = {
        {"nothing known", [](ELExportPhoto &) {}, false, {}},
        {"the crop rectangle wins over a controller",
         [](ELExportPhoto &p) {
             p.cropRect = ZNRect{0, 0, 300, 200};
             ZNRef<PCStackDocCtrlr> controller(new PCStackDocCtrlr);
             p.setDocCtrlr(controller.get());
         },
         true, {0, 0, 300, 200}},
        {"the cached rectangle wins over everything",
         [](ELExportPhoto &p) {
             p.outputRect = ZNRect{0, 0, 11, 22};
             p.cropRect = ZNRect{0, 0, 300, 200};
         },
         true, {0, 0, 11, 22}},
        {"the metadata's pixel size",
         [](ELExportPhoto &p) {
             auto *metadata = metadataOf(6000, 4000);
             p.setMetadata(metadata);
             metadata->Release();
         },
         true, {0, 0, 6000, 4000}},
        {"the document's bounds",
         [](ELExportPhoto &p) {
             ZNDocRef doc = ZNDocCreate();
             ZNDocSetBounds(doc, ZNRect{0, 0, 640, 480});
             p.setDoc(doc);
             ZNDocRelease(doc);
         },
         true, {0, 0, 640, 480}},
        {"edit settings develop through their crop",
         [](ELExportPhoto &p) {
             auto *metadata = metadataOf(40, 20);
             p.setMetadata(metadata);
             metadata->Release();
             CFDataRef archive = developArchive(0.3f);
             p.setPluginSettings(kProcessId, archive);
             CFRelease(archive);
         },
         true, {0, 0, 12, 20}},
        {"edit settings that are no archive",
         [](ELExportPhoto &p) {
             auto *metadata = metadataOf(40, 20);
             p.setMetadata(metadata);
             metadata->Release();
             CFDataRef junk = bytes("not an archive");
             p.setPluginSettings(kProcessId, junk);
             CFRelease(junk);
         },
         false, {}},
        {"resize-module settings have no known size yet",
         [](ELExportPhoto &p) {
             auto *metadata = metadataOf(40, 20);
             p.setMetadata(metadata);
             metadata->Release();
             CFDataRef data = bytes("resize");
             p.setPluginSettings(kResizeId, data);
             CFRelease(data);
         },
         false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ELExportPhoto photo;
        c.setUp(photo);
        ZNRect output{1, 2, 3, 4};
        EXPECT_EQ(photo.outputSize(output), c.known);
        EXPECT_EQ(output, c.expected);
        // Only a computed size is cached; given sizes need no cache.
        if (QByteArray(c.what).startsWith("edit settings develop"))
            EXPECT_EQ(photo.outputRect, c.expected);
    }
}

TEST(ELExportPhoto, DevelopedSizeIsCachedOnce)
{
    ELExportPhoto photo;
    auto *metadata = metadataOf(100, 50);
    photo.setMetadata(metadata);
    metadata->Release();
    CFDataRef archive = developArchive(0.5f);
    ASSERT_NE(archive, nullptr);
    photo.setPluginSettings(kProcessId, archive);
    CFRelease(archive);
    ZNRect output;
    ASSERT_TRUE(photo.outputSize(output));
    EXPECT_EQ(output, (ZNRect{0, 0, 50, 50}));
    // Settings without a crop develop to the photo's own size.
    CFDataRef plain = developArchive(1.0f);
    photo.setPluginSettings(kProcessId, plain);
    CFRelease(plain);
    photo.outputRect = ZNRect{};
    ASSERT_TRUE(photo.outputSize(output));
    EXPECT_EQ(output, (ZNRect{0, 0, 100, 50}));

    // The naming templates see the size as the export dimensions.
    ELRenameEngine::RenameEngineContext context;
    photo.prepareRenameInfo(context);
    ELRenameEngine engine;
    QString name;
    EXPECT_EQ(engine.expandTemplate(QStringLiteral("{export_dimensions}"), name, context), 0);
    EXPECT_EQ(name, QStringLiteral("100x50"));
}

TEST(ELExportPhoto, CataloguedPhotoAnswersFromTheCatalog)
{
    const QString file = QDir::cleanPath(QStringLiteral(HD_TESTDATA_DIR "/photos/kodak_kodim23_parrots.png"));
    ASSERT_TRUE(QFile::exists(file));
    QTemporaryDir dir;
    ZNExploreParams params;
    params.setValue(ZNExploreParams::kDatastoreLocation, dir.filePath(QStringLiteral("store")));
    ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
    ZNExplorePhoto *record = nullptr;
    ASSERT_EQ(ZNExploreService::sharedInstance()->discoverPhotoAndMetadata(ZNQtPath(file), record), 0);
    ASSERT_NE(record, nullptr);

    ELExportPhoto photo;
    photo.key = record->key();
    record->Release();
    // A location of another file loses to the catalog.
    auto *location = new ZNPhotoLocation(ZNQtPath(QStringLiteral("/elsewhere/other.jpg")));
    photo.setPhotoLocation(location);
    location->release();
    EXPECT_EQ(photo.fileName(), QStringLiteral("kodak_kodim23_parrots.png"));
    ZNQtPath path;
    EXPECT_EQ(photo.sourcePath(path), 0);
    EXPECT_EQ(path.path(), file);

    ZNRect size;
    EXPECT_FALSE(photo.imageSize(size));
    ASSERT_EQ(photo.loadMetadata(), 0);
    ASSERT_TRUE(photo.imageSize(size));
    EXPECT_EQ(size, (ZNRect{0, 0, 768, 512}));
    EXPECT_TRUE(photo.outputSize(size));
    EXPECT_EQ(size, (ZNRect{0, 0, 768, 512}));
    ZNExploreService::shutdown();
}

TEST(ELExportPhoto, ModuleSettingsEntries)
{
    ELExportPhoto photo;
    CFDataRef first = bytes("first");
    CFDataRef second = bytes("second");
    photo.setPluginSettings(kProcessId, first);
    photo.setPluginSettings(kProcessId, second);
    EXPECT_EQ(photo.pluginSettingsCount(), 1);
    EXPECT_EQ(photo.pluginSettings(kProcessId), second);
    // Look-ups by id compare the whole id; module look-ups its start.
    EXPECT_EQ(photo.pluginSettings(ZNNDService::kZNTYLPluginIDProcess), nullptr);
    QByteArray id;
    CFDataRef data = nullptr;
    ASSERT_TRUE(photo.developSettings(id, data));
    EXPECT_EQ(id, kProcessId);
    EXPECT_EQ(data, second);
    EXPECT_FALSE(photo.resizeSettings(id, data));

    ELExportParams2 jpeg;
    ELExportParams2 dng;
    dng.fileType = ELExportParams2::kFileTypeDNG;
    EXPECT_TRUE(photo.hasDevelopSettings(jpeg));
    EXPECT_FALSE(photo.isResizePhoto(jpeg));
    photo.setPluginSettings(kResizeId, first);
    EXPECT_TRUE(photo.isResizePhoto(jpeg));
    photo.clearPluginSettings();
    EXPECT_FALSE(photo.hasPluginSettings());
    EXPECT_FALSE(photo.hasDevelopSettings(jpeg));
    EXPECT_TRUE(photo.hasDevelopSettings(dng));

    // The kind of an open document's controller counts too.
    ZNRef<PCStackDocCtrlr> edit(new PCStackDocCtrlr);
    photo.setDocCtrlr(edit.get());
    EXPECT_TRUE(photo.hasDevelopSettings(jpeg));
    EXPECT_FALSE(photo.isResizePhoto(jpeg));
    ZNRef<RZStackDocCtrlr> resize(new RZStackDocCtrlr);
    photo.setDocCtrlr(resize.get());
    EXPECT_FALSE(photo.hasDevelopSettings(jpeg));
    EXPECT_TRUE(photo.isResizePhoto(jpeg));

    CFRelease(first);
    CFRelease(second);
}

TEST(ELExportPhoto, NamesAndPathsFallBackInOrder)
{
    ELExportPhoto photo;
    EXPECT_TRUE(photo.fileName().isEmpty());
    ZNQtPath path;
    EXPECT_EQ(photo.sourcePath(path), 0);
    EXPECT_TRUE(path.isEmpty());

    ZNDocRef doc = ZNDocCreate();
    CFStringRef name = ZNCFStringCreateFromQString(QStringLiteral("Untitled-1"));
    ZNDocSetName(doc, name);
    CFRelease(name);
    photo.setDoc(doc);
    ZNDocRelease(doc);
    EXPECT_EQ(photo.fileName(), QStringLiteral("Untitled-1"));

    ZNRef<PCStackDocCtrlr> controller(new PCStackDocCtrlr);
    controller->setDocPath(QStringLiteral("/photos/edited.tif"));
    photo.setDocCtrlr(controller.get());
    EXPECT_EQ(photo.fileName(), QStringLiteral("edited.tif"));

    auto *location = new ZNPhotoLocation(ZNQtPath(QStringLiteral("/photos/IMG_0001.CR3")));
    photo.setPhotoLocation(location);
    location->release();
    EXPECT_EQ(photo.fileName(), QStringLiteral("IMG_0001.CR3"));
    EXPECT_EQ(photo.sourcePath(path), 0);
    EXPECT_EQ(path.path(), QStringLiteral("/photos/IMG_0001.CR3"));
    EXPECT_EQ(photo.location()->refCount(), 1);
}

TEST(ELExportPhotoList, CurrentPhoto)
{
    ELExportPhotoList list;
    EXPECT_EQ(list.currentPhoto(), nullptr);
    auto a = std::make_shared<ELExportPhoto>();
    a->key = ZNExploreKey("a");
    auto b = std::make_shared<ELExportPhoto>();
    b->key = ZNExploreKey("b");
    list.append(a);
    list.append(b);
    EXPECT_EQ(list.currentPhoto(), a);
    list.setCurrentPhoto(ZNExploreKey("zz"));
    EXPECT_EQ(list.currentPhoto(), a);
    EXPECT_FALSE(a->isCurrent);
    list.setCurrentPhoto(ZNExploreKey("b"));
    EXPECT_EQ(list.currentPhoto(), b);
    EXPECT_TRUE(b->isCurrent);

    const auto copy = ELExportPhotoList::fromPhotos(list.photos);
    EXPECT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->photoAt(1), b);
    EXPECT_EQ(copy->photoAt(2), nullptr);
}
