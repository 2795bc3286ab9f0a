#pragma once

// One export preset, and the settings of one export: file type and quality,
// destination and subfolders, naming, resizing, sharpening, watermark,
// metadata choices and the actions that run afterwards. Stored as indented
// JSON in the preset store; the dialog edits clones, the runner reads it.
//
// Every key is read with a fallback ("missing") value, which for several
// fields differs from what a new record holds: a hand-written preset
// without "fileType" exports the original file, without "quality" has
// quality 0, and so on. Keeping those fallbacks keeps presets written by
// earlier releases exporting as they did.

#include "export/params/ELExportResizeParams.h"
#include "export/params/ELExportSharpeningParams.h"
#include "export/watermark/ELExportWatermarkParams.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <memory>

class ELRenameRules;

// One action run when the export has finished.
class ELExportAction
{
public:
    enum Type : int { kShowInShell = 1, kCreateZip = 2, kOpenInApp = 3, kRunScript = 4 };
    enum Basis : int { kPerPhoto = 0, kPerPreset = 1 };

    int order = 0;   // actions run in ascending order
    int type = 0;
    int basis = kPerPhoto;
    QString data1;   // archive name, application id or script path
    int time = 2;    // only 2 (after the export) is acted on

    std::shared_ptr<ELExportAction> clone() const { return std::make_shared<ELExportAction>(*this); }
    int fromJson(const QJsonObject &object);   // always 0
    QJsonObject toJson() const;
};

// Which metadata categories are written into exported files.
class ELExportMetadataFilter
{
public:
    bool keywords = true;
    bool descriptions = true;
    bool ratingsLabels = true;
    bool EXIF_UserComments = true;
    bool EXIF_GPS = true;
    bool IPTC_Contact = true;
    bool IPTC_Content = true;
    bool IPTC_Image = true;
    bool IPTC_Status = true;
    bool IPTC_Copyright = true;
    bool cameraInfo = true;

    // A key missing from a stored filter reads as false. Always 0.
    int fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

class ELExportMetadata
{
public:
    bool enabled = false;
    bool expanded = false;
    bool removeUnmanagedXMP = false;
    QByteArray presetGuid;   // the metadata preset applied on export
    ELExportMetadataFilter filter;

    std::shared_ptr<ELExportMetadata> clone() const { return std::make_shared<ELExportMetadata>(*this); }
    // A missing "filter" reads as every category off. Always 0.
    int fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

class ELExportParams2
{
public:
    // File type ids of the image-format library.
    enum FileType : int {
        kFileTypeOriginal = 0,
        kFileTypeJPEG = 2,
        kFileTypeTIFF = 3,
        kFileTypePSD = 4,
        kFileTypeJPEG2000 = 6,
        kFileTypePSB = 7,
        kFileTypePNG = 8,
        kFileTypeDNG = 9,
        kFileTypeZNPhoto = 10,
        kFileTypeHEIC = 11,
        kFileTypeJXL = 13,
    };
    // Destination kinds.
    enum Dest : int { kDestSameFolder = 0, kDestFolder = 1, kDestDesktop = 2, kDestAsk = 3, kDestRoundTrip = 100 };

    ELExportParams2();
    ~ELExportParams2();
    ELExportParams2(const ELExportParams2 &) = delete;
    ELExportParams2 &operator=(const ELExportParams2 &) = delete;

    bool isDefault = false;   // the application's default settings; not stored
    QString name;
    QByteArray guid;          // the id in the preset store; not stored
    bool async = false;
    ZNQtPath destFolder;      // kept as stored: choosing any folder is the job
    QString destFileName;
    int fileType = kFileTypeJPEG;
    bool exportOriginal = false;
    int quality = 90;
    QString colorProfile;
    QString subfolder;
    bool subfolderEnabled = false;
    bool processIn16Bit = true;
    // Written from the GUI thread while a queued background export reads
    // it, so one atomic value.
    std::atomic<int> threads{1};
    bool useGPU = false;
    bool mergeLayers = true;
    int collisionAction = 0;   // 0 keep both, 1 skip, 2 replace
    int dest = kDestFolder;
    bool preserveTransparency = true;
    bool saveTo16Bit = true;
    int compressionType = 1;
    bool embedMetadata = true;
    bool createCorvelSidecar = false;
    QByteArray generateSubfoldersStyleGuid;
    bool roundTrip = false;   // not stored; copied by clone
    QList<std::shared_ptr<ELExportAction>> finishActions;
    QByteArray renameRulesStyleGuid;
    QByteArray watermarkStyleGuid;
    QByteArray sharpeningParamsStyleGuid;

