#include "export/params/ELExportParams2.h"

#include "export/params/ELExportJson.h"
#include "files/rename/ELRenameRules.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>

namespace {

constexpr int kErrNotJson = 1001;

const char *const kFilterKeys[] = {"keywords",   "descriptions", "ratingsLabels", "EXIF_UserComments",
                                   "EXIF_GPS",   "IPTC_Contact", "IPTC_Content",  "IPTC_Image",
                                   "IPTC_Status", "IPTC_Copyright", "cameraInfo"};

// The filter's flags in the order of kFilterKeys.
template <typename Filter, typename F>
void forEachFilterFlag(Filter &filter, F &&f)
{
    decltype(&filter.keywords) flags[] = {&filter.keywords,       &filter.descriptions,  &filter.ratingsLabels,
                                          &filter.EXIF_UserComments, &filter.EXIF_GPS,   &filter.IPTC_Contact,
                                          &filter.IPTC_Content,   &filter.IPTC_Image,    &filter.IPTC_Status,
                                          &filter.IPTC_Copyright, &filter.cameraInfo};
    for (size_t i = 0; i < std::size(flags); ++i)
        f(kFilterKeys[i], *flags[i]);
}

QJsonObject objectAt(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toObject();
}

bool has(const QJsonObject &object, const char *key)
{
    return object.contains(QLatin1String(key));
}

void replaceRules(ELRenameRules *&slot, ELRenameRules *rules)
{
    if (rules)
        rules->AddRef();
    if (slot)
        slot->Release();
    slot = rules;
}

} // namespace

// --- ELExportAction ---

int ELExportAction::fromJson(const QJsonObject &object)
{
    using namespace ELExportJson;
    order = readInt(object, "order", 0);
    type = readInt(object, "type", 0);
    basis = readInt(object, "basis", 0);
    data1 = readString(object, "data1");
    time = readInt(object, "time", 2);
    return 0;
}

QJsonObject ELExportAction::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("order"), order);
    object.insert(QLatin1String("type"), type);
    object.insert(QLatin1String("basis"), basis);
    object.insert(QLatin1String("data1"), data1);
    object.insert(QLatin1String("time"), time);
    return object;
}

// --- ELExportMetadataFilter, ELExportMetadata ---

int ELExportMetadataFilter::fromJson(const QJsonObject &object)
{
    forEachFilterFlag(*this, [&](const char *key, bool &flag) { flag = ELExportJson::readBool(object, key, false); });
    return 0;
}

QJsonObject ELExportMetadataFilter::toJson() const
{
    QJsonObject object;
    forEachFilterFlag(*this, [&](const char *key, const bool &flag) { object.insert(QLatin1String(key), flag); });
    return object;
}

int ELExportMetadata::fromJson(const QJsonObject &object)
{
    using namespace ELExportJson;
    enabled = readBool(object, "enabled", false);
    expanded = readBool(object, "expanded", false);
    removeUnmanagedXMP = readBool(object, "removeUnmanagedXMP", false);
    presetGuid = readBytes(object, "presetGuid");
    return filter.fromJson(objectAt(object, "filter"));
}

QJsonObject ELExportMetadata::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("enabled"), enabled);
    object.insert(QLatin1String("expanded"), expanded);
    object.insert(QLatin1String("removeUnmanagedXMP"), removeUnmanagedXMP);
    object.insert(QLatin1String("presetGuid"), QString::fromUtf8(presetGuid));
    object.insert(QLatin1String("filter"), filter.toJson());
    return object;
}

// --- ELExportParams2 ---

ELExportParams2::ELExportParams2() = default;

ELExportParams2::~ELExportParams2()
{
    replaceRules(mGenerateSubfolders, nullptr);
    replaceRules(mRename, nullptr);
}

