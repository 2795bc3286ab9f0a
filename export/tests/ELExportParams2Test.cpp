#include "export/params/ELExportParams2.h"

#include "files/rename/ELRenameRules.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

namespace {

QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A record with every sub-record, action and style id set away from its
// defaults, as a saved preset would be.
std::shared_ptr<ELExportParams2> fullPreset()
{
    auto preset = std::make_shared<ELExportParams2>();
    preset->name = QStringLiteral("Web 2000");
    preset->fileType = ELExportParams2::kFileTypePNG;
    preset->quality = 77;
    preset->colorProfile = QStringLiteral("Display P3");
    preset->destFolder = ZNQtPath(QStringLiteral("/tmp/out"), true);
    preset->subfolder = QStringLiteral("web");
    preset->subfolderEnabled = true;
    preset->collisionAction = 2;
    preset->renameRules()->rename = QStringLiteral("{date_YYYY}");
    preset->renameRules()->enabled = true;
    preset->generateSubfoldersStyleGuid = "folder-style";
    preset->fileNameRules()->rename = QStringLiteral("{filename}_{seq_nnn}");
    preset->renameRulesStyleGuid = "rename-style";
    preset->resizeParams()->type = ELExportResizeParams::kTypeLongEdge;
    preset->resizeParams()->resizeByLongEdge = 2000;
    preset->sharpeningParams()->amount = 55;
    preset->sharpeningParamsStyleGuid = "sharp-style";
    auto entry = std::make_shared<ELExportWatermarkEntry>();
    entry->type = ELExportWatermarkEntry::kTypeText;
    entry->text = QStringLiteral("{filename}");
    preset->watermarkParams()->addEntry(entry);
    preset->watermarkParams()->enabled = true;
    preset->watermarkStyleGuid = "mark-style";
    preset->metadataParams()->enabled = true;
    preset->metadataParams()->filter.EXIF_GPS = false;
    preset->setCreateZip(true);
    preset->setRunScript(true, QStringLiteral("/usr/local/bin/after.sh"));
    return preset;
}

} // namespace

TEST(ELExportParams2, AnEmptyObjectReadsTheFallbacksNotTheConstructorDefaults)
{
    ELExportParams2 fresh;
    ELExportParams2 read;
    ASSERT_EQ(read.fromJson(QJsonObject()), 0);
    struct Field {
        const char *name;
        int fresh, read;
        int expectedFresh, expectedRead;
    };
    const Field fields[] = {
        {"fileType", fresh.fileType, read.fileType, 2, 0},
        {"quality", fresh.quality, read.quality, 90, 0},
        {"processIn16Bit", fresh.processIn16Bit, read.processIn16Bit, 1, 0},
        {"mergeLayers", fresh.mergeLayers, read.mergeLayers, 1, 0},
        {"compressionType", fresh.compressionType, read.compressionType, 1, -1},
        {"embedMetadata", fresh.embedMetadata, read.embedMetadata, 1, 0},
        {"threads", fresh.threads, read.threads, 1, 1},
        {"dest", fresh.dest, read.dest, 1, 1},
        {"saveTo16Bit", fresh.saveTo16Bit, read.saveTo16Bit, 1, 1},
        {"preserveTransparency", fresh.preserveTransparency, read.preserveTransparency, 1, 1},
        {"async", fresh.async, read.async, 0, 0},
        {"exportOriginal", fresh.exportOriginal, read.exportOriginal, 0, 0},
    };
    for (const Field &f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.fresh, f.expectedFresh);
        EXPECT_EQ(f.read, f.expectedRead);
    }
    EXPECT_FALSE(read.hasResizeParams() || read.hasSharpeningParams() || read.hasWatermarkParams()
                 || read.hasMetadataParams() || read.hasRenameRules() || read.hasFileNameRules());
    EXPECT_TRUE(read.finishActions.isEmpty());
    // A hand-written preset without "fileType" exports the original file.
    EXPECT_EQ(read.fileTypeLabel(), QStringLiteral("Original"));
}

