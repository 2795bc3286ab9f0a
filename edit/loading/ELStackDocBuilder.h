#pragma once

// The program's stack document builder: loads a photo (a file location or a
// catalog key) with the program's photo builder, then hands its document,
// stored settings and catalog metadata to the base builder, which makes or
// fills in the editor's document controllers. Made on the caller's stack,
// on any thread; one thread at a time. The cancel progress is its only link
// to other threads.
//
// Result codes: 0; 1007 when the cancel progress was cancelled (whatever
// the photo builder answered); 1026 a missing location; otherwise the photo
// builder's or the location factory's code, logged where it is returned.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNQtPhotoBuilder.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>
#include <QtCore/QSize>

#include <string>

class ELPhotoBuilder;
class ZNCoreStackDocCtrlr;
class ZNExploreMetadataProperties;
class ZNPhotoLocation;

// Views the loaded document is shown in: the sizes whose pixels a load
// prepares first. Reference counted.
class PCDocViewInfos : public CBaseCore
{
public:
    QList<QSize> sizes;
};

class ELStackDocBuilder : public ZNCoreStackDocBuilder
{
public:
    ELStackDocBuilder();
    ~ELStackDocBuilder() override;

    // Makes the key's location and loads it (see loadDoc).
    int loadDocForKey(const ZNExploreKey &key, ZNCoreStackDocCtrlr *docCtrlr, int allowMigration);
    // Loads the photo into the builder: its document, then its photo
    // settings (the stored ones, else those the document carries). With a
    // controller given, settings migrated from another application go
    // straight into it: migratedSettings is set and no photo settings are
    // kept, so that they are not applied a second time. compositeOnly is
    // passed on for Photoshop files only.
    int loadDoc(ZNPhotoLocation *location, ZNCoreStackDocCtrlr *docCtrlr, int allowMigration);

    // ---- State read or set around a load.
    const ZNQtPath &path() const { return mPath; }
    const ZNExploreKey &exploreKey() const { return mKey; }
    void setExploreKey(const ZNExploreKey &key) { mKey = key; }
    // Where the photo's edit backup document is; recorded for the save.
    void setBackupDocPath(const ZNQtPath &path) { mBackupDocPath = path; }
    const ZNQtPath &backupDocPath() const { return mBackupDocPath; }
    // The photo's catalog metadata (retained; null clears).
    void setMetaData(ZNExploreMetadataProperties *metadata);
    ZNExploreMetadataProperties *metaData() const { return mMetaData; }
    void setUseSandbox(bool on) { mUseSandbox = on; }
    bool useSandbox() const { return mUseSandbox; }
    // Pixel progress: the photo builder reports its decoding on a progress
    // of its own that feeds the display progress (off: it gets the cancel
    // progress directly).
    void setUsePixelProgress(bool on) { mPixelProgress = on; }
    // Options other subsystems hand to the photo builder unchanged.
    bool photoOutput16Bit = false;
    bool photoLoadMetadata = true;
    // The kind of stored settings to load (empty: the settings service's
    // current one).
    void setSettingsType(const std::string &type) { mSettingsType = type; }
    const std::string &settingsType() const { return mSettingsType; }
    // Recorded for the views; the whole document is built at once.
    void setViewInfos(PCDocViewInfos *views);
    PCDocViewInfos *viewInfos() const { return mViewInfos; }
    // Which reader the last load used.
    ZNQtPhotoBuilder::ImageFormatImplementation formatImplementation() const { return mImplementation; }

protected:
    // The photo builder's load of the location; a seam for tests, which
    // fake the photo builder's outcome.
    virtual int loadPhoto(ELPhotoBuilder &photoBuilder, ZNPhotoLocation *location);

private:
    static int loadPixelsProgressCB(ZNProgressRef progress, ZNProgressCmdType command, void *refCon);
    void logLoadInfo(const QString &fileName, int result) const;

    ZNQtPhotoBuilder::ImageFormatImplementation mImplementation = ZNQtPhotoBuilder::kImplementationNone;
    std::string mSettingsType;
    ZNQtPath mPath;
    ZNExploreKey mKey;
    ZNQtPath mBackupDocPath;
    ZNExploreMetadataProperties *mMetaData = nullptr;
    PCDocViewInfos *mViewInfos = nullptr;
    bool mUseSandbox = false;
    bool mPixelProgress = false;
};