std::shared_ptr<ELExportParams2> ELExportParams2::clone(bool withName) const
{
    auto copy = std::make_shared<ELExportParams2>();
    if (withName)
        copy->name = name;
    copy->async = async;
    copy->destFolder = destFolder;
    copy->destFileName = destFileName;
    copy->fileType = fileType;
    copy->exportOriginal = exportOriginal;
    copy->quality = quality;
    copy->colorProfile = colorProfile;
    copy->subfolder = subfolder;
    copy->subfolderEnabled = subfolderEnabled;
    copy->processIn16Bit = processIn16Bit;
    copy->threads = threads.load();
    copy->useGPU = useGPU;
    copy->mergeLayers = mergeLayers;
    copy->collisionAction = collisionAction;
    copy->dest = dest;
    copy->preserveTransparency = preserveTransparency;
    copy->saveTo16Bit = saveTo16Bit;
    copy->compressionType = compressionType;
    copy->embedMetadata = embedMetadata;
    copy->createCorvelSidecar = createCorvelSidecar;
    copy->generateSubfoldersStyleGuid = generateSubfoldersStyleGuid;
    copy->roundTrip = roundTrip;
    copy->renameRulesStyleGuid = renameRulesStyleGuid;
    copy->watermarkStyleGuid = watermarkStyleGuid;
    copy->sharpeningParamsStyleGuid = sharpeningParamsStyleGuid;
    for (const auto &action : finishActions)
        copy->finishActions.append(action->clone());
    if (mGenerateSubfolders)
        copy->mGenerateSubfolders = mGenerateSubfolders->clone();
    if (mRename)
        copy->mRename = mRename->clone();
    if (mResize)
        copy->mResize = mResize->clone();
    if (mSharpening)
        copy->mSharpening = mSharpening->clone();
    if (mWatermark)
        copy->mWatermark = mWatermark->clone();
    if (mMetadata)
        copy->mMetadata = mMetadata->clone();
    return copy;
}

int ELExportParams2::fromJson(const QJsonObject &object)
{
    using namespace ELExportJson;
    name = readString(object, "name");
    async = readBool(object, "async", false);
    destFileName = readString(object, "destFileName");
    fileType = readInt(object, "fileType", kFileTypeOriginal);
    quality = readInt(object, "quality", 0);
    colorProfile = readString(object, "colorProfile");
    processIn16Bit = readBool(object, "processIn16Bit", false);
    threads = readInt(object, "threads", 1);
    useGPU = readBool(object, "useGPU", false);
    mergeLayers = readBool(object, "mergeLayers", false);
    collisionAction = readInt(object, "collisionAction", 0);
    dest = readInt(object, "dest", kDestFolder);
    if (dest == kDestFolder)
        destFolder = ZNQtPath::fromJson(objectAt(object, "destFolder"));

    subfolder = readString(object, "subfolder");
    subfolderEnabled = readBool(object, "subfolderEnabled", false);
    saveTo16Bit = readBool(object, "saveTo16Bit", true);
    preserveTransparency = readBool(object, "preserveTransparency", true);
    compressionType = readInt(object, "compressionType", -1);
    exportOriginal = readBool(object, "exportOriginal", false);
    embedMetadata = readBool(object, "embedMetadata", false);
    createCorvelSidecar = readBool(object, "createCorvelSidecar", false);

    if (has(object, "generateSubfolders")) {
        auto *rules = new ELRenameRules;
        replaceRules(mGenerateSubfolders, rules);
        rules->Release();
        if (const int result = rules->fromJson(objectAt(object, "generateSubfolders")))
            return ZN_LOG_FAILURE(result);
        generateSubfoldersStyleGuid = readBytes(object, "generateSubfoldersStyleGuid");
    }
    if (has(object, "resize")) {
        mResize = std::make_shared<ELExportResizeParams>();
        if (const int result = mResize->fromJson(objectAt(object, "resize")))
            return ZN_LOG_FAILURE(result);
    }
    if (has(object, "rename")) {
        auto *rules = new ELRenameRules;
        replaceRules(mRename, rules);
        rules->Release();
        if (const int result = rules->fromJson(objectAt(object, "rename")))
            return ZN_LOG_FAILURE(result);
        renameRulesStyleGuid = readBytes(object, "renameRulesStyleGuid");
    }
    if (has(object, "watermark")) {
        mWatermark = std::make_shared<ELExportWatermarkParams>();
        if (const int result = mWatermark->fromJson(objectAt(object, "watermark")))
            return ZN_LOG_FAILURE(result);
        watermarkStyleGuid = readBytes(object, "watermarkStyleGuid");
    }
    if (has(object, "sharpening")) {
        mSharpening = std::make_shared<ELExportSharpeningParams>();
        if (const int result = mSharpening->fromJson(objectAt(object, "sharpening")))
            return ZN_LOG_FAILURE(result);
        sharpeningParamsStyleGuid = readBytes(object, "sharpeningParamsStyleGuid");
    }
    if (has(object, "metadata")) {
        mMetadata = std::make_shared<ELExportMetadata>();
        if (const int result = mMetadata->fromJson(objectAt(object, "metadata")))
            return ZN_LOG_FAILURE(result);
    }
    if (has(object, "finishActions")) {
        const QJsonArray actions = object.value(QLatin1String("finishActions")).toArray();
        for (const QJsonValue &value : actions) {
            auto action = std::make_shared<ELExportAction>();
            action->fromJson(value.toObject());
            finishActions.append(action);
        }
    }
    return 0;
}