TEST(ELExportParams2, ReadingTable)
{
    struct Case {
        const char *what;
        const char *json;
        std::function<void(ELExportParams2 &)> check;
    };
    const Case cases[] = {
        {"values of the wrong type read as their fallbacks",
         R"({"name": 5, "fileType": "3", "quality": true, "dest": "0", "processIn16Bit": 1,
             "saveTo16Bit": "no", "compressionType": null, "threads": [4]})",
         [](ELExportParams2 &p) {
             EXPECT_TRUE(p.name.isEmpty());
             EXPECT_EQ(p.fileType, 0);
             EXPECT_EQ(p.quality, 0);
             EXPECT_EQ(p.dest, 1);
             EXPECT_FALSE(p.processIn16Bit);
             EXPECT_TRUE(p.saveTo16Bit);
             EXPECT_EQ(p.compressionType, -1);
             EXPECT_EQ(p.threads, 1);
         }},
        {"destFolder is read only for dest 1",
         R"({"dest": 0, "destFolder": {"path": "/elsewhere", "isFolder": true}})",
         [](ELExportParams2 &p) {
             EXPECT_EQ(p.dest, 0);
             EXPECT_TRUE(p.destFolder.isEmpty());
         }},
        {"destFolder with dest 1", R"({"dest": 1, "destFolder": {"path": "/out", "isFolder": true}})",
         [](ELExportParams2 &p) { EXPECT_EQ(p.destFolder.path(), QStringLiteral("/out")); }},
        {"a style id without its sub-record is ignored",
         R"({"renameRulesStyleGuid": "r", "watermarkStyleGuid": "w", "sharpeningParamsStyleGuid": "s",
             "generateSubfoldersStyleGuid": "g"})",
         [](ELExportParams2 &p) {
             EXPECT_TRUE(p.renameRulesStyleGuid.isEmpty());
             EXPECT_TRUE(p.watermarkStyleGuid.isEmpty());
             EXPECT_TRUE(p.sharpeningParamsStyleGuid.isEmpty());
             EXPECT_TRUE(p.generateSubfoldersStyleGuid.isEmpty());
         }},
        {"style ids with their sub-records",
         R"({"rename": {"rename": "{filename}"}, "renameRulesStyleGuid": "r",
             "sharpening": {}, "sharpeningParamsStyleGuid": "s"})",
         [](ELExportParams2 &p) {
             EXPECT_EQ(p.renameRulesStyleGuid, QByteArray("r"));
             EXPECT_EQ(p.sharpeningParamsStyleGuid, QByteArray("s"));
             EXPECT_EQ(p.fileNameRules()->rename, QStringLiteral("{filename}"));
             // A stored sharpening object without keys is all zero.
             EXPECT_EQ(p.sharpeningParams()->amount, 0);
         }},
        {"a filter with only keywords",
         R"({"metadata": {"enabled": true, "filter": {"keywords": true}}})",
         [](ELExportParams2 &p) {
             const ELExportMetadataFilter &f = p.metadataParams()->filter;
             EXPECT_TRUE(p.metadataParams()->enabled);
             EXPECT_TRUE(f.keywords);
             EXPECT_FALSE(f.descriptions || f.ratingsLabels || f.EXIF_UserComments || f.EXIF_GPS
                          || f.IPTC_Contact || f.IPTC_Content || f.IPTC_Image || f.IPTC_Status
                          || f.IPTC_Copyright || f.cameraInfo);
         }},
        {"metadata without a filter has every category off", R"({"metadata": {}})",
         [](ELExportParams2 &p) {
             EXPECT_FALSE(p.metadataParams()->filter.keywords);
             EXPECT_FALSE(p.metadataParams()->filter.cameraInfo);
         }},
        {"finish actions keep their stored order and sort by order",
         R"({"finishActions": [{"order": 3, "type": 4, "data1": "/s.sh"}, {"order": 2, "type": 1, "basis": 1},
                               {"order": 0, "type": 2, "basis": 1}, {"order": 1, "type": 3, "data1": "app"},
                               "not an object"]})",
         [](ELExportParams2 &p) {
             ASSERT_EQ(p.finishActions.size(), 5);
             EXPECT_EQ(p.finishActions[0]->type, 4);
             QList<int> types;
             for (const auto &a : p.sortedFinishActions())
                 types << a->type;
             // The element that is no object reads as a default action (order 0).
             EXPECT_EQ(types, (QList<int>{2, 0, 3, 1, 4}));
             EXPECT_EQ(p.finishActions[4]->time, 2);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject object = parse(c.json);
        ASSERT_FALSE(object.isEmpty());
        ELExportParams2 params;
        ASSERT_EQ(params.fromJson(object), 0);
        c.check(params);
    }
}

