#pragma once

// One request to open things: the names of a command line or a file-open
// event, the photo locations of a send-to command, or the paths dropped on
// the browse grid. Building the record sorts every entry into exactly one
// list (module files, preset packages, photos, folders) or logs it as
// unusable, so that the receivers act on the lists without looking at file
// names again. Built and read on the GUI thread, kept as a local value.

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/tyl/TYLRunInfoPhoto.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <string>

class ZNPhotoLocation;

class ELOpenInfo : public CBaseCore
{
public:
    ELOpenInfo();
    // Takes a reference to every location, then sorts them.
    explicit ELOpenInfo(const QList<ZNPhotoLocation *> &locations);
    // Makes a location of every path that exists (others are skipped
    // silently), then sorts them in order.
    explicit ELOpenInfo(const QList<ZNQtPath> &paths);
    ~ELOpenInfo() override;

    // Sorts file and folder names and the markers of a command line or a
    // file-open event. Folders first; then photos (any case of a readable
    // image extension), files of a loaded module's document extension,
    // "znpreset" packages, "znp" and "znr" module files, all by their
    // lower-cased suffix; then "--plugin=<id>" and a "--firstRun" prefix,
    // both in any case; "-lightroom" and "-aperture" are logged as
    // ignored, anything else as not found or of the wrong type.
    void parseArguments(const QStringList &arguments);

    // Sorts locations: folders, photos, module documents by the
    // lower-cased suffix, then "znpreset", "znp" and "znr" by the suffix as
    // the location reports it (case included); others are logged.
    void classifyLocations(const QList<ZNPhotoLocation *> &locations);

    void addPhoto(ZNPhotoLocation *location, bool firstFlag, bool secondFlag);
    void clearPhotos();
    // Removes the first photo whose location is that object; nothing when
    // there is none.
    void removePhoto(ZNPhotoLocation *location);

    // Preset packages or module files, and no photo or folder of any kind:
    // a request that a busy module may refuse.
    bool hasOnlyModuleFilesOrPresets() const;

    void setTargetPluginID(CFStringRef pluginID);

    QList<ZNQtPath> moduleFiles;
    QList<ZNQtPath> presetPackages;
    QList<TYLRunInfoPhoto> photos;
    QList<ZNQtPath> folders;
    // Folders to show in the browse module; only the main window fills it.
    QList<ZNQtPath> browseFolders;
    // The module that is to receive the request; empty: no particular one.
    // It is only ever compared with the ids of loaded modules.
    std::string targetPluginID;
    // The request is the command line of the program's own start.
    bool firstRun = false;

private:
    // The references that the record holds on the locations it sorted.
    QList<ZNPhotoLocation *> mLocations;
};
