// The preview service's previews of a photo with stored settings go through
// the installed settings renderer: a crop stored for the photo makes its
// landscape preview a portrait one, while a photo without settings keeps
// its shape; a photo stored on its side is cropped upright and shown
// upright once, not turned twice.

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "batch/photobuilder/ELPhotoBuilderRenderer.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "services/migration/ELLrMigrationCacheMgr.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include "batch/tests/PreviewJobCollector.h"

#include <gtest/gtest.h>


namespace {

// The photo's settings archive with its left 30 % cropped out for keeping.
QByteArray croppedArchive(const QString &path)
{
    ZNCoreStackDocCtrlr *made = nullptr;
    if (ZNCoreStackDocBuilder::makeDocCtrlrFromPath(path, ZNCoreStackBuilderParams(), nullptr, &made) != 0)
        return QByteArray();
    ZNRef<ZNCoreStackDocCtrlr> docCtrlr(made);
    auto *stack = static_cast<PCStackCtrlr *>(docCtrlr->layerAtIndex(0)->stackCtrlr());
    ZNCoreStackBundle *crop = nullptr;
    if (stack->createBundle(stack->transformGroup()->classID(), QString::fromLatin1(PCModel::kBundleCrop), &crop) != 0)
        return QByteArray();
    stack->insertBundle(stack->transformGroup(), crop, -1);
    crop->stackItemWithClassID(QString::fromLatin1(PCModel::kItemCrop))
        ->setParamFloat(ZNCoreStack::key("Right"), 0.3f);
    crop->Release();
    CFDataRef archive = nullptr;
    docCtrlr->createArchive(archive);
    const QByteArray bytes = archive ? ZNCFDataToByteArray(archive) : QByteArray();
    if (archive)
        CFRelease(archive);
    return bytes;
}

} // namespace

TEST(ELSettingsRendererPreview, StoredSettingsShowInThePreview)
{
    const QString path = QDir(QStringLiteral(HD_TESTDATA_PHOTOS)).filePath(QStringLiteral("olympus_pen_e-p3_iso1600.jpg"));
    const QString sideways =
        QDir(QStringLiteral(HD_TESTDATA_PHOTOS)).filePath(QStringLiteral("canon_powershot_sx60hs_iso800_night_orient6.jpg"));
    if (!QFileInfo::exists(path) || !QFileInfo::exists(sideways))
        GTEST_SKIP() << "test photos absent";
    QTemporaryDir dir;
    auto *params = new ZNNDServiceParams;
    params->serviceDataFolder = ZNQtPath(dir.filePath(QStringLiteral("nd")), true);
    params->writeSidecars = false;
    ZNNDService *settingsService = ZNNDService::sharedInstanceAddRef();
    ASSERT_NE(settingsService, nullptr);
    ASSERT_EQ(settingsService->initialize(nullptr, params), 0);
    params->Release();
    ELLrMigrationCacheMgr::setSharedInstance(nullptr);

    const auto store = [&](const QString &photo, const QString &guid) {
        const QByteArray archive = croppedArchive(photo);
        ASSERT_FALSE(archive.isEmpty());
        auto *settings = new ZNNDPresetWrapper;
        settings->setData(archive);
        ASSERT_EQ(settingsService->setSettingForPhoto(guid, QByteArray(), settings, false, false, QString()), 0);
        settings->Release();
    };
    store(path, QStringLiteral("crop-test-photo"));
    store(sideways, QStringLiteral("crop-test-sideways"));

    ZNPreviewSvc *service = ZNPreviewSvc::instance();
    if (!service->isInitialized() || service->isShutdown())
        ASSERT_EQ(service->initialize(QStringLiteral("Hushdesk Tests"), QString()), 0);
    service->setRenderer(std::make_shared<ELPhotoBuilderRenderer>());
    ZNCoreStackDocBuilder::installSettingsRenderer();

    PreviewJobCollector jobs(service);
    ASSERT_EQ(jobs.queue(path, QString(), "crop-test-plain"), 0);
    ASSERT_EQ(jobs.queue(path, QStringLiteral("crop-test-photo"), "crop-test-edited"), 0);
    ASSERT_EQ(jobs.queue(sideways, QStringLiteral("crop-test-sideways"), "crop-test-sideways"), 0);
    ASSERT_TRUE(jobs.waitFor(3, std::chrono::seconds(120)));
    service->setRenderer(nullptr);
    ZNQtPhotoBuilder::setSettingsRenderer({});

    for (const ZNPreviewSvcJobResult &result : jobs.results()) {
        SCOPED_TRACE(result.key.value().constData());
        ASSERT_EQ(result.result, 0);
        ASSERT_FALSE(result.image.isNull());
        if (result.key.value() == "crop-test-edited")
            EXPECT_LT(result.image.width(), result.image.height()) << "the stored crop shows";
        else if (result.key.value() == "crop-test-sideways")
            EXPECT_GT(result.image.height(), 3 * result.image.width()) << "30 % of an upright portrait photo";
        else
            EXPECT_GT(result.image.width(), result.image.height()) << "the photo as shot";
    }
    settingsService->Release();
    ZNNDService::shutdown();
    ZNNDService::resetForTesting();
}