TEST(ELExportParams2, WritingRules)
{
    ELExportParams2 params;
    params.dest = ELExportParams2::kDestDesktop;
    params.destFolder = ZNQtPath(QStringLiteral("/out"), true);
    params.isDefault = true;
    params.guid = "Export.Default.1";
    params.roundTrip = true;
    QJsonObject json = params.toJson();
    for (const char *absent : {"destFolder", "generateSubfolders", "generateSubfoldersStyleGuid", "resize",
                               "rename", "renameRulesStyleGuid", "watermark", "watermarkStyleGuid", "metadata",
                               "sharpening", "sharpeningParamsStyleGuid", "finishActions", "isDefault", "guid",
                               "roundTrip"})
        EXPECT_FALSE(json.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(json.size(), 20);

    // Sub-records with empty style ids: only the subfolder rules write theirs.
    params.renameRules();
    params.fileNameRules();
    params.watermarkParams();
    params.sharpeningParams();
    json = params.toJson();
    EXPECT_EQ(json.value(QLatin1String("generateSubfoldersStyleGuid")), QJsonValue(QString()));
    EXPECT_FALSE(json.contains(QLatin1String("renameRulesStyleGuid")));
    EXPECT_FALSE(json.contains(QLatin1String("watermarkStyleGuid")));
    EXPECT_FALSE(json.contains(QLatin1String("sharpeningParamsStyleGuid")));

    params.dest = ELExportParams2::kDestFolder;
    EXPECT_EQ(params.toJson().value(QLatin1String("destFolder")).toObject(), params.destFolder.toJson());
}

TEST(ELExportParams2, ClonesAndStoredBodiesCompareEqual)
{
    const auto preset = fullPreset();

    const auto named = preset->clone(true);
    EXPECT_FALSE(named->differs(*preset));
    const auto unnamed = preset->clone(false);
    EXPECT_TRUE(unnamed->differs(*preset));
    unnamed->name = preset->name;
    EXPECT_FALSE(unnamed->differs(*preset));

    // The clone owns copies: editing it leaves the source as it was.
    named->resizeParams()->resizeByLongEdge = 1000;
    named->fileNameRules()->rename = QStringLiteral("{filename}");
    named->finishActions.first()->data1 = QStringLiteral("other");
    named->watermarkParams()->entries.first()->text = QStringLiteral("x");
    EXPECT_EQ(preset->resizeParams()->resizeByLongEdge, 2000);
    EXPECT_EQ(preset->fileNameRules()->rename, QStringLiteral("{filename}_{seq_nnn}"));
    EXPECT_EQ(preset->finishActions.first()->data1, QStringLiteral("Corvel-Export"));
    EXPECT_EQ(preset->watermarkParams()->entries.first()->text, QStringLiteral("{filename}"));

    // The stored body reads back into an equal record.
    CFDataRef body = preset->toData();
    ELExportParams2 back;
    ASSERT_EQ(back.fromData(body), 0);
    CFRelease(body);
    EXPECT_FALSE(back.differs(*preset));
    EXPECT_EQ(back.generateSubfoldersStyleGuid, QByteArray("folder-style"));
    EXPECT_EQ(back.watermarkStyleGuid, QByteArray("mark-style"));
    EXPECT_FALSE(back.metadataParams()->filter.EXIF_GPS);
}

TEST(ELExportParams2, UnreadableBodiesChangeNothing)
{
    for (const QByteArray &bytes : {QByteArray("{\"name\": "), QByteArray("[1, 2]"), QByteArray()}) {
        SCOPED_TRACE(bytes.constData());
        ELExportParams2 params;
        params.name = QStringLiteral("kept");
        params.quality = 12;
        CFDataRef data = ZNCFDataCreateFromByteArray(bytes);
        EXPECT_EQ(params.fromData(data), 1001);
        CFRelease(data);
        EXPECT_EQ(params.name, QStringLiteral("kept"));
        EXPECT_EQ(params.quality, 12);
    }
}

TEST(ELExportParams2, FinishActionSettersAndLabels)
{
    ELExportParams2 params;
    params.setRunScript(true, QStringLiteral("/a.sh"));
    params.setShowInShell(true);
    params.setCreateZip(true);
    params.setCreateZip(true);
    params.setOpenInApp(QStringLiteral("viewer"));
    ASSERT_EQ(params.finishActions.size(), 4);

    struct Expected {
        int type, order, basis;
        const char *data1;
    };
    const Expected expected[] = {{2, 0, 1, "Corvel-Export"}, {3, 1, 1, "viewer"}, {1, 2, 1, ""}, {4, 3, 0, "/a.sh"}};
    const auto sorted = params.sortedFinishActions();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sorted[i]->type, expected[i].type);
        EXPECT_EQ(sorted[i]->order, expected[i].order);
        EXPECT_EQ(sorted[i]->basis, expected[i].basis);
        EXPECT_EQ(sorted[i]->data1, QString::fromLatin1(expected[i].data1));
        EXPECT_EQ(sorted[i]->time, 2);
    }
    // The stored list keeps the order the actions were added in.
    EXPECT_EQ(params.finishActions.first()->type, 4);

    params.finishAction(2)->data1 = QStringLiteral("Mine");
    params.setCreateZip(true);
    EXPECT_EQ(params.finishAction(2)->data1, QStringLiteral("Mine"));
    params.setRunScript(true, QStringLiteral("/b.sh"));
    EXPECT_EQ(params.finishAction(4)->data1, QStringLiteral("/b.sh"));
    params.setOpenInApp(QString());
    params.setShowInShell(false);
    EXPECT_FALSE(params.hasFinishAction(3));
    EXPECT_FALSE(params.hasFinishAction(1));
    EXPECT_FALSE(params.removeFinishAction(3));
    EXPECT_TRUE(params.removeFinishAction(params.finishAction(4)));
    EXPECT_EQ(params.finishActions.size(), 1);

    const std::pair<int, const char *> labels[] = {{0, "Original"}, {2, "JPG"},  {3, "TIF"},     {4, "PSD"},
                                                    {6, "JPG 2000"}, {7, "PSD"},  {8, "PNG"},     {9, "DNG"},
                                                    {10, "ZNPhoto"}, {11, "HEIC"}, {13, "JXL"},   {5, "Unknown"}};
    for (const auto &[type, label] : labels)
        EXPECT_EQ(ELExportParams2::fileTypeLabel(type), QString::fromLatin1(label)) << type;

    params.fileType = ELExportParams2::kFileTypeTIFF;
    params.setExportOriginal(true);
    EXPECT_EQ(params.fileType, 0);
    EXPECT_EQ(params.fileTypeLabel(), QStringLiteral("Original"));
    params.setExportOriginal(false);
    EXPECT_EQ(params.fileType, 0);
    params.fileType = ELExportParams2::kFileTypeJPEG;
    params.exportOriginal = true;
    EXPECT_EQ(params.fileTypeLabel(), QStringLiteral("Original"));
}

