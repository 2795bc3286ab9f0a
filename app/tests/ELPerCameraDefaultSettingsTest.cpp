#include "app/settings/ELPerCameraDefaultSettings.h"

#include "ELSettingsFixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

using Record = ELPerCameraDefaultSettings::Record;
using Key = ELPerCameraDefaultSettings::Key;

QByteArray savedForm(const QList<QStringList> &rows)
{
    QJsonArray cameras;
    for (const QStringList &row : rows)
        cameras.append(QJsonObject{{"camera_name", row.at(0)},
                                   {"camera_sn", row.at(1)},
                                   {"preset_uuid", row.at(2)},
                                   {"file_types", row.at(3)}});
    return QJsonDocument(QJsonObject{{"version", "1.0"}, {"camera_array", cameras}}).toJson();
}

class PerCameraDefaultsTest : public ELSettingsFixture
{
protected:
    void SetUp() override
    {
        ELSettingsFixture::SetUp();
        store = std::make_unique<ELPerCameraDefaultSettings>(open());
        store->setCameraListSource([this] { return catalog; });
        store->setPresetCheck([this](const QByteArray &uuid) { return existingPresets.contains(uuid); });
    }

    // Every record as "model|serial|preset|type", in the store's view order.
    QStringList rows()
    {
        QStringList result;
        const QList<Record *> records = store->getPerCameraSettingsForView();
        for (Record *record : records) {
            result.append(QStringLiteral("%1|%2|%3|%4")
                              .arg(record->getCameraModel(), record->getCameraSerialNumber(), record->presetId())
                              .arg(record->fileType()));
            delete record;
        }
        return result;
    }

    QStringList sortedRows()
    {
        QStringList result = rows();
        result.sort();
        return result;
    }

    // Hands the store table rows as the preferences dialog does.
    void apply(const QList<Record> &records)
    {
        QList<Record *> copies;
        for (const Record &record : records)
            copies.append(record.copy());
        store->setPerCameraDefaultSettingsToApply(copies);
        qDeleteAll(copies);
    }

    QStringList catalog;
    QList<QByteArray> existingPresets;
    std::unique_ptr<ELPerCameraDefaultSettings> store;
};

TEST_F(PerCameraDefaultsTest, OnlyCatalogEntriesWithOneSeparatorAreCameras)
{
    catalog = {"Alpha||100", "NoSeparator", "Too||many||parts", "Bare||", "Alpha||100", "  Gamma||7  "};
    store->load();
    EXPECT_EQ(sortedRows(), QStringList({"Alpha|100||0", "Bare|||0", "Gamma|7||0"}));
}

TEST_F(PerCameraDefaultsTest, LoadingKeepsLivePresetsAndAddsNewCameras)
{
    existingPresets = {"live", "later"};
    settings->setPerCameraDefaultSettings(savedForm({
        {"Cam", "1", "live", "2"},
        {"Cam", "2", "deleted", "1"},   // its preset is gone: back to raw
        {"Cam", "1", "later", "2"},     // same key as the first: dropped
        {"Odd", "9", "", "not a number"},
    }));
    catalog = {"Cam||1", "Cam||3"};
    store->load();
    // "Cam 1" has a (both) entry already, so only "Cam 3" is new.
    EXPECT_EQ(sortedRows(), QStringList({"Cam|1|live|2", "Cam|2||0", "Cam|3||0", "Odd|9||0"}));
}

TEST_F(PerCameraDefaultsTest, TextThatIsNotTheSavedFormStillListsTheCatalog)
{
    settings->setPerCameraDefaultSettings("this is not json");
    catalog = {"Cam||1"};
    store->load();
    EXPECT_EQ(rows(), QStringList({"Cam|1||0"}));
    EXPECT_TRUE(store->isFeatureEnabled());
    store->clear();
    EXPECT_FALSE(store->isFeatureEnabled());
}

TEST_F(PerCameraDefaultsTest, AnExactEntryWinsOverTheCamerasBothEntry)
{
    apply({{"Cam", "1", "", Record::kRaw},
           {"Cam", "1", "both-preset", Record::kBoth},
           {"Cam", "2", "jpg-preset", Record::kJpg},
           {"Cam", "2", "both-2", Record::kBoth}});

    const struct
    {
        Key key;
        QByteArray preset;
    } cases[] = {
        {{"Cam", "1", Record::kRaw}, "both-preset"}, // raw entry without preset
        {{"Cam", "1", Record::kJpg}, "both-preset"},
        {{"Cam", "2", Record::kJpg}, "jpg-preset"},
        {{"Cam", "2", Record::kRaw}, "both-2"},
        {{"Cam", "3", Record::kRaw}, ""},
        {{"", "1", Record::kBoth}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(store->getPresetUUidForCameraKey(c.key), c.preset) << c.key.text().toStdString();
}

TEST_F(PerCameraDefaultsTest, CamerasWhoseTextsRunTogetherShareOneEntry)
{
    apply({{"AB", "C", "p1", Record::kRaw}, {"A", "BC", "p2", Record::kRaw}});
    EXPECT_EQ(store->getPresetUUidForCameraKey(Key{"A", "BC", Record::kRaw}), QByteArray("p1"));
}

TEST_F(PerCameraDefaultsTest, SavingKeepsOnlyCamerasWithAPresetAndReadsBack)
{
    apply({{"Cam", "1", "p1", Record::kJpg}, {"Cam", "2", "", Record::kRaw}, {"", "3", "p3", Record::kRaw}});
    store->persistPerCameraDefaultSettings();

    const QJsonObject saved = QJsonDocument::fromJson(settings->perCameraDefaultSettings()).object();
    EXPECT_EQ(saved.value("version").toString(), QStringLiteral("1.0"));
    const QJsonArray cameras = saved.value("camera_array").toArray();
    ASSERT_EQ(cameras.size(), 1);
    EXPECT_EQ(cameras.at(0).toObject().value("file_types").toString(), QStringLiteral("1"));

    // Written through to the file, and read back by a fresh store.
    existingPresets = {"p1"};
    store.reset();
    ELPerCameraDefaultSettings again(open());
    again.setPresetCheck([this](const QByteArray &uuid) { return existingPresets.contains(uuid); });
    again.load();
    EXPECT_EQ(again.getPresetUUidForCameraKey(Key{"Cam", "1", Record::kJpg}), QByteArray("p1"));

    again.setPerCameraDefaultSettingsToApply({});
    again.persistPerCameraDefaultSettings();
    const QJsonObject empty = QJsonDocument::fromJson(settings->perCameraDefaultSettings()).object();
    EXPECT_TRUE(empty.value("camera_array").isArray());
    EXPECT_TRUE(empty.value("camera_array").toArray().isEmpty());
}

TEST_F(PerCameraDefaultsTest, TheTableListsCamerasInNaturalOrder)
{
    catalog = {"Cam 10||a", "Cam 2||b", "Alpha||c"};
    store->load();
    EXPECT_EQ(rows(), QStringList({"Alpha|c||0", "Cam 2|b||0", "Cam 10|a||0"}));
}

} // namespace
