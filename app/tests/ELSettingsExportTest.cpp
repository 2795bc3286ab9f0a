// The export dialog's keys in the settings store: their stored form, the
// values written at once, defaults, the recent folders and the answers
// about scripts; and the export manager reading them through the main
// window's wiring.

#include "app/mainwindow/ELExportEnvironment.h"
#include "app/tests/ELSettingsFixture.h"
#include "export/manager/ELExportJobData.h"
#include "export/manager/ELExportMgr.h"
#include "export/params/ELExportParams2.h"
#include "export/runner/ELExportRunner.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

class ExportSettings : public ELSettingsFixture
{
};

TEST_F(ExportSettings, EnabledAndLastPresetsAreStoredAtOnce)
{
    ELSettings *store = open();
    EXPECT_TRUE(store->exportDlgEnabledPresets().isEmpty());
    EXPECT_TRUE(store->exportDlgLastPreset().isEmpty());

    store->setExportDlgEnabledPresets({"b-id", "a-id"});
    store->setExportDlgLastPreset("a-id");
    // Written without a sync: another reader sees Base64 of indented JSON.
    const QByteArray json = QByteArray::fromBase64(onDisk(QStringLiteral("ExportDlgEnabledPresets")).toByteArray());
    EXPECT_TRUE(json.contains('\n'));
    const QJsonArray ids = QJsonDocument::fromJson(json).object().value(QStringLiteral("presets")).toArray();
    EXPECT_EQ(ids, (QJsonArray{QStringLiteral("b-id"), QStringLiteral("a-id")}));
    EXPECT_EQ(onDisk(QStringLiteral("ExportDlgLastPreset")).toString(), QStringLiteral("a-id"));

    store = open();
    EXPECT_EQ(store->exportDlgEnabledPresets(), (QList<QByteArray>{"b-id", "a-id"}));
    EXPECT_EQ(store->exportDlgLastPreset(), QByteArray("a-id"));

    // Unreadable values read as none.
    store->setValue("ExportDlgEnabledPresets", QStringLiteral("%%% not base64 json"));
    EXPECT_TRUE(store->exportDlgEnabledPresets().isEmpty());
}

TEST_F(ExportSettings, DefaultsAndRecentFolders)
{
    ELSettings *store = open();
    EXPECT_TRUE(store->exportInBackground());
    EXPECT_TRUE(store->exportShowMultiplePresetWarning());
    EXPECT_TRUE(store->exportDlgGeometry().isEmpty());
    EXPECT_EQ(store->browseDebug(), 0);

    store->setExportShowMultiplePresetWarning(false);
    EXPECT_EQ(onDisk(QStringLiteral("ExportShowMultiplePresetWarning")).toBool(), false);
    store->setExportInBackground(false);
    store->setBrowseDebug(2);
    store->sync();
    store = open();
    EXPECT_FALSE(store->exportInBackground());
    EXPECT_FALSE(store->exportShowMultiplePresetWarning());
    EXPECT_EQ(store->browseDebug(), 2);

    // Five newest, newest first, a repeated folder moved to the front.
    for (int i = 1; i <= 6; ++i)
        store->addExportMRUPath(ZNQtPath(QStringLiteral("/photos/%1").arg(i), true));
    store->addExportMRUPath(ZNQtPath(QStringLiteral("/photos/4"), true));
    QStringList folders;
    for (const ZNQtPath &folder : store->exportMRUPaths())
        folders << folder.path();
    EXPECT_EQ(folders, (QStringList{QStringLiteral("/photos/4"), QStringLiteral("/photos/6"),
                                    QStringLiteral("/photos/5"), QStringLiteral("/photos/3"),
                                    QStringLiteral("/photos/2")}));
}

TEST_F(ExportSettings, ScriptAnswersAreKeptPerCommand)
{
    ELSettings *store = open();
    const QString command = QStringLiteral("/usr/bin/convert \"%filepath%\" = ; [x]");
    EXPECT_EQ(store->exportScriptDecision(command), -1);
    store->setExportScriptDecision(command, false);
    EXPECT_EQ(store->exportScriptDecision(command), 0);
    EXPECT_EQ(store->exportScriptDecision(command + QLatin1Char(' ')), -1);
    store = open();
    EXPECT_EQ(store->exportScriptDecision(command), 0);
    store->setExportScriptDecision(command, true);
    EXPECT_EQ(store->exportScriptDecision(command), 1);
}

// The manager reads and writes the dialog's choices and the script
// answers through the store once the wiring is in place.
TEST_F(ExportSettings, ManagerUsesTheStore)
{
    ELSettings *store = open();
    store->setExportDlgEnabledPresets({"x"});
    store->setExportDlgLastPreset("y");
    ELExportMgr *manager = ELExportMgr::sharedInstance();
    manager->resetEnvironmentForTesting();
    ELInstallExportEnvironment(nullptr, store);

    QList<QByteArray> ids;
    bool inBackground = false;
    EXPECT_TRUE(manager->exportWithPreviousPresets(ids, inBackground));
    EXPECT_EQ(ids, (QList<QByteArray>{"x", "y"}));

    // An answer stored earlier is found without asking again.
    store->setExportScriptDecision(QStringLiteral("run me"), true);
    auto scripted = std::make_shared<ELExportParams2>();
    scripted->setRunScript(true, QStringLiteral("run me"));
    auto job = std::make_shared<ELExportJobData>();
    job->presets = {scripted};
    ELExportMgr::Environment never;
    never.askScript = [](QWidget *, const QString &, const QString &) {
        ADD_FAILURE() << "asked again";
        return false;
    };
    manager->setEnvironment(never);
    manager->confirmScripts(job);
    EXPECT_TRUE(ELExportRunner::hooks().scriptApproved(QStringLiteral("run me")));
    EXPECT_FALSE(ELExportRunner::hooks().scriptApproved(QStringLiteral("something else")));
    manager->resetEnvironmentForTesting();
    ELExportRunner::setHooks({});
}

} // namespace
