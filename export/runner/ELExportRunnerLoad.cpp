// Loading the photo: its open document, its controller's native document,
// a finished rendering from the edit cache, or a document built from its
// file.

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "export/outside/ELExportDocumentLibrary.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunnerPrivate.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNExportCacheMgr.h"
#include "platform/qtcore/services/types/ZNExploreItemLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/qtcore/services/types/ZNExploreVersion.h"

using namespace ELExportRunnerPrivate;

namespace {

// The catalog's code for an item it does not know.
constexpr int kErrUnknownItem = 1006;
// Read access of the version's item when looking for its photo.
constexpr int kVersionReadAccess = 64;

struct CatalogRef {
    ZNExploreService *service = ZNExploreService::sharedInstanceAddRef();
    ~CatalogRef()
    {
        if (service)
            service->Release();
    }
};

} // namespace

void ELExportRunner::loadPhoto(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    if (result->skipped) {
        if (verbose(*session))
            ZNLogUTF8("Export: By policy, skipping export of file %s.\n", result->name.constData());
        session->writeLogLine(userText("Skipping export of %1\n").arg(QString::fromUtf8(result->name)));
        result->releaseDocuments();
        return;
    }
    result->startStepTimer("Load");
    session->writeLogLine(userText("Exporting %1\n").arg(QString::fromUtf8(result->name)));

    if (session->params->fileType != ELExportParams2::kFileTypeOriginal) {
        int code = 0;
        if (photo->doc()) {
            result->setDocument(photo->doc());
        } else if (ZNCoreStackDocCtrlr *controller = photo->docCtrlr()) {
            ZNDocRef made = nullptr;
            code = controller->createNativeDoc(true, false, made);
            if (code == 0) {
                result->setDocument(made);
            }
            if (made)
                ZNDocRelease(made);
            EL_RUNNER_LOG(code);
        } else {
            code = loadFromCatalog(session, photo, result);   // logs where it fails
        }
        if (code != 0) {
            result->error = code;
            reportError(session, photo, result);
        }
    }
    result->stopStepTimer("Load");
}

int ELExportRunner::loadFromCatalog(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    const ELExportParams2 &params = *session->params;
    const int type = params.fileType;
    const bool cacheAllowed = !photo->isResizePhoto(params) && type != ELExportParams2::kFileTypePNG
                              && type != ELExportParams2::kFileTypePSD && type != ELExportParams2::kFileTypePSB
                              && !params.exportOriginal;
    int code = 0;
    if (cacheAllowed) {
        ZNDoc *cached = nullptr;
        code = loadFromEditCache(session, photo, result, cached);
        if (cached) {
            result->setDocument(cached);
            result->fromEditCache = true;
            result->setProcessedDocument(cached);
            result->setOutput(cached, QString());
            ZNDocRelease(cached);
            return code;
        }
        if (verbose(*session))
            ZNLogUTF8("Export: No Edit cache entry found for %s.\n", result->name.constData());
        // A failing cache never ends the photo: the document is built.
        code = 0;
    }
    if (!result->hasDocument())
        code = buildDocument(session, photo, result);
    return code;
}

int ELExportRunner::loadFromEditCache(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result,
                                      ZNDoc *&document)
{
    document = nullptr;
    ELExportParams2 &params = *session->params;
    QString guid;
    if (photo->key.isValid()) {
        CatalogRef catalog;
        if (!catalog.service)
            return EL_RUNNER_LOG(kErrNoCatalog);
        if (const int code = catalog.service->guidForKey(photo->key, guid))
            return EL_RUNNER_LOG(code);
    }
    if (guid.isEmpty())
        return 0;
    ZNExportCacheMgr *cache = ZNExportCacheMgr::sharedInstance();
    int width = 0, height = 0;
    if (const int code = cache->getCachedSize(guid, width, height))
        return EL_RUNNER_LOG(code);
    if (width <= 0 || height <= 0)
        return 0;
    if (verbose(*session))
        ZNLogUTF8("Export: Edit Cache size is %dx%d.\n", width, height);

    ZNRect target;
    photo->outputSize(target);
    if (params.hasResizeParams() && params.resizeParams()->enabled) {
        ZNRect resized;
        if (const int code = params.resizeParams()->outputSize(target, resized))
            return EL_RUNNER_LOG(code);
        target = resized;
    }
    int code = 0;
    if (width >= target.width && height >= target.height) {
        code = EL_RUNNER_LOG(cache->copyCachedDoc(guid, session->progress, document));
        if (document && verbose(*session))
            ZNLogUTF8("Export: Going to use the Edit cache image for %s.\n", result->name.constData());
    }
    return code;
}

