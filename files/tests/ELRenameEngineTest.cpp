#include "files/rename/ELRenameEngine.h"
#include "files/rename/ELRenameRules.h"

#include "platform/core/ZNCoreRef.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

namespace {

// A context naming IMG_1.jpg, shot 2024-05-06 07:08:09, 6000 x 4000.
ELRenameEngine::RenameEngineContext photoContext()
{
    auto item = ZNCoreRef<ZNExploreBaseItem>::adopt(new ZNExploreBaseItem(kZNExploreItemPhoto));
    item->setPath(ZNQtPath(QStringLiteral("/shots/2024/IMG_1.jpg")));
    auto *metadata = new ZNExploreMetadataProperties;
    metadata->setCaptureDate(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    metadata->setDimensions(QSize(6000, 4000));
    item->setMetadata(metadata);
    metadata->Release();
    ELRenameEngine::RenameEngineContext context;
    context.setItem(item.get());
    context.outputWidth = 2000;
    context.outputHeight = 1333;
    return context;
}

} // namespace

TEST(ELRenameEngine, NameMode)
{
    ELRenameEngine engine;
    engine.sequence = 7;
    engine.total = 120;
    const auto context = photoContext();
    struct Case {
        const char *pattern;
        int result;
        const char *expected;
    };
    const Case cases[] = {
        {"{filename}_{seq_nnn}", 0, "IMG_1_007"},
        {"{filename} - {seq_n}", 0, "IMG_1 - 7"},
        {"(x{filename})", 0, "(xIMG_1)"},
        {"{date_ISO} {date_HH_mm_ss}", 0, "2024-05-06 070809"},
        {"{seq_nn} of {seq_total_nnnnn}", 0, "07 of 00120"},
        {"{export_dimensions}", 0, "2000x1333"},
        {"{dimensions}", 0, "6000x4000"},
        {"{foldername}", 1063, "untouched"},
        {"{ date_MM }", 0, "{ date_MM }"},
        {"{filename}{nosuch}", 1025, "untouched"},
        {"{Filename}", 1025, "untouched"},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        QString out = QStringLiteral("untouched");
        EXPECT_EQ(engine.expandTemplate(QString::fromUtf8(c.pattern), out, context), c.result);
        EXPECT_EQ(out, QString::fromUtf8(c.expected));
    }

    // A photo token without a photo fails; the others need none.
    ELRenameEngine::RenameEngineContext empty;
    QString out;
    EXPECT_EQ(engine.expandTemplate(QStringLiteral("{filename}"), out, empty), 1026);
    EXPECT_EQ(engine.expandTemplate(QStringLiteral("{seq_nnnn}"), out, empty), 0);
    EXPECT_EQ(out, QStringLiteral("0007"));

    // Long results are cut; characters a file name cannot hold become "-".
    EXPECT_EQ(engine.expandTemplate(QString(300, QLatin1Char('a')), out, empty), 0);
    EXPECT_EQ(out.size(), 250);
    QString value;
    auto item = ZNCoreRef<ZNExploreBaseItem>::adopt(new ZNExploreBaseItem(kZNExploreItemVersion));
    item->setName(QStringLiteral(" a:b/c "));
    ELRenameEngine::RenameEngineContext version;
    version.setItem(item.get());
    EXPECT_EQ(engine.resolveToken(QStringLiteral("filename"), value, version), 0);
    EXPECT_EQ(value, QStringLiteral("a-b-c"));
}

TEST(ELRenameEngine, PathMode)
{
    ELRenameEngine engine;
    const auto context = photoContext();
    struct Case {
        const char *pattern;
        int result;
        QStringList levels;
    };
    const Case cases[] = {
        {"{date_YYYY} {date_MM}", 0, {"2024", "05"}},
        {"({date_YYYY}-{date_MM})", 0, {"2024-05"}},
        {"(abc)", 0, {"(abc)"}},
        {"web {date_YYYY}  ", 0, {"web", "2024"}},
        {"{nosuch}{date_YYYY}", 0, {"2024"}},
        {"{date_YYYY}{nosuch}", 1025, {"2024"}},
        {"{date_YYYY}({nosuch})", 1025, {}},
        {"", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        ZNQtPath out(QStringLiteral("/stale"));
        EXPECT_EQ(engine.applyTemplate(QString::fromUtf8(c.pattern), out, context), c.result);
        EXPECT_EQ(out.split(), c.levels);
    }
}

TEST(ELRenameRules, JsonCloneAndEquality)
{
    auto fresh = ZNCoreRef<ELRenameRules>::adopt(new ELRenameRules);
    EXPECT_EQ(fresh->sequenceStart, 1);
    auto read = ZNCoreRef<ELRenameRules>::adopt(new ELRenameRules);
    EXPECT_EQ(read->fromJson(QJsonObject()), 0);
    EXPECT_EQ(read->sequenceStart, 0);
    EXPECT_FALSE(read->enabled || read->expanded || read->capitalizeExtension);

    auto rules = ZNCoreRef<ELRenameRules>::adopt(new ELRenameRules);
    rules->enabled = true;
    rules->rename = QStringLiteral("{filename}_{seq_nn}");
    rules->sequenceStart = 5;
    rules->capitalizeExtension = true;
    rules->changed = true;
    rules->presetUUID = "id";
    rules->presetName = QStringLiteral("Mine");
    auto back = ZNCoreRef<ELRenameRules>::adopt(new ELRenameRules);
    ASSERT_EQ(back->fromData(rules->toData()), 0);
    EXPECT_TRUE(*back == *rules);
    EXPECT_TRUE(back->enabled);
    EXPECT_TRUE(back->presetUUID.isEmpty());
    EXPECT_EQ(back->fromData("not json"), 1001);
    EXPECT_EQ(back->rename, rules->rename);

    auto copy = ZNCoreRef<ELRenameRules>::adopt(rules->clone());
    EXPECT_TRUE(*copy == *rules);
    EXPECT_FALSE(copy->changed);
    EXPECT_TRUE(copy->presetName.isEmpty());
    copy->enabled = false;
    copy->expanded = true;
    EXPECT_TRUE(*copy == *rules);
    copy->sequenceStart = 6;
    EXPECT_FALSE(*copy == *rules);
}
