#pragma once

// What a module is run with: the photos handed to it, the personality it
// runs, the module that follows it and the flags of the run. The module
// manager keeps one per module and fills it before each activation.

#include "platform/tyl/TYLRunInfoPhoto.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <string>

class TYLPreset;
class TYLSettings;
struct ZNDoc;

class TYLRunInfo
{
public:
    TYLRunInfo() = default;
    TYLRunInfo(const TYLRunInfo &) = delete;
    TYLRunInfo &operator=(const TYLRunInfo &) = delete;
    ~TYLRunInfo();

    void setNextPluginID(const std::string &id) { nextPluginID = id; }
    void setEditSingleImage(bool on) { editSingleImage = on; }
    void setSaveIntermediateFiles(bool on) { saveIntermediateFiles = on; }
    void addPhoto(const TYLRunInfoPhoto &photo) { photos.append(photo); }
    // The texts of the menu entries that finish the run (Done, Cancel).
    void setMenuTexts(const QString &apply, const QString &cancel)
    {
        mMenuApplyText = apply;
        mMenuCancelText = cancel;
    }
    QString menuApplyText() const { return mMenuApplyText; }
    QString menuCancelText() const { return mMenuCancelText; }
    // Takes a reference to the preset and gives up the one held; null
    // clears it.
    void setPreset(TYLPreset *preset);
    TYLPreset *preset() const { return mPreset; }

    int photoCount() const { return int(photos.size()); }

    std::string personalityID;
    // The module the manager switches to after this one; empty for none.
    std::string nextPluginID;
    QList<TYLRunInfoPhoto> photos;
    QString stackPath;
    // Not owned: the manager creates and destroys the run's settings store.
    TYLSettings *settings = nullptr;
    bool editSingleImage = false;
    bool saveIntermediateFiles = false;
    // Set while the finish buttons show for this run.
    bool finishButtons = false;
    // 1 a standalone run; 2 a run for an outside catalog application.
    int runMode = 1;
    // How a carried layered document loads: 0 with its layers, 1 its
    // flattened picture as one layer.
    int loadMode = 0;
    // 1 standalone finishing; 2 finishing returns to a host.
    int finishMode = 1;
    // The browse module's view (0 grid ... 3 map); -1 when none was chosen.
    int viewMode = -1;

    // What the switch request allows the run and tells it (see
    // ELPluginSwitchInfo, whose fields these copy).
    bool firstFlag = false;
    bool photoSuite = false;
    bool photoSuiteSecondFlag = false;
    bool applyLensCorrectionToRaw = false;
    bool allowCropAndTransform = true;
    // The calling host: 2 Lightroom, 6 Capture One, 7 none.
    int hostKind = 7;
    bool allowExport = true;
    bool runFlagC = true;
    // False right after the layered editor was left.
    bool notAfterLayeredEditor = true;
    bool allowTextTool = true;
    bool runFlagE = true;
    // Set by a switch request that wants no input taken over: no event
    // filter and no tool selection.
    bool quiet = false;
    // A layered document the run carries (a host editor's), not owned; null
    // for a run of photos.
    ZNDoc *nativeDocPhoto = nullptr;

private:
    TYLPreset *mPreset = nullptr;
    QString mMenuApplyText;
    QString mMenuCancelText;
};