int ELExportRunner::buildDocument(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    if (photo->key.isValid()) {
        CatalogRef catalog;
        bool version = false;
        if (catalog.service && catalog.service->isVersion(photo->key, version) == 0 && version) {
            // A version is built from its own key, but only while the
            // photo it belongs to is still known to the catalog.
            ZNExploreBaseItem *item = nullptr;
            if (const int code = catalog.service->readCopy(photo->key, kVersionReadAccess, item))
                return EL_RUNNER_LOG(code);
            if (item) {
                QString original;
                if (auto *asVersion = dynamic_cast<ZNExploreVersion *>(item)) {
                    ZNExploreItemLocker lock(item);
                    original = asVersion->original();
                }
                item->Release();
                ZNExploreKey originalKey;
                int code = original.isEmpty() ? kErrUnknownItem : catalog.service->keyForGuid(original, originalKey);
                if (code == 0 && !originalKey.isValid())
                    code = kErrUnknownItem;
                if (code != 0)
                    return EL_RUNNER_LOG(code);
            }
        }
    }

    ZNDoc *built = nullptr;
    const int code = runPhotoBuilder(session, photo, result, built);
    const QString name = QString::fromUtf8(result->name);
    switch (code) {
    case 0:
        result->setDocument(built);
        if (built)
            ZNDocRelease(built);
        return 0;
    case 1:
        session->writeLogLine(userText("Do not have permissions to load %1\n").arg(name));
        break;
    case 2:
    case 3:
    case kErrMissingFile:
        session->writeLogLine(userText("File is missing %1\n").arg(name));
        if (built)
            ZNDocRelease(built);
        return EL_RUNNER_LOG(kErrMissingFile);
    default:
        break;
    }
    if (built)
        ZNDocRelease(built);
    return EL_RUNNER_LOG(code);
}

int ELExportRunner::runPhotoBuilder(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &,
                                    ZNDoc *&document)
{
    document = nullptr;
    const ELExportParams2 &params = *session->params;
    ELPhotoBuilder builder;
    CatalogRef catalog;
    if (!catalog.service)
        return kErrNoCatalog;
    ZNPhotoLocation *location = photo->location();
    if (!location && !photo->key.isValid())
        return EL_RUNNER_LOG(kErrNoData);

    ZNQtPath path;
    if (location) {
        path = location->path();
    } else if (const int code = catalog.service->makePhotoPath(photo->key, 0, path)) {
        return EL_RUNNER_LOG(code);
    }
    if (photo->key.isValid()) {
        ZNExplorePhoto *item = nullptr;
        if (const int code = catalog.service->readPhotoCopy(photo->key, item))
            return EL_RUNNER_LOG(code);
        if (item)
            item->Release();
    }
    // This builder always reads the full picture with the photo's stored
    // settings (a raw develops through the raw provider), so there is no
    // develop switch to set: whether the settings are rendered is the
    // processing stage's choice (hasDevelopSettings).
    builder.threadCount = params.threads;
    builder.output16Bit = params.processIn16Bit;
    builder.loadMetadata = true;
    builder.compositeOnly = true;
    builder.setProgress(session->progress);

    const Hooks hooked = hooks();
    const int loaded =
        hooked.loadBuilder ? hooked.loadBuilder(builder, path, photo->key) : builder.load(path, photo->key);
    if (loaded != 0)
        return EL_RUNNER_LOG(loaded);

    if (!builder.document) {
        ZNLogUTF8("Export: Doc builder did not create a doc for %s.\n", path.fileName().toUtf8().constData());
        return EL_RUNNER_LOG(kErrNotMade);
    }
    ZNDoc *doc = ZNDocRetain(builder.document);
    if (builder.metadataProperties) {
        ZNMetaDataRef found = nullptr;
        {
            ZNExploreMetadataLocker lock(builder.metadataProperties);
            found = builder.metadataProperties->makeZNMetadataCopy(true);
        }
        int code = found ? 0 : kErrNotMade;
        if (code == 0) {
            ZNMetaDataRef target = ZNDocGetMetaData(doc);
            code = target ? ZNMetaDataMerge(target, found) : ZNDocSetMetaData(doc, found);
            ZNMetaDataRelease(found);
        }
        if (code != 0) {
            ZNDocRelease(doc);
            return EL_RUNNER_LOG(code);
        }
    }
    document = doc;
    return 0;
}
