#include "batch/photobuilder/ELPhotoBuilderRenderer.h"

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/ZNQtImageUtils.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QTransform>

namespace {

// The picture as seen: EXIF orientation 1..8 applied.
QImage upright(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

} // namespace

int ELPhotoBuilderRenderer::toDisplayImage(ZNImageRef image, ZNColorProfileRef profile, int orientation, QImage &out)
{
    out = QImage();
    if (!image)
        return 1016;
    const int model = ZNImageGetColorSpaceType(image);
    if (model != kZNImageModelRGB && model != kZNImageModelGray)
        return 1025;
    ZNImageRef eight = nullptr;
    int result = ZNImageConvertToDepth(image, 8, &eight);
    if (result != 0)
        return result;
    if (model == kZNImageModelRGB && profile && ZNColorProfileValid(profile)
        && ZNColorProfileGetStandard(profile) != kZNColorProfileStandardSRGB) {
        ZNColorProfileRef srgb = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
        result = srgb ? ZNColorProfileConvertProfile2(profile, srgb, eight, eight, ZNImageGetBounds(eight), 0,
                                                      kZNColorProfileIntentDefault)
                      : 1062;
        ZNColorProfileRelease(srgb);
        if (result != 0) {
            ZNImageRelease(eight);
            return result;
        }
    }
    const QImage copy = ZNQtImageUtils::createQImageFromZNImage(eight);
    ZNImageRelease(eight);
    if (copy.isNull())
        return 1025;
    out = upright(copy.convertToFormat(copy.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32),
                  orientation);
    return 0;
}

int ELPhotoBuilderRenderer::render(const ZNPreviewSvcParams &params, ZNProgressRef progress, QImage &out,
                                   QSize *outDocumentSize)
{
    out = QImage();
    QElapsedTimer timer;
    timer.start();
    ELPhotoBuilder builder;
    builder.threadCount = params.threadCount;
    builder.setProgress(progress);
    ZNDocRef doc = nullptr;
    int result = builder.loadPreviews(params.path, params.key, params.guid, params.size, &doc, progress, 0);
    ZNDocRelease(doc);   // the builder keeps its own
    ZNImageRef image = nullptr;
    ZNColorProfileRef profile = nullptr;
    if (result == 0)
        result = builder.render(&image, &profile);
    if (result == 0) {
        int orientation = 1;
        if (ZNMetaDataRef meta = ZNDocGetMetaData(builder.document)) {
            const int value = ZNMetaDataGetOrientation(meta);
            if (value >= 1 && value <= 8)
                orientation = value;
        }
        result = toDisplayImage(image, profile, orientation, out);
    }
    ZNImageRelease(image);
    ZNColorProfileRelease(profile);
    if (result == 1025) {
        // Pixels the builder cannot show (CMYK): the file decoded for display.
        ZNLogUTF8("ELPhotoBuilder: \"%s\" is decoded for display without its settings\n",
                  params.path.path().toUtf8().constData());
        return ZNPreviewDefaultRenderer().render(params, progress, out, outDocumentSize);
    }
    if (result != 0)
        return result == 1007 ? result : ZN_LOG_FAILURE(result);

    if (outDocumentSize && builder.metadataProperties) {
        const QSize size = builder.metadataProperties->dimensions();
        if (!size.isEmpty())
            *outDocumentSize = (out.width() > out.height()) == (size.width() > size.height()) ? size
                                                                                             : size.transposed();
    }
    const bool withSettings = builder.photoSettings != nullptr;
    ZNLogUTF8("ELPhotoBuilder: rendered \"%s\" at %dx%d %s settings in %lld ms\n",
              params.path.path().toUtf8().constData(), out.width(), out.height(),
              withSettings ? (ZNQtPhotoBuilder::hasSettingsRenderer() ? "with" : "without (no renderer for)")
                           : "without",
              static_cast<long long>(timer.elapsed()));
    return 0;
}
