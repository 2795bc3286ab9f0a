// exportreport [FOLDER]: runs one export job of three photos (one of them
// unreadable) with a JPEG and a TIFF preset in the foreground, under the
// real progress display, so that the export report can be looked at. The
// job works in FOLDER (a new temporary folder without it).

#include "export/manager/ELExportJobData.h"
#include "export/manager/ELExportMgr.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

std::shared_ptr<ELExportPhoto> photoAt(const QString &file)
{
    auto photo = std::make_shared<ELExportPhoto>();
    auto *location = new ZNPhotoLocation(ZNQtPath(file));
    photo->setPhotoLocation(location);
    location->release();
    return photo;
}

std::shared_ptr<ELExportParams2> preset(const QString &folder, int fileType)
{
    auto params = std::make_shared<ELExportParams2>();
    params->dest = ELExportParams2::kDestFolder;
    params->destFolder = ZNQtPath(folder, true);
    params->fileType = fileType;
    return params;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString in = root + QStringLiteral("/in"), out = root + QStringLiteral("/out");
    QDir().mkpath(in);
    QDir().mkpath(out);

    ZNExploreParams catalog;
    catalog.setValue(ZNExploreParams::kDatastoreLocation, root + QStringLiteral("/catalog"));
    if (ZNExploreService::initialize(catalog, 0, nullptr) != 0) {
        std::fprintf(stderr, "exportreport: no catalog\n");
        return 1;
    }
    auto *settingsParams = new ZNNDServiceParams;
    settingsParams->serviceDataFolder = ZNQtPath(root + QStringLiteral("/nd"), true);
    ZNNDService *settings = ZNNDService::sharedInstanceAddRef();
    settings->initialize(nullptr, settingsParams);
    settingsParams->Release();

    const QString sample = QStringLiteral(HD_TESTDATA_DIR "/photos/th.jpg");
    QList<std::shared_ptr<ELExportPhoto>> photos;
    for (const char *name : {"Harbour.jpg", "Broken.jpg", "Market.jpg"}) {
        const QString file = in + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(file);
        if (QLatin1String(name) == QLatin1String("Broken.jpg")) {
            QFile broken(file);
            broken.open(QIODevice::WriteOnly);
            broken.write("not an image");
        } else {
            QFile::copy(sample, file);
        }
        photos << photoAt(file);
    }
    auto job = std::make_shared<ELExportJobData>();
    job->photoList = ELExportPhotoList::fromPhotos(photos);
    job->presets = {preset(out, ELExportParams2::kFileTypeJPEG), preset(out, ELExportParams2::kFileTypeTIFF)};

    QList<ZNQtPath> written;
    const int code = ELExportMgr::sharedInstance()->runForeground(job, &written);
    std::printf("exportreport: code %d, %d files written to %s\n", code, int(written.size()),
                qPrintable(out));

    settings->Release();
    ZNNDService::shutdown();
    ZNExploreService::shutdown();
    return 0;
}
