// The catalog must stay interactive with large folders: discovering a
// folder of 10,000 small photos (with and without reading their metadata)
// and reading the properties of 10,000 photos by key.
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreFolder.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPhotos = 10000;

void put16(QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
void put32(QByteArray &b, quint32 v) { put16(b, quint16(v & 0xffff)); put16(b, quint16(v >> 16)); }

// A little-endian EXIF block with make, model, orientation, capture date
// and ISO, as a camera writes them.
QByteArray exifBlock(int index)
{
    const QByteArray make("BenchCam\0", 9);
    const QByteArray model("Model 1\0", 8);
    const QByteArray date = QStringLiteral("2024:%1:%2 10:%3:%4")
                                .arg(1 + index % 12, 2, 10, QLatin1Char('0'))
                                .arg(1 + index % 28, 2, 10, QLatin1Char('0'))
                                .arg(index / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(index % 60, 2, 10, QLatin1Char('0'))
                                .toLatin1() + '\0';
    // Offsets from the TIFF header: IFD0 at 8 (4 entries), Exif IFD after
    // it (2 entries), then the strings.
    const quint32 ifd0 = 8, ifd0Size = 2 + 4 * 12 + 4;
    const quint32 exifIfd = ifd0 + ifd0Size, exifSize = 2 + 2 * 12 + 4;
    const quint32 makeAt = exifIfd + exifSize, modelAt = makeAt + make.size(), dateAt = modelAt + model.size();
    QByteArray t("II*\0", 4);
    put32(t, ifd0);
    put16(t, 4);
    put16(t, 0x010f); put16(t, 2); put32(t, make.size()); put32(t, makeAt);
    put16(t, 0x0110); put16(t, 2); put32(t, model.size()); put32(t, modelAt);
    put16(t, 0x0112); put16(t, 3); put32(t, 1); put32(t, quint32(index % 2 ? 6 : 1));
    put16(t, 0x8769); put16(t, 4); put32(t, 1); put32(t, exifIfd);
    put32(t, 0);
    put16(t, 2);
    put16(t, 0x8827); put16(t, 3); put32(t, 1); put32(t, quint32(100 + index % 3200));
    put16(t, 0x9003); put16(t, 2); put32(t, date.size()); put32(t, dateAt);
    put32(t, 0);
    t += make + model + date;
    QByteArray app1("\xff\xe1", 2);
    const int length = 2 + 6 + int(t.size());
    app1.append(char(length >> 8)).append(char(length & 0xff));
    app1 += QByteArray("Exif\0\0", 6) + t;
    return app1;
}

struct PhotoFolder {
    QTemporaryDir scratch;
    QString photos;
    PhotoFolder()
    {
        photos = scratch.filePath(QStringLiteral("photos"));
        QDir().mkpath(photos);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 80)) {
            std::fprintf(stderr, "cannot write JPEG images\n");
            std::abort();
        }
        for (int i = 0; i < kPhotos; ++i) {
            QFile file(photos + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            file.open(QIODevice::WriteOnly);
            file.write(jpeg.left(2) + exifBlock(i) + jpeg.mid(2));
        }
    }
};

PhotoFolder &photoFolder()
{
    static PhotoFolder folder;
    return folder;
}

// A service on a new, empty datastore.
ZNExploreService *startFresh(QTemporaryDir &store)
{
    ZNExploreParams params;
    params.setValue(ZNExploreParams::kDatastoreLocation, store.path());
    if (ZNExploreService::initialize(params, 0, nullptr) != 0)
        std::abort();
    return ZNExploreService::sharedInstance();
}

ZNExploreKey discoverFolder(ZNExploreService *service)
{
    ZNExploreFolder *folder = nullptr;
    service->discoverFolder(ZNQtPath(photoFolder().photos, true), folder);
    const ZNExploreKey key = folder->key();
    folder->Release();
    return key;
}

void BM_DiscoverFolder(benchmark::State &state)
{
    const int mode = int(state.range(0));
    photoFolder();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir store;
        ZNExploreService *service = startFresh(store);
        state.ResumeTiming();
        const ZNExploreKey key = discoverFolder(service);
        if (service->catalogFolderSync({key}, mode, QThread::idealThreadCount(), nullptr) != 0)
            state.SkipWithError("catalogFolderSync failed");
        state.PauseTiming();
        ZNExploreService::shutdown();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPhotos);
    state.SetLabel(mode ? "records and metadata" : "records only");
}
BENCHMARK(BM_DiscoverFolder)->Arg(0)->Arg(ZNExploreService::kCatalogMetadata)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Catalogued {
    QTemporaryDir store;
    ZNExploreService *service = nullptr;
    QList<ZNExploreKey> keys;
    QList<ZNQtPath> paths;
    Catalogued()
    {
        service = startFresh(store);
        const ZNExploreKey folder = discoverFolder(service);
        service->catalogFolderSync({folder}, ZNExploreService::kCatalogMetadata, QThread::idealThreadCount(), nullptr);
        service->getChildren(folder, keys);
        for (const ZNExploreKey &key : std::as_const(keys)) {
            ZNQtPath path;
            service->pathFromKey(key, path);
            paths.append(path);
        }
    }
};

Catalogued &catalogued()
{
    static Catalogued c;
    return c;
}

void BM_ReadPropertiesByKey(benchmark::State &state)
{
    Catalogued &c = catalogued();
    const int flags = int(state.range(0));
    for (auto _ : state) {
        int rated = 0;
        for (const ZNExploreKey &key : std::as_const(c.keys)) {
            ZNExplorePhoto *photo = nullptr;
            c.service->readPhotoCopy(key, flags, photo);
            if (ZNExploreMetadataProperties *props = photo->metadataCopy()) {
                rated += props->iso() > 0;
                props->Release();
            }
            photo->Release();
        }
        benchmark::DoNotOptimize(rated);
    }
    state.SetItemsProcessed(state.iterations() * c.keys.size());
    state.SetLabel(flags ? "without metadata" : "with metadata");
}
BENCHMARK(BM_ReadPropertiesByKey)->Arg(0)->Arg(ZNExploreService::kReadSkipMetadata)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeyFromPath(benchmark::State &state)
{
    Catalogued &c = catalogued();
    for (auto _ : state) {
        for (const ZNQtPath &path : std::as_const(c.paths)) {
            ZNExploreKey key;
            c.service->keyFromPath(path, key);
            benchmark::DoNotOptimize(key);
        }
    }
    state.SetItemsProcessed(state.iterations() * c.paths.size());
}
BENCHMARK(BM_KeyFromPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateRating(benchmark::State &state)
{
    Catalogued &c = catalogued();
    int i = 0;
    for (auto _ : state) {
        ZNExplorePhoto *photo = nullptr;
        c.service->readPhotoCopy(c.keys[i++ % c.keys.size()], photo);
        auto *props = new ZNExploreMetadataProperties;
        props->setRating(i % 6);
        photo->setMetadata(props);
        props->Release();
        c.service->update(photo, 0, QStringLiteral("bench"));
        photo->Release();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateRating)->Unit(benchmark::kMicrosecond);

} // namespace