int ELExportParams2::fromBytes(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return ZN_LOG_FAILURE(kErrNotJson);
    return fromJson(document.object());
}

int ELExportParams2::fromData(CFDataRef data)
{
    if (!data)
        return ZN_LOG_FAILURE(kErrNotJson);
    return fromBytes(ZNCFDataToByteArray(data));
}

QJsonObject ELExportParams2::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("async"), async);
    o.insert(QLatin1String("destFileName"), destFileName);
    o.insert(QLatin1String("fileType"), fileType);
    o.insert(QLatin1String("quality"), quality);
    o.insert(QLatin1String("colorProfile"), colorProfile);
    o.insert(QLatin1String("processIn16Bit"), processIn16Bit);
    o.insert(QLatin1String("threads"), threads.load());
    o.insert(QLatin1String("useGPU"), useGPU);
    o.insert(QLatin1String("mergeLayers"), mergeLayers);
    o.insert(QLatin1String("collisionAction"), collisionAction);
    o.insert(QLatin1String("dest"), dest);
    o.insert(QLatin1String("subfolder"), subfolder);
    o.insert(QLatin1String("subfolderEnabled"), subfolderEnabled);
    o.insert(QLatin1String("preserveTransparency"), preserveTransparency);
    o.insert(QLatin1String("saveTo16Bit"), saveTo16Bit);
    o.insert(QLatin1String("compressionType"), compressionType);
    o.insert(QLatin1String("exportOriginal"), exportOriginal);
    o.insert(QLatin1String("embedMetadata"), embedMetadata);
    o.insert(QLatin1String("createCorvelSidecar"), createCorvelSidecar);
    if (dest == kDestFolder)
        o.insert(QLatin1String("destFolder"), destFolder.toJson());
    if (mGenerateSubfolders) {
        o.insert(QLatin1String("generateSubfolders"), mGenerateSubfolders->toJson());
        o.insert(QLatin1String("generateSubfoldersStyleGuid"), QString::fromUtf8(generateSubfoldersStyleGuid));
    }
    if (mResize)
        o.insert(QLatin1String("resize"), mResize->toJson());
    if (mRename) {
        o.insert(QLatin1String("rename"), mRename->toJson());
        if (!renameRulesStyleGuid.isEmpty())
            o.insert(QLatin1String("renameRulesStyleGuid"), QString::fromUtf8(renameRulesStyleGuid));
    }
    if (mWatermark) {
        o.insert(QLatin1String("watermark"), mWatermark->toJson());
        if (!watermarkStyleGuid.isEmpty())
            o.insert(QLatin1String("watermarkStyleGuid"), QString::fromUtf8(watermarkStyleGuid));
    }
    if (mMetadata)
        o.insert(QLatin1String("metadata"), mMetadata->toJson());
    if (mSharpening) {
        o.insert(QLatin1String("sharpening"), mSharpening->toJson());
        if (!sharpeningParamsStyleGuid.isEmpty())
            o.insert(QLatin1String("sharpeningParamsStyleGuid"), QString::fromUtf8(sharpeningParamsStyleGuid));
    }
    if (!finishActions.isEmpty()) {
        QJsonArray actions;
        for (const auto &action : finishActions)
            actions.append(action->toJson());
        o.insert(QLatin1String("finishActions"), actions);
    }
    return o;
}

QByteArray ELExportParams2::toBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

CFDataRef ELExportParams2::toData() const
{
    return ZNCFDataCreateFromByteArray(toBytes());
}

bool ELExportParams2::differs(const ELExportParams2 &other) const
{
    return toJson() != other.toJson();
}

ELRenameRules *ELExportParams2::renameRules()
{
    if (!mGenerateSubfolders)
        mGenerateSubfolders = new ELRenameRules;
    return mGenerateSubfolders;
}

ELRenameRules *ELExportParams2::fileNameRules()
{
    if (!mRename)
        mRename = new ELRenameRules;
    return mRename;
}

void ELExportParams2::setRenameRules(ELRenameRules *rules)
{
    replaceRules(mGenerateSubfolders, rules);
}

void ELExportParams2::setFileNameRules(ELRenameRules *rules)
{
    replaceRules(mRename, rules);
}

std::shared_ptr<ELExportResizeParams> ELExportParams2::resizeParams()
{
    if (!mResize)
        mResize = std::make_shared<ELExportResizeParams>();
    return mResize;
}

std::shared_ptr<ELExportSharpeningParams> ELExportParams2::sharpeningParams()
{
    if (!mSharpening)
        mSharpening = std::make_shared<ELExportSharpeningParams>();
    return mSharpening;
}

