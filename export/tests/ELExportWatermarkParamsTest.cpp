#include "export/watermark/ELExportWatermarkParams.h"

#include "platform/corefoundation/CFQtBridge.h"

#include <gtest/gtest.h>

TEST(ELExportWatermarkEntry, FileNamesThatReachOutsideTheFolderGiveNoPath)
{
    const ZNQtPath folder = ELExportWatermarkEntry::watermarkFolder(false);
    ASSERT_FALSE(folder.isEmpty());
    struct Case {
        const char *file;
        bool safe;
    };
    const Case cases[] = {
        {"logo.png", true},
        {"my logo (2).png", true},
        {"", false},
        {"../logo.png", false},
        {"..", false},
        {"a/../../etc/passwd", false},
        {"sub/logo.png", false},
        {"/etc/passwd", false},
        {"..\\..\\secret.png", false},
        {"C:\\Windows\\logo.png", false},
        {"C:logo.png", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ELExportWatermarkEntry entry;
        entry.type = ELExportWatermarkEntry::kTypeLogo;
        entry.file = QString::fromUtf8(c.file);
        const ZNQtPath path = entry.watermarkPath();
        EXPECT_EQ(!path.isEmpty(), c.safe);
        if (c.safe) {
            EXPECT_EQ(path.pathOnly().path(), folder.path());
            EXPECT_EQ(path.fileName(), entry.file);
        }
    }
    ELExportWatermarkEntry withNul;
    withNul.file = QStringLiteral("logo") + QChar(0) + QStringLiteral(".png");
    EXPECT_TRUE(withNul.watermarkPath().isEmpty());

    // An entry read from a preset is held to the same rule.
    ELExportWatermarkEntry imported;
    imported.fromJson(QJsonObject{{"type", 2}, {"file", "../../.ssh/id_rsa"}, {"fileFactory", true}});
    EXPECT_TRUE(imported.watermarkPath().isEmpty());
}

TEST(ELExportWatermarkEntry, JsonAndComparison)
{
    // A fresh entry round-trips equal; an empty object reads zeros.
    ELExportWatermarkEntry fresh;
    ELExportWatermarkEntry back;
    back.fromJson(fresh.toJson());
    EXPECT_TRUE(back == fresh);
    EXPECT_EQ(back.type, 0);
    ELExportWatermarkEntry empty;
    empty.fromJson(QJsonObject());
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(empty.inset, 0);
    EXPECT_EQ(empty.opacity, 0);
    EXPECT_EQ(empty.location, 6);

    ELExportWatermarkEntry text;
    text.type = ELExportWatermarkEntry::kTypeText;
    text.text = QStringLiteral("© {date_YYYY}");
    text.textFontColor = QColor(10, 20, 30, 128);
    text.textBold = true;
    text.textUnderline = true;
    EXPECT_EQ(text.fontStyleFlags(), 10);
    ELExportWatermarkEntry textBack;
    textBack.fromJson(text.toJson());
    EXPECT_EQ(textBack.text, text.text);
    // Colours are stored without alpha.
    EXPECT_EQ(textBack.textFontColor, QColor(10, 20, 30));

    ELExportWatermarkEntry filled = *text.clone();
    filled.textFontFillColor = QColor(Qt::red);
    EXPECT_TRUE(filled == text);
    filled.textFontFillEnabled = true;
    text.textFontFillEnabled = true;
    EXPECT_FALSE(filled == text);

    ELExportWatermarkEntry logo;
    logo.type = ELExportWatermarkEntry::kTypeLogo;
    ELExportWatermarkEntry otherText = logo;
    otherText.text = QStringLiteral("ignored for logos");
    otherText.textFont = QStringLiteral("Serif");
    EXPECT_TRUE(otherText == logo);
    otherText.file = QStringLiteral("b.png");
    EXPECT_FALSE(otherText == logo);
}

TEST(ELExportWatermarkParams, EntriesJsonAndEdits)
{
    ELExportWatermarkParams params;
    EXPECT_FALSE(params.toJson().contains(QLatin1String("entries")));
    params.enabled = true;
    auto first = std::make_shared<ELExportWatermarkEntry>();
    first->type = ELExportWatermarkEntry::kTypeLogo;
    first->file = QStringLiteral("a.png");
    params.addEntry(first);
    params.addEntry(nullptr);
    auto second = std::make_shared<ELExportWatermarkEntry>();
    second->type = ELExportWatermarkEntry::kTypeText;
    second->text = QStringLiteral("{filename}");
    params.addEntry(second);
    ASSERT_EQ(params.entries.size(), 2);

    params.removeEntry(-1);
    params.removeEntry(2);
    EXPECT_EQ(params.entries.size(), 2);

    CFDataRef data = params.toData();
    ELExportWatermarkParams back;
    ASSERT_EQ(back.fromData(data), 0);
    CFRelease(data);
    EXPECT_TRUE(back == params);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.entries[1]->text, QStringLiteral("{filename}"));

    // The clone's entries are copies; id and name stay behind.
    params.id = "preset";
    params.name = QStringLiteral("Mine");
    const auto copy = params.clone();
    EXPECT_TRUE(copy->id.isEmpty());
    EXPECT_TRUE(*copy == params);
    copy->entries[0]->file = QStringLiteral("b.png");
    EXPECT_EQ(params.entries[0]->file, QStringLiteral("a.png"));
    EXPECT_FALSE(*copy == params);

    ELExportWatermarkParams untouched;
    CFDataRef junk = ZNCFDataCreateFromByteArray("{");
    EXPECT_EQ(untouched.fromData(junk), 1001);
    CFRelease(junk);
    EXPECT_TRUE(untouched.entries.isEmpty());
}
