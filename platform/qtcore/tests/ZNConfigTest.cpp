#include "platform/qtcore/ZNConfig.h"

#include "platform/core/ZNProduct.h"
#include "platform/qtcore/ZNQtPathUtils.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A small option document in the shape of the program's embedded one: the
// same option name in two bundles, and one option of every kind.
const QByteArray kDocument = R"({
  "class_id": "model", "version": 1,
  "children": [
    {"class_id": "explore_service", "display_name": "Explore Service", "items": [
      {"name": "log_level", "display_name": "Log Level", "value_type": 2, "value": 2,
       "values": [{"display_name": "Off", "value": 0}, {"display_name": "Low", "value": 1}]},
      {"name": "log_to_trace", "display_name": "Log To Trace", "value_type": 1, "value": false}]},
    {"class_id": "preview_service", "display_name": "Preview Service", "items": [
      {"name": "log_level", "display_name": "Log Level", "value_type": 2, "value": 0},
      {"name": "read_from_disk_cache", "display_name": "Read", "value_type": 1, "value": true}]},
    {"class_id": "image_matting", "display_name": "Image Matting", "items": [
      {"name": "range_sigma", "display_name": "Range", "value_type": 3, "value": 0.01,
       "minimum": 0.0, "maximum": 1.0, "step": 0.001, "scale": 1000.0}]},
    {"class_id": "home_module_settings", "display_name": "Home Module", "items": [
      {"name": "home_module_settings_base_url", "display_name": "Web URL:", "value_type": 4, "value": ""}]},
    {"class_id": "inference_service", "display_name": "Inference Service", "items": [
      {"name": "devices", "display_name": "Devices", "value_type": 1000,
       "value": [{"device": [-1, -1, -1], "model": "ImageInpaintV1"}]}]}
  ]
})";

const QString kExplore = QStringLiteral("explore_service");
const QString kPreview = QStringLiteral("preview_service");

