// Sharpening presets and export preset bodies through a real settings
// service in a temporary folder, including a body written by another
// process.

#include "export/params/ELExportParams2.h"
#include "export/params/ELExportSharpeningParams.h"
#include "files/rename/ELRenameRules.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "presets/styles/ZNCoreDeleteStyleDialog.h"
#include "presets/styles/ZNCoreSaveStyleDialog.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include "ELExportServiceScopes.h"

#include <gtest/gtest.h>

namespace {

using Factory = ELExportSharpeningParamsStyleFactory;

using StoreScope = ELExportTestScopes::SettingsScope;

class ELExportPresetStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mStore = std::make_unique<StoreScope>(mDir.filePath(QStringLiteral("nd")));
        ASSERT_TRUE(mStore->started());
    }
    void TearDown() override { mStore.reset(); }

    static std::shared_ptr<ELExportSharpeningParams> saved(const QString &name, int amount)
    {
        auto params = std::make_shared<ELExportSharpeningParams>();
        params->name = name;
        params->amount = amount;
        EXPECT_EQ(Factory::saveStyle(params, false), 0);
        EXPECT_FALSE(params->guid.isEmpty());
        return params;
    }

    // Runs body on the modal dialog of type T that the next exec shows.
    template <typename T>
    static void onNextDialog(std::function<void(T *)> body)
    {
        QTimer::singleShot(0, [body] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            body(dialog);
        });
    }

    QTemporaryDir mDir;
    std::unique_ptr<StoreScope> mStore;
};

QStringList names(const ELExportSharpeningParamsList &list)
{
    QStringList out;
    for (const auto &params : list)
        out << params->name;
    return out;
}

// The preset of the cross-process test, built the same way by the writer
// and the reader.
std::shared_ptr<ELExportParams2> crossProcessPreset()
{
    auto made = std::make_shared<ELExportParams2>();
    ELExportParams2 &preset = *made;
    preset.name = QStringLiteral("Web 1");
    preset.fileType = ELExportParams2::kFileTypeHEIC;
    preset.quality = 64;
    preset.destFolder = ZNQtPath(QStringLiteral("/srv/exports"), true);
    preset.fileNameRules()->rename = QStringLiteral("{filename} - {seq_nnn}");
    preset.renameRulesStyleGuid = "name-style";
    preset.renameRules()->enabled = true;
    preset.resizeParams()->type = ELExportResizeParams::kTypeWidth;
    preset.resizeParams()->width = 1600.5f;
    preset.sharpeningParams()->radius = 0.8;
    preset.metadataParams()->filter.cameraInfo = false;
    auto entry = std::make_shared<ELExportWatermarkEntry>();
    entry->type = ELExportWatermarkEntry::kTypeLogo;
    entry->file = QStringLiteral("logo.png");
    preset.watermarkParams()->addEntry(entry);
    preset.setShowInShell(true);
    preset.setOpenInApp(QStringLiteral("viewer"));
    return made;
}

} // namespace