TEST(ELExportSharpeningParams, ReadsTruncatedNumbersAndComparesValuesOnly)
{
    ELExportSharpeningParams fresh;
    EXPECT_EQ(fresh.amount, 100);
    EXPECT_EQ(fresh.radius, 1.0);
    EXPECT_EQ(fresh.threshold, 4);

    ELExportSharpeningParams read;
    read.fromJson(parse(R"({"amount": 12.9, "radius": 0.7, "threshold": -3.9, "enabled": "yes"})"));
    EXPECT_EQ(read.amount, 12);
    EXPECT_EQ(read.radius, 0.7);
    EXPECT_EQ(read.threshold, -3);
    EXPECT_FALSE(read.enabled);

    ELExportSharpeningParams empty;
    empty.fromJson(QJsonObject());
    EXPECT_EQ(empty.amount, 0);
    EXPECT_EQ(empty.radius, 0.0);
    EXPECT_EQ(empty.threshold, 0);

    ELExportSharpeningParams other = fresh;
    other.enabled = true;
    other.name = QStringLiteral("Other");
    other.guid = "id";
    EXPECT_TRUE(other == fresh);
    other.radius = 1.5;
    EXPECT_FALSE(other == fresh);

    const auto copy = other.clone();
    EXPECT_TRUE(*copy == other);
    EXPECT_TRUE(copy->name.isEmpty());
    EXPECT_TRUE(copy->guid.isEmpty());
    EXPECT_EQ(copy->enabled, true);

    ELExportSharpeningParams kept;
    EXPECT_EQ(kept.fromBytes("not json"), 1001);
    EXPECT_EQ(kept.amount, 100);
}
