// The preset and filter browsers show a model adapter's categories and
// presets; the controller loads the adapter into a browser and reports the
// containers entered; the facade answers for a browser that may be gone.

#include "platform/qtcore/ZNNDModelAdapter.h"
#include "platform/qtcore/ZNNDStylesModelAdapter.h"
#include "platform/widgets/VemoFilterBrowser.h"
#include "platform/widgets/VemoPresetBrowser.h"
#include "platform/widgets/VemoPresetBrowserController.h"
#include "platform/widgets/VemoPresetBrowserFacade.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

namespace {

ZNExploreKey folderKey(const char *path)
{
    ZNExploreKey key;
    key.set(path, true, false, ZNExploreKey::kKeyOriginLocal);
    return key;
}

QStringList shown(const VemoPresetBrowser &browser)
{
    QStringList texts;
    for (int row = 0; row < browser.view()->count(); ++row)
        texts.append(browser.view()->item(row)->text());
    return texts;
}

// A preset folder with Landscape (Dusk, Noon; sub-category Coast with Fog)
// and Portrait (Soft).
class Browsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        for (const char *file : {"Landscape/Noon.cvhush", "Landscape/Dusk.cvhush", "Landscape/Coast/Fog.cvhush",
                                 "Portrait/Soft.cvhush"})
            put(QString::fromLatin1(file));
        adapter.setPresetFolders({mDir.path()});
        adapter.reload();
    }
    void put(const QString &relative)
    {
        const QString path = QDir(mDir.path()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir mDir;
    ZNNDModelAdapter adapter{nullptr};
};

TEST_F(Browsers, EntersAStoredCategoryAndReportsEachChange)
{
    VemoPresetBrowser browser;
    browser.setModel(&adapter);
    QList<ZNExploreKey> changes;
    QObject::connect(&browser, &VemoPresetBrowser::categoryChanged,
                     [&](const ZNExploreKey &key) { changes.append(key); });
    EXPECT_EQ(shown(browser), QStringList({"Landscape", "Portrait"})); // top level

    // The settings store keeps the key as text; read back it still enters.
    const ZNExploreKey stored = ZNExploreKey::fromVariant(folderKey("Landscape").toVariant());
    ASSERT_TRUE(browser.enterCategory(stored));
    EXPECT_EQ(browser.currentCategory(), folderKey("Landscape"));
    EXPECT_EQ(shown(browser), QStringList({"Coast", "Dusk", "Noon"}));
    ASSERT_EQ(browser.categoryView()->selectedItems().size(), 1);
    EXPECT_EQ(browser.categoryView()->selectedItems().first()->text(0), QStringLiteral("Landscape"));
    EXPECT_TRUE(browser.enterCategory(stored)); // already there: no new report
    EXPECT_FALSE(browser.enterCategory(folderKey("Nowhere")));
    EXPECT_EQ(browser.currentCategory(), folderKey("Landscape"));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], folderKey("Landscape"));

    // Activating a category tile enters it; back goes to the parent.
    browser.view()->setCurrentRow(0);
    emit browser.view()->itemActivated(browser.view()->item(0));
    QApplication::processEvents();
    EXPECT_EQ(browser.currentCategory(), folderKey("Landscape/Coast"));
    EXPECT_EQ(shown(browser), QStringList({"Fog"}));
    browser.findChild<QToolButton *>(QStringLiteral("mBackButton"))->click();
    EXPECT_EQ(browser.currentCategory(), folderKey("Landscape"));

    // Choosing a category in the tree enters it too.
    for (QTreeWidgetItemIterator it(browser.categoryView()); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Portrait"))
            browser.categoryView()->setCurrentItem(*it);
    EXPECT_EQ(browser.currentCategory(), folderKey("Portrait"));

    // A category that disappears on reload sends the browser to the top.
    QDir(QDir(mDir.path()).filePath("Portrait")).removeRecursively();
    adapter.reload();
    EXPECT_FALSE(browser.currentCategory().isValid());
    EXPECT_EQ(shown(browser), QStringList({"Landscape"}));
    EXPECT_EQ(changes.size(), 5);
    EXPECT_FALSE(changes.last().isValid());
}

TEST_F(Browsers, SelectsPresetsById)
{
    VemoPresetBrowser browser;
    browser.setModel(&adapter);
    browser.enterCategory(folderKey("Landscape"));
    QList<QByteArray> selected;
    QObject::connect(&browser, &VemoPresetBrowser::presetSelected, [&](const QByteArray &id) { selected.append(id); });
    EXPECT_TRUE(browser.selectedPreset().isEmpty());
    EXPECT_TRUE(browser.selectPreset("Landscape/Noon.cvhush"));
    EXPECT_EQ(browser.selectedPreset(), QByteArray("Landscape/Noon.cvhush"));
    EXPECT_EQ(selected, QList<QByteArray>({"Landscape/Noon.cvhush"}));
    EXPECT_FALSE(browser.selectPreset("Portrait/Soft.cvhush")); // not in this category
    browser.view()->setCurrentRow(0); // the Coast tile is no preset
    EXPECT_TRUE(browser.selectedPreset().isEmpty());
}