TEST(ZNConfig, UnknownOptionsAnswerTheCallersDefault)
{
    ZNConfig config;
    EXPECT_EQ(config.initialize(nullptr), 0);
    EXPECT_TRUE(config.productName().isEmpty());

    EXPECT_TRUE(config.valueBool(QStringLiteral("ZNRaw"), QStringLiteral("ZNRaw_Logging"), true));
    EXPECT_FALSE(config.valueBool(QStringLiteral("ZNRaw"), QStringLiteral("ZNRaw_Logging"), false));
    EXPECT_EQ(config.valueInt(QStringLiteral("mapping_service"), QStringLiteral("log_level"), 7), 7);
    EXPECT_DOUBLE_EQ(config.valueDouble(QStringLiteral("g"), QStringLiteral("k"), 2.5), 2.5);
    EXPECT_EQ(config.valueString(QStringLiteral("g"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(config.configItem(QStringLiteral("g"), QStringLiteral("k")).isValid());
    EXPECT_EQ(config.valueType(QStringLiteral("g"), QStringLiteral("k")), 0);
    // Without a product there is nowhere to save.
    EXPECT_EQ(config.save(), 1006);
}

TEST(ZNConfig, SetValuesAreReadBackAndAWrongKindGivesTheDefault)
{
    ZNConfig config;
    config.setValueBool(QStringLiteral("browse"), QStringLiteral("sync_debug"), true);
    config.setValueInt(QStringLiteral("print"), QStringLiteral("print_log_level"), 4);
    config.setValueDouble(QStringLiteral("image_matting"), QStringLiteral("range_sigma"), 0.25);
    config.setValueString(QStringLiteral("home_module_settings"), QStringLiteral("home_module_settings_base_url"),
                          QStringLiteral("http://127.0.0.1:8080/"));

    EXPECT_TRUE(config.valueBool(QStringLiteral("browse"), QStringLiteral("sync_debug"), false));
    EXPECT_EQ(config.valueInt(QStringLiteral("print"), QStringLiteral("print_log_level"), 0), 4);
    EXPECT_DOUBLE_EQ(config.valueDouble(QStringLiteral("image_matting"), QStringLiteral("range_sigma"), 0.0), 0.25);
    EXPECT_EQ(config.valueString(QStringLiteral("home_module_settings"), QStringLiteral("home_module_settings_base_url")),
              QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_EQ(config.configItem(QStringLiteral("print"), QStringLiteral("print_log_level")).typeId(), QMetaType::Int);

    // A text is not a number and a number is not a text.
    EXPECT_EQ(config.valueInt(QStringLiteral("home_module_settings"), QStringLiteral("home_module_settings_base_url"), 9), 9);
    EXPECT_EQ(config.valueString(QStringLiteral("print"), QStringLiteral("print_log_level"), QStringLiteral("x")),
              QStringLiteral("x"));
}

TEST(ZNConfig, DocumentDefaultsAreTypedAndKeptPerBundle)
{
    ZNConfig config;
    config.setValueInt(kPreview, QStringLiteral("log_level"), 3);   // before the document: stays in force
    ASSERT_EQ(config.loadDocument(kDocument), 0);

    EXPECT_EQ(config.valueInt(kExplore, QStringLiteral("log_level"), -1), 2);
    EXPECT_EQ(config.valueInt(kPreview, QStringLiteral("log_level"), -1), 3);
    config.setValueInt(kExplore, QStringLiteral("log_level"), 1);
    EXPECT_EQ(config.valueInt(kPreview, QStringLiteral("log_level"), -1), 3);

    EXPECT_TRUE(config.valueBool(kPreview, QStringLiteral("read_from_disk_cache"), false));
    EXPECT_DOUBLE_EQ(config.valueDouble(QStringLiteral("image_matting"), QStringLiteral("range_sigma"), 0.0), 0.01);
    EXPECT_EQ(config.valueString(QStringLiteral("home_module_settings"), QStringLiteral("home_module_settings_base_url"),
                                 QStringLiteral("unset")),
              QString());
    EXPECT_EQ(config.configItem(QStringLiteral("inference_service"), QStringLiteral("devices")).toList().size(), 1);

    struct TypeCase { QString group; QString key; int type; };
    const TypeCase types[] = {
        {kExplore, QStringLiteral("log_to_trace"), ZNConfig::kValueTypeBool},
        {kExplore, QStringLiteral("log_level"), ZNConfig::kValueTypeInt},
        {QStringLiteral("image_matting"), QStringLiteral("range_sigma"), ZNConfig::kValueTypeFloat},
        {QStringLiteral("home_module_settings"), QStringLiteral("home_module_settings_base_url"), ZNConfig::kValueTypeString},
        {QStringLiteral("inference_service"), QStringLiteral("devices"), ZNConfig::kValueTypeInferenceDevice},
    };
    for (const TypeCase &t : types)
        EXPECT_EQ(config.valueType(t.group, t.key), t.type) << t.key.toStdString();

    EXPECT_EQ(config.groups(), (QStringList{kExplore, kPreview, QStringLiteral("image_matting"),
                                            QStringLiteral("home_module_settings"), QStringLiteral("inference_service")}));
    EXPECT_EQ(config.keys(kExplore), (QStringList{QStringLiteral("log_level"), QStringLiteral("log_to_trace")}));
    EXPECT_EQ(config.displayName(kPreview), QStringLiteral("Preview Service"));

    // A value set on a declared option takes the option's kind.
    config.setValueInt(kExplore, QStringLiteral("log_to_trace"), 1);
    EXPECT_EQ(config.configItem(kExplore, QStringLiteral("log_to_trace")).typeId(), QMetaType::Bool);

    EXPECT_EQ(config.loadDocument("not json"), 1003);
    EXPECT_EQ(config.loadDocument(R"({"class_id": "model"})"), 1003);
    EXPECT_EQ(config.valueInt(kExplore, QStringLiteral("log_level"), -1), 1);
}

TEST(ZNConfig, BroadcastCallsTheGroupsCallbacksWithoutHoldingTheLock)
{
    ZNConfig config;
    config.setValueInt(kExplore, QStringLiteral("log_level"), 2);

    int exploreCalls = 0;
    int seenLevel = -1;
    ZNConfig *seenConfig = nullptr;
    const int exploreId = config.registerCallback(kExplore, [&] {
        ++exploreCalls;
        // Reading and registering from inside a callback must not deadlock.
        seenLevel = config.valueInt(kExplore, QStringLiteral("log_level"), -1);
        config.registerCallback(QStringLiteral("other"), [] {});
    });
    int previewCalls = 0;
    const int previewId = config.registerCallback(kPreview, [&](ZNConfig *c) {
        ++previewCalls;
        seenConfig = c;
    });
    EXPECT_GT(exploreId, 0);
    EXPECT_NE(exploreId, previewId);

    config.broadcastConfigChange(kExplore);
    EXPECT_EQ(exploreCalls, 1);
    EXPECT_EQ(previewCalls, 0);
    EXPECT_EQ(seenLevel, 2);

    config.broadcastConfigChange();   // every group
    EXPECT_EQ(exploreCalls, 2);
    EXPECT_EQ(previewCalls, 1);
    EXPECT_EQ(seenConfig, &config);

    config.unregisterCallback(exploreId);
    config.broadcastConfigChange(kExplore);
    EXPECT_EQ(exploreCalls, 2);
}

TEST(ZNConfig, ConcurrentReadersWritersAndBroadcasts)
{
    ZNConfig config;
    std::atomic<int> calls{0};
    config.registerCallback(kExplore, [&] { ++calls; });

    std::vector<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(QThread::create([&config, t] {
            for (int i = 0; i < 2000; ++i) {
                config.setValueInt(kExplore, QStringLiteral("k%1").arg(i % 16), i);
                config.valueInt(kExplore, QStringLiteral("k%1").arg((i + t) % 16), 0);
                if (i % 100 == 0) {
                    const int id = config.registerCallback(kPreview, [] {});
                    config.broadcastConfigChange(kExplore);
                    config.unregisterCallback(id);
                }
            }
        }));
        threads.back()->start();
    }
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(calls, 4 * 20);
    EXPECT_EQ(config.keys(kExplore).size(), 16);
}

TEST(ZNConfig, SavedValuesComeBackOnTheNextInitialize)
{
    const QString saveFile = [] {
        ZNConfig config;
        config.initialize(kZNProductHushline);
        return config.saveFilePath();
    }();
    ASSERT_FALSE(saveFile.isEmpty());
    QFile::remove(saveFile);

    {
        ZNConfig config;
        ASSERT_EQ(config.initialize(kZNProductHushline), 0);
        EXPECT_EQ(config.productName(), QStringLiteral("Hushline"));
        config.setValueBool(QStringLiteral("core_context"), QStringLiteral("dump_image_pixels_cpu"), true);
        config.setValueInt(kExplore, QStringLiteral("log_level"), 3);
        config.setValueString(QStringLiteral("home_module_settings"), QStringLiteral("home_module_settings_base_url"),
                              QStringLiteral("http://127.0.0.1/"));
        ASSERT_EQ(config.save(), 0);
    }
    EXPECT_TRUE(saveFile.startsWith(ZNQtPathUtils::getUserAppDataPathForProduct(QStringLiteral("Hushline")).path()));

    ZNConfig config;
    ASSERT_EQ(config.initialize(kZNProductHushline), 0);
    EXPECT_TRUE(config.valueBool(QStringLiteral("core_context"), QStringLiteral("dump_image_pixels_cpu"), false));
    EXPECT_EQ(config.valueInt(kExplore, QStringLiteral("log_level"), 0), 3);
    EXPECT_EQ(config.configItem(kExplore, QStringLiteral("log_level")).typeId(), QMetaType::Int);
    EXPECT_EQ(config.valueString(QStringLiteral("home_module_settings"), QStringLiteral("home_module_settings_base_url")),
              QStringLiteral("http://127.0.0.1/"));

    // A damaged file is skipped, not fatal.
    QFile file(saveFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{broken");
    file.close();
    ZNConfig damaged;
    EXPECT_EQ(damaged.initialize(kZNProductHushline), 0);
    EXPECT_EQ(damaged.valueInt(kExplore, QStringLiteral("log_level"), 0), 0);
    QFile::remove(saveFile);
}

} // namespace