TEST_F(ELExportPresetStore, SharpeningPresetsAreListedInNaturalOrder)
{
    ZNNDPresetCategory *category = nullptr;
    ASSERT_EQ(Factory::sharpenCategory(category), 0);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->uuid(), QByteArray("export.sharpen.category"));
    EXPECT_EQ(category->name(), QStringLiteral("Export Sharpen"));
    EXPECT_EQ(category->type(), QStringLiteral("export_sharpen"));
    EXPECT_EQ(int(category->usage()), 3);
    EXPECT_EQ(category->pluginIDs(), QList<QByteArray>{"export.sharpen"});
    category->Release();

    saved(QStringLiteral("Sharp 10"), 10);
    const auto two = saved(QStringLiteral("sharp 2"), 2);
    saved(QStringLiteral("Sharp 1"), 1);

    ELExportSharpeningParamsList all;
    ASSERT_EQ(Factory::loadAllStyles(all), 0);
    EXPECT_EQ(names(all), (QStringList{"Sharp 1", "sharp 2", "Sharp 10"}));
    EXPECT_EQ(all[1]->amount, 2);
    EXPECT_EQ(all[1]->guid, two->guid);

    // The stored preset carries the plug-in id, usage and the indented body.
    ZNNDPresetWrapper *preset = nullptr;
    ASSERT_EQ(mStore->service()->getPresetCopy(two->guid, preset), 0);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->pluginID(), QList<QByteArray>{"export.sharpen"});
    EXPECT_EQ(int(preset->usage()), 3);
    EXPECT_TRUE(preset->isMemberOfCategory("export.sharpen.category"));
    EXPECT_EQ(preset->dataBytes(), two->toBytes());
    EXPECT_TRUE(preset->dataBytes().contains("\n    \"amount\": 2"));
    preset->Release();

    EXPECT_TRUE(Factory::styleNameExists(QStringLiteral("sharp 2")));
    EXPECT_FALSE(Factory::styleNameExists(QStringLiteral("Sharp 2")));

    std::shared_ptr<ELExportSharpeningParams> one;
    ASSERT_EQ(Factory::loadStyle(two->guid, one), 0);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->name, QStringLiteral("sharp 2"));
    std::shared_ptr<ELExportSharpeningParams> none;
    EXPECT_EQ(Factory::loadStyle("no-such-id", none), 0);
    EXPECT_FALSE(none);
    EXPECT_EQ(Factory::loadStyle(QByteArray(), none), 1005);
}

TEST_F(ELExportPresetStore, RenameRefusesAnExistingNameAndKeepsTheId)
{
    saved(QStringLiteral("Sharp 1"), 1);
    const auto target = saved(QStringLiteral("Sharp 2"), 2);
    const QByteArray id = target->guid;

    QString refusal;
    bool stayedOpen = false;
    onNextDialog<ZNCoreSaveStyleDialog>([&](ZNCoreSaveStyleDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rename Preset"));
        EXPECT_EQ(dialog->nameEdit()->placeholderText(), QStringLiteral("Sharp 2"));
        // Its own current name is refused like any other existing one.
        for (const char *taken : {"Sharp 1", "Sharp 2"}) {
            dialog->nameEdit()->setText(QString::fromLatin1(taken));
            dialog->accept();
        }
        refusal = dialog->message();
        stayedOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
        dialog->nameEdit()->setText(QStringLiteral("  Crisp  "));
        dialog->accept();
    });
    bool renamed = false;
    ASSERT_EQ(Factory::renameStyle(target, renamed, nullptr), 0);
    EXPECT_EQ(refusal, QStringLiteral("Style 'Sharp 2' already exists. Please enter another name."));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(renamed);
    EXPECT_EQ(target->guid, id);

    ELExportSharpeningParamsList all;
    ASSERT_EQ(Factory::loadAllStyles(all), 0);
    EXPECT_EQ(names(all), (QStringList{"Crisp", "Sharp 1"}));

    // Cancelling the save dialog saves nothing.
    onNextDialog<ZNCoreSaveStyleDialog>([](ZNCoreSaveStyleDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save Preset"));
        dialog->reject();
    });
    bool saved = true;
    auto fresh = std::make_shared<ELExportSharpeningParams>();
    EXPECT_EQ(Factory::saveWithDialog(fresh, false, saved, nullptr), 0);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(fresh->guid.isEmpty());
}

TEST_F(ELExportPresetStore, DeleteByDialogAndById)
{
    const auto first = saved(QStringLiteral("First"), 1);
    const auto second = saved(QStringLiteral("Second"), 2);

    onNextDialog<ZNCoreDeleteStyleDialog>([](ZNCoreDeleteStyleDialog *dialog) {
        ASSERT_EQ(dialog->list()->count(), 2);
        dialog->list()->setCurrentItem(dialog->list()->findItems(QStringLiteral("Second"), Qt::MatchExactly).first());
        dialog->accept();
    });
    QByteArray deletedId;
    bool deleted = false;
    ASSERT_EQ(Factory::deleteWithDialog(deletedId, deleted, nullptr), 0);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(deletedId, second->guid);

    EXPECT_EQ(Factory::deleteStyle(first->guid), 0);
    std::shared_ptr<ELExportSharpeningParams> gone;
    EXPECT_EQ(Factory::loadStyle(first->guid, gone), 0);
    EXPECT_FALSE(gone);
    ELExportSharpeningParamsList all;
    ASSERT_EQ(Factory::loadAllStyles(all), 0);
    EXPECT_TRUE(all.isEmpty());
}