TEST_F(Browsers, ViewModes)
{
    VemoPresetBrowser presets;
    VemoFilterBrowser filters;
    VemoFilterBrowser listOnly(nullptr, {}, true);
    const struct
    {
        VemoPresetBrowser *browser;
        int asked;
        int expected;
    } cases[] = {
        {&presets, 1, VemoPresetBrowser::kViewModeList},
        {&presets, 0, VemoPresetBrowser::kViewModeThumbnails},
        {&presets, 7, VemoPresetBrowser::kViewModeThumbnails}, // unknown: unchanged
        {&filters, 1, VemoPresetBrowser::kViewModeList},
        {&listOnly, 0, VemoPresetBrowser::kViewModeList},
    };
    for (const auto &c : cases) {
        c.browser->setViewMode(c.asked);
        EXPECT_EQ(c.browser->viewMode(), c.expected) << c.browser->objectName().toStdString() << " " << c.asked;
        EXPECT_EQ(c.browser->view()->viewMode(),
                  c.expected == VemoPresetBrowser::kViewModeList ? QListView::ListMode : QListView::IconMode);
    }

    // The grid setting sizes the thumbnails; a column count shares the width.
    presets.setGridSetting(7);
    const QSize medium = presets.view()->iconSize();
    presets.setGridSetting(2);
    EXPECT_LT(presets.view()->iconSize().width(), medium.width());
    presets.setGridSetting(40);
    EXPECT_EQ(presets.gridSetting(), 15);
    presets.resize(300, 600);
    presets.show();
    QApplication::processEvents();
    presets.setColumnMode(2);
    const int viewport = presets.view()->viewport()->width();
    EXPECT_LE(presets.view()->gridSize().width() * 2, viewport);
    EXPECT_GT(presets.view()->gridSize().width() * 3, viewport);
}

TEST_F(Browsers, ControllerLoadsItsKindAndReportsContainers)
{
    ZNNDStylesModelAdapter styles(nullptr);
    VemoPresetBrowser browser;
    VemoFilterBrowser filterBrowser;
    const struct
    {
        ZNNDModelAdapter *adapter;
        VemoPresetBrowser *browser;
        int kind;
        int expected;
    } cases[] = {
        {&adapter, &browser, ZNNDModelAdapter::kModelKindPresets, 0},
        {&adapter, &browser, ZNNDModelAdapter::kModelKindStyles, 1025},
        {&styles, &filterBrowser, ZNNDModelAdapter::kModelKindStyles, 0},
        {nullptr, &browser, ZNNDModelAdapter::kModelKindPresets, 1026},
        {&adapter, nullptr, ZNNDModelAdapter::kModelKindPresets, 1026},
    };
    for (const auto &c : cases) {
        VemoPresetBrowserController controller(2, c.browser ? c.browser->view() : nullptr, c.adapter, true, c.browser);
        EXPECT_EQ(controller.addModel(c.kind), c.expected) << c.kind;
        if (c.expected == 0)
            EXPECT_EQ(c.browser->model(), c.adapter);
    }

    VemoPresetBrowser fresh;
    VemoPresetBrowserController controller(3, fresh.view(), &adapter, false, &fresh);
    controller.setPluginID(QStringLiteral("com.corvel.hushdesk"));
    EXPECT_EQ(fresh.columnMode(), 3);
    ASSERT_EQ(controller.addModel(ZNNDModelAdapter::kModelKindPresets), 0);
    QStringList activated;
    QObject::connect(&controller, &VemoPresetBrowserController::activateContainerSignal, [&](const ZNExploreKey &key) {
        activated.append(controller.model()->label(key, ZNNDModelAdapter::kLabelDisplayName));
    });
    fresh.enterCategory(folderKey("Landscape/Coast"));
    fresh.showTopLevelCategories(); // the top level is no container
    EXPECT_EQ(activated, QStringList({"Coast"}));
}

TEST_F(Browsers, FacadeOutlivesItsBrowser)
{
    auto *browser = new VemoPresetBrowser;
    browser->setModel(&adapter);
    QObject context;
    auto *facade = new VemoPresetBrowserFacade(browser, &context);
    EXPECT_EQ(facade->assetContext(), &context);
    facade->setDisplayProfile(QStringLiteral("Studio Display"));
    EXPECT_EQ(browser->displayProfileName(), QStringLiteral("Studio Display"));
    browser->enterCategory(folderKey("Portrait"));
    browser->selectPreset("Portrait/Soft.cvhush");
    EXPECT_EQ(facade->selectedPreset(), QByteArray("Portrait/Soft.cvhush"));
    EXPECT_EQ(facade->currentCategory(), folderKey("Portrait"));

    facade->AddRef();
    delete browser;
    EXPECT_EQ(facade->browser(), nullptr);
    EXPECT_TRUE(facade->selectedPreset().isEmpty());
    facade->showTopLevelCategories();
    EXPECT_EQ(facade->Release(), 1);
    EXPECT_EQ(facade->Release(), 0);
}

} // namespace