std::shared_ptr<ELExportWatermarkParams> ELExportParams2::watermarkParams()
{
    if (!mWatermark)
        mWatermark = std::make_shared<ELExportWatermarkParams>();
    return mWatermark;
}

std::shared_ptr<ELExportMetadata> ELExportParams2::metadataParams()
{
    if (!mMetadata)
        mMetadata = std::make_shared<ELExportMetadata>();
    return mMetadata;
}

void ELExportParams2::setExportOriginal(bool on)
{
    if (on == exportOriginal)
        return;
    exportOriginal = on;
    if (on)
        fileType = kFileTypeOriginal;
}

bool ELExportParams2::hasFinishAction(int type) const
{
    return finishAction(type) != nullptr;
}

std::shared_ptr<ELExportAction> ELExportParams2::finishAction(int type) const
{
    for (const auto &action : finishActions) {
        if (action->type == type)
            return action;
    }
    return nullptr;
}

void ELExportParams2::addFinishAction(const std::shared_ptr<ELExportAction> &action)
{
    if (action)
        finishActions.append(action);
}

bool ELExportParams2::removeFinishAction(const std::shared_ptr<ELExportAction> &action)
{
    return action && finishActions.removeOne(action);
}

bool ELExportParams2::removeFinishAction(int type)
{
    return removeFinishAction(finishAction(type));
}

QList<std::shared_ptr<ELExportAction>> ELExportParams2::sortedFinishActions() const
{
    QList<std::shared_ptr<ELExportAction>> sorted = finishActions;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a->order < b->order; });
    return sorted;
}

namespace {

std::shared_ptr<ELExportAction> makeAction(int order, int type, int basis, const QString &data1)
{
    auto action = std::make_shared<ELExportAction>();
    action->order = order;
    action->type = type;
    action->basis = basis;
    action->data1 = data1;
    return action;
}

} // namespace

void ELExportParams2::setShowInShell(bool on)
{
    if (!on) {
        removeFinishAction(ELExportAction::kShowInShell);
    } else if (!hasFinishAction(ELExportAction::kShowInShell)) {
        addFinishAction(makeAction(2, ELExportAction::kShowInShell, ELExportAction::kPerPreset, QString()));
    }
}

void ELExportParams2::setCreateZip(bool on)
{
    if (!on) {
        removeFinishAction(ELExportAction::kCreateZip);
    } else if (!hasFinishAction(ELExportAction::kCreateZip)) {
        addFinishAction(makeAction(0, ELExportAction::kCreateZip, ELExportAction::kPerPreset,
                                   QStringLiteral("Corvel-Export")));
    }
}

void ELExportParams2::setOpenInApp(const QString &applicationId)
{
    if (applicationId.isEmpty()) {
        removeFinishAction(ELExportAction::kOpenInApp);
    } else if (const auto existing = finishAction(ELExportAction::kOpenInApp)) {
        existing->data1 = applicationId;
    } else {
        addFinishAction(makeAction(1, ELExportAction::kOpenInApp, ELExportAction::kPerPreset, applicationId));
    }
}

void ELExportParams2::setRunScript(bool on, const QString &scriptPath)
{
    if (!on) {
        removeFinishAction(ELExportAction::kRunScript);
    } else if (const auto existing = finishAction(ELExportAction::kRunScript)) {
        existing->data1 = scriptPath;
    } else {
        addFinishAction(makeAction(3, ELExportAction::kRunScript, ELExportAction::kPerPhoto, scriptPath));
    }
}

QString ELExportParams2::fileTypeLabel() const
{
    return exportOriginal ? QStringLiteral("Original") : fileTypeLabel(fileType);
}

QString ELExportParams2::fileTypeLabel(int type)
{
    switch (type) {
    case kFileTypeOriginal:
        return QStringLiteral("Original");
    case kFileTypeJPEG:
        return QStringLiteral("JPG");
    case kFileTypeTIFF:
        return QStringLiteral("TIF");
    case kFileTypePSD:
    case kFileTypePSB:
        return QStringLiteral("PSD");
    case kFileTypeJPEG2000:
        return QStringLiteral("JPG 2000");
    case kFileTypePNG:
        return QStringLiteral("PNG");
    case kFileTypeDNG:
        return QStringLiteral("DNG");
    case kFileTypeZNPhoto:
        return QStringLiteral("ZNPhoto");
    case kFileTypeHEIC:
        return QStringLiteral("HEIC");
    case kFileTypeJXL:
        return QStringLiteral("JXL");
    default:
        return QStringLiteral("Unknown");
    }
}