TEST_F(ELExportPresetStore, ComboBoxListsPresetsAndCommands)
{
    QComboBox combo;
    ASSERT_EQ(Factory::fillComboBox(&combo, true), 0);
    auto *model = qobject_cast<QStandardItemModel *>(combo.model());
    ASSERT_NE(model, nullptr);
    // No presets: a separator and four commands, only saving enabled.
    ASSERT_EQ(combo.count(), 5);
    const QStringList commands = {"Update Preset With Current Settings", "Rename Preset...", "Save New Preset...",
                                  "Delete Preset..."};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(combo.itemText(i + 1), commands[i]);
        EXPECT_EQ(model->item(i + 1)->isEnabled(), i == 2);
        EXPECT_FALSE(combo.itemData(i + 1).isValid());
    }

    const auto b = saved(QStringLiteral("b"), 1);
    saved(QStringLiteral("A"), 2);
    ASSERT_EQ(Factory::fillComboBox(&combo, true), 0);
    ASSERT_EQ(combo.count(), 7);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("A"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("b"));
    EXPECT_EQ(combo.itemData(1).toString(), QString::fromUtf8(b->guid));
    EXPECT_TRUE(model->item(0)->isCheckable());
    for (int i = 3; i < 7; ++i)
        EXPECT_TRUE(model->item(i)->isEnabled()) << i;

    ASSERT_EQ(Factory::fillComboBox(&combo, false), 0);
    EXPECT_EQ(combo.count(), 2);
}

// Writes the preset of the cross-process test when the parent asks for it
// (skipped otherwise).
TEST(ELExportPresetStoreWriter, WritesAPresetForAnotherProcess)
{
    const QString folder = qEnvironmentVariable("HD_EXPORT_PRESET_STORE");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ELExportPresetStoreAcrossProcesses";
    StoreScope store(folder);
    ASSERT_TRUE(store.started());
    const auto made = crossProcessPreset();
    const ELExportParams2 &preset = *made;
    const auto wrapper = ZNCoreRef<ZNNDPresetWrapper>::adopt(new ZNNDPresetWrapper);
    wrapper->setName(preset.name);
    wrapper->setUsage(3);
    wrapper->setData(preset.toBytes());
    ASSERT_EQ(store.service()->savePreset(wrapper.get(), ZNNDService::kSaveReplace, QStringLiteral("test")), 0);
    QFile id(folder + QStringLiteral("/id"));
    ASSERT_TRUE(id.open(QIODevice::WriteOnly));
    id.write(wrapper->uuid());
}

TEST(ELExportPresetStoreAcrossProcesses, APresetWrittenByAnotherProcessReadsBackEqual)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("store"));
    QDir().mkpath(folder);
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HD_EXPORT_PRESET_STORE"), folder);
    writer.setProcessEnvironment(env);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ELExportPresetStoreWriter.*")});
    ASSERT_TRUE(writer.waitForFinished(120000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardOutput().constData();

    QFile id(folder + QStringLiteral("/id"));
    ASSERT_TRUE(id.open(QIODevice::ReadOnly));
    const QByteArray uuid = id.readAll();
    ASSERT_FALSE(uuid.isEmpty());

    StoreScope store(folder);
    ASSERT_TRUE(store.started());
    ZNNDPresetWrapper *stored = nullptr;
    ASSERT_EQ(store.service()->getPresetCopy(uuid, stored), 0);
    ASSERT_NE(stored, nullptr);
    ELExportParams2 read;
    EXPECT_EQ(read.fromData(stored->data()), 0);
    stored->Release();

    const auto expected = crossProcessPreset();
    EXPECT_FALSE(read.differs(*expected));
    EXPECT_EQ(read.fileType, ELExportParams2::kFileTypeHEIC);
    EXPECT_EQ(read.resizeParams()->width, 1600.5f);
    EXPECT_EQ(read.renameRulesStyleGuid, QByteArray("name-style"));
    EXPECT_EQ(read.watermarkParams()->entries.size(), 1);
}