    // A copy in every field except isDefault and guid (and the name unless
    // asked); sub-records and actions are copied, not shared.
    std::shared_ptr<ELExportParams2> clone(bool withName) const;

    // Reads into a newly constructed record. 0, or the code of the first
    // sub-record that fails, which ends the reading at once.
    int fromJson(const QJsonObject &object);
    // 1001 for bytes that are not a JSON object, with the record unchanged.
    int fromData(CFDataRef data);
    int fromBytes(const QByteArray &bytes);
    QJsonObject toJson() const;
    // A new data object with the indented JSON; the caller releases it.
    CFDataRef toData() const;
    QByteArray toBytes() const;
    // The stored forms of the two records differ.
    bool differs(const ELExportParams2 &other) const;

    // Subfolder naming rules and file naming rules, made empty on first use
    // and owned by the record (no reference for the caller).
    ELRenameRules *renameRules();
    ELRenameRules *fileNameRules();
    bool hasRenameRules() const { return mGenerateSubfolders != nullptr; }
    bool hasFileNameRules() const { return mRename != nullptr; }
    // Take a reference to the new rules and release the old ones.
    void setRenameRules(ELRenameRules *rules);
    void setFileNameRules(ELRenameRules *rules);

    // The sub-records, made with their defaults on first use.
    std::shared_ptr<ELExportResizeParams> resizeParams();
    std::shared_ptr<ELExportSharpeningParams> sharpeningParams();
    std::shared_ptr<ELExportWatermarkParams> watermarkParams();
    std::shared_ptr<ELExportMetadata> metadataParams();
    bool hasResizeParams() const { return mResize != nullptr; }
    bool hasSharpeningParams() const { return mSharpening != nullptr; }
    bool hasWatermarkParams() const { return mWatermark != nullptr; }
    bool hasMetadataParams() const { return mMetadata != nullptr; }
    void setResizeParams(std::shared_ptr<ELExportResizeParams> params) { mResize = std::move(params); }
    void setSharpeningParams(std::shared_ptr<ELExportSharpeningParams> params) { mSharpening = std::move(params); }
    void setWatermarkParams(std::shared_ptr<ELExportWatermarkParams> params) { mWatermark = std::move(params); }
    void setMetadataParams(std::shared_ptr<ELExportMetadata> params) { mMetadata = std::move(params); }

    // Switching on sets the file type to "original" (0); switching off
    // leaves the type for the file type pane to choose.
    void setExportOriginal(bool on);

    // Finish actions.
    bool hasFinishAction(int type) const;
    std::shared_ptr<ELExportAction> finishAction(int type) const;
    void addFinishAction(const std::shared_ptr<ELExportAction> &action);
    bool removeFinishAction(const std::shared_ptr<ELExportAction> &action);
    bool removeFinishAction(int type);
    // A copy of the list in ascending order; the stored list keeps its own.
    QList<std::shared_ptr<ELExportAction>> sortedFinishActions() const;
    void setShowInShell(bool on);
    void setCreateZip(bool on);
    // An empty id removes the action.
    void setOpenInApp(const QString &applicationId);
    void setRunScript(bool on, const QString &scriptPath);

    // The short label of the preset list ("JPG", "Original", ...).
    QString fileTypeLabel() const;
    static QString fileTypeLabel(int fileType);

private:
    ELRenameRules *mGenerateSubfolders = nullptr;
    ELRenameRules *mRename = nullptr;
    std::shared_ptr<ELExportResizeParams> mResize;
    std::shared_ptr<ELExportWatermarkParams> mWatermark;
    std::shared_ptr<ELExportMetadata> mMetadata;
    std::shared_ptr<ELExportSharpeningParams> mSharpening;
};
