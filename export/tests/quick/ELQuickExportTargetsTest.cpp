// The after-saving list and the switch request made of a choice.

#include "export/quick/ELQuickExportDialog.h"

#include "app/settings/ELSettings.h"
#include "export/tests/quick/QuickExportTestSupport.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/widgets/VemoLabeledComboWidget.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TYLPluginInfo module(const char *id, const QString &name, const QString &button = QStringLiteral("Button"),
    int environment = kTYLPluginEnvironmentLayers)
{
    TYLPluginInfo info;
    info.pluginID = id;
    info.displayName = name;
    info.buttonName = button;
    info.takesPhotos = true;
    info.pluginEnvironmentType = environment;
    return info;
}

TYLPluginPersonality personality(const char *id, const QString &name)
{
    TYLPluginPersonality p;
    p.personalityID = id;
    p.displayName = name;
    return p;
}

QStringList namesOf(const ELQuickExportTargetList &targets)
{
    QStringList names;
    for (const ELQuickExportTarget &target : targets)
        names.append(target.id + QLatin1Char('=') + target.name);
    return names;
}

class TargetsTest : public ::testing::Test {
protected:
    void TearDown() override { ELQuickExportDialog::setModuleSource({}); }
    void useModules(const QList<TYLPluginInfo> &modules, const std::string &active = std::string())
    {
        ELQuickExportDialog::setModuleSource({[modules] { return modules; }, [active] { return active; }});
    }
};

} // namespace

TEST_F(TargetsTest, ListNamesEachTargetOnceBySecondWord)
{
    TYLPluginInfo edit = module("com.x.edit", QStringLiteral("Photo Editor"));
    edit.personalities = {personality("p.develop", QStringLiteral("Hush  Develop")),
        personality("p.noise", QStringLiteral("Hush Noise Reduction"))};
    TYLPluginInfo other = module("com.x.other", QStringLiteral("Other"));
    // The same personality offered again, and one without a name.
    other.personalities = {personality("p.noise", QStringLiteral("Second Copy")), personality("p.empty", QString())};
    TYLPluginInfo locked = module("com.x.locked", QStringLiteral("Locked Module"));
    locked.takesPhotos = false;
    const TYLPluginInfo noButton = module("com.x.nobutton", QStringLiteral("Hidden Module"), QString());
    const TYLPluginInfo browse
        = module("com.x.browse", QStringLiteral("Browse"), QString(), kTYLPluginEnvironmentBrowse);
    const TYLPluginInfo resize = module("com.x.resize", QStringLiteral("Resize Photos"));

    const ELQuickExportTargetList targets
        = ELQuickExportDialog::buildTargets({edit, other, locked, noButton, browse, resize});
    EXPECT_EQ(namesOf(targets),
        (QStringList{QStringLiteral("p.develop=Develop"), QStringLiteral("p.noise=Noise"),
            QStringLiteral("com.x.browse=Browse"), QStringLiteral("com.x.resize=Photos")}));
    EXPECT_EQ(targets.at(1).pluginID, "com.x.edit");
}

TEST_F(TargetsTest, ChoiceFillsTheRequestWithTheWrittenFile)
{
    TYLPluginInfo edit = module("com.x.edit", QStringLiteral("Editor"));
    edit.personalities = {personality("p.develop", QStringLiteral("Hush Develop"))};
    useModules({edit, module("com.x.resize", QStringLiteral("Resize"))});
    QTemporaryDir dir;
    const ZNQtPath written(dir.filePath(QStringLiteral("out.jpg")));
    QFile file(written.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    ELPluginSwitchInfo request;
    request.mPluginID = "untouched";
    EXPECT_FALSE(ELQuickExportDialog::applyAfterSaving({written}, QStringLiteral("do-nothing"), request));
    EXPECT_FALSE(ELQuickExportDialog::applyAfterSaving({written}, QStringLiteral("com.x.gone"), request));
    EXPECT_EQ(request.mPluginID, "untouched");
    EXPECT_TRUE(request.mPhotos.isEmpty());

    ASSERT_TRUE(ELQuickExportDialog::applyAfterSaving({written}, QStringLiteral("p.develop"), request));
    EXPECT_TRUE(request.mRetarget);
    EXPECT_EQ(request.mPluginID, "com.x.edit");
    EXPECT_EQ(request.mPersonalityID, "p.develop");
    ASSERT_EQ(request.mPhotos.size(), 1);
}

TEST_F(TargetsTest, ComboLeavesOutTheActiveModuleAndForgetsGoneModules)
{
    TYLPluginInfo edit = module("com.x.edit", QStringLiteral("Editor"));
    edit.personalities = {personality("p.develop", QStringLiteral("Hush Develop"))};
    const TYLPluginInfo browse
        = module(ZNNDService::kZNTYLPluginIDBrowse, QStringLiteral("Browse"), QString(), kTYLPluginEnvironmentBrowse);
    ASSERT_TRUE(quickExportTestSettings());
    ELSettings::sharedInstance()->setLastQuickExportAfterSaving(QStringLiteral("com.x.gone"));

    struct Case {
        const char *what;
        std::string active;
        QStringList items;
    } cases[] = {
        {"from the editor", "com.x.edit",
            {QStringLiteral("Do Nothing"), QString(), QStringLiteral("Browse"), QString(), QStringLiteral("Resize")}},
        {"from browse", ZNNDService::kZNTYLPluginIDBrowse,
            {QStringLiteral("Do Nothing"), QString(), QStringLiteral("Develop"), QString(), QStringLiteral("Browse"),
                QString(), QStringLiteral("Resize")}},
    };
    for (const Case &c : cases) {
        useModules({edit, browse, module("com.x.resize", QStringLiteral("Resize"))}, c.active);
        ELQuickExportDialog dialog(QStringLiteral("Quick Export"), ELQuickExportDocInfo());
        auto *combo = dialog.findChild<VemoLabeledComboWidget *>(QStringLiteral("mAfterSavingComboBox"));
        ASSERT_TRUE(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        EXPECT_EQ(items, c.items) << c.what;
        // The remembered module is not loaded any more.
        EXPECT_EQ(combo->currentData().toString(), QStringLiteral("do-nothing")) << c.what;
    }

    ELQuickExportDocInfo hidden;
    hidden.afterSavingOffered = false;
    ELQuickExportDialog dialog(QStringLiteral("Quick Export"), hidden);
    EXPECT_TRUE(dialog.findChild<VemoLabeledComboWidget *>(QStringLiteral("mAfterSavingComboBox"))->isHidden());
    ELSettings::sharedInstance()->setLastQuickExportAfterSaving(QStringLiteral("do-nothing"));
}
