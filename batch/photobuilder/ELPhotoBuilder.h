#pragma once

// The application's photo builder: the base builder with what only the
// application knows. Raw reference images come from the main window's
// image provider (the host loader); a photo without stored settings whose
// settings the migration cache knows gets them migrated from the other
// catalog application while it loads; the settings archive supplies the
// as-shot flag to preview parameters and to callers.
//
// Made wherever it is needed, on any thread, usually on the stack; used by
// one thread at a time.
//
// Own codes: 1063 no catalog service, 1016 no catalog item for the photo
// (or no image provider for the host loader), 1076 a catalog item of a
// photo kind that is not a photo record, 1003 no cache collection. Every
// code but 1007 is written to the event log where it arises.

#include "platform/qtcore/services/ZNQtPhotoBuilder.h"

#include <functional>
#include <memory>

class ELLrMigration;
class TYLImageProvider;
class ZNCoreStackDocCtrlr;
class ZNExploreBaseItem;

class ELPhotoBuilder : public ZNQtPhotoBuilder
{
public:
    // Where the host loader finds the main window's image provider; the
    // application installs it at start-up. Called on the builders' threads.
    using ImageProviderSource = std::function<std::shared_ptr<TYLImageProvider>()>;
    static void setImageProviderSource(ImageProviderSource source);
    // The host loader: the provider's image request with the same
    // arguments; 1016 when there is no provider (none installed, or the
    // main window holds none).
    static int hostLoadRawRefImage(const ZNExploreKey &key, int maxSide, int previewTypes, ZNImageRef *outImage);

    // The preferred key becomes the settings service's current key and the
    // reference-image loader the host loader.
    ELPhotoBuilder();
    ~ELPhotoBuilder() override;

    // Finds the stored settings; a photo without any may get the other
    // catalog application's settings migrated (see migrateFlag).
    int loadPhotoSettings(const QString &pathString, ZNNDPresetWrapper **outSettings) override;
    // The base's parameters; with settings, their as-shot flag as the
    // render flag kRenderFlagAsShot.
    int makeParamsInternal(const ZNQtPath &path, ZNPreviewSvcParams &params) override;
    // The browse module would make the collection; this edition has none,
    // so none is made: 1003.
    int createCacheCollection(const ZNExploreKey &key, ZNImageCacheCollection **outCollection) override;
    // True without settings; else the archive's as-shot flag.
    int settingsArchiveFlag(bool *outFlag) override;

    // The controller a migration during the next load configures; retained
    // (null clears it). When the load reports migrated with a controller
    // given, the controller holds the settings already.
    void setDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr);
    ZNCoreStackDocCtrlr *docCtrlr() const { return mDocCtrlr; }

    // Allows the migration in loadPhotoSettings (true after construction).
    bool migrateFlag = true;

protected:
    // How a migration finds the catalog item of a photo (a GUID or a path
    // text): 0 with the item (one reference) or null when the catalog has
    // none; 1063 without a catalog. By default the shared catalog service,
    // read without metadata.
    using CatalogReader = std::function<int(const QString &pathString, ZNExploreBaseItem *&outItem)>;
    CatalogReader catalogReader;
    // Makes the migration object; by default the program's own.
    std::function<std::unique_ptr<ELLrMigration>()> migrationFactory;

    int migrateLightroomSettings(const QString &pathString, ZNNDPresetWrapper **outSettings);

private:
    ZNCoreStackDocCtrlr *mDocCtrlr = nullptr;
};
