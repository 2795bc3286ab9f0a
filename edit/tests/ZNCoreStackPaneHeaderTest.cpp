// What frames a filter pane's controls: the header's switch, rename, reset
// and remove (each one undo step whose undo restores the bundle), the
// overflow menu, the options tabs with the "Opacity" sub-pane bound to the
// bundle's blending opacity, the mask button's hover preview and
// thumbnail, and the target presentation.
//
// With HD_VIEW_SHOTS set to a folder, the denoise pane in its container
// is saved there (denoise-pane-header.png) for a person to look at.

#include "ZNCoreStackPaneTestSupport.h"

#include "edit/controller/PCController.h"
#include "edit/emitter/PCEmitter.h"
#include "edit/masking/ZNCoreStackMaskView.h"
#include "edit/module/PCDebugOptions.h"
#include "edit/panes/IPCEditorMasking.h"
#include "edit/panes/ZNCoreStackOptionsWidget.h"
#include "platform/core/IZNPreferences.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/testing/WaitFor.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/IVemoPanePreferences.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPaneHeader.h"
#include "platform/widgets/VemoTabbedWidget.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtGui/QEnterEvent>
#include <QtWidgets/QMenu>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

// The application settings as the host hands them out: only what is set
// here is served.
class TestPreferences : public IZNPreferences
{
public:
    QHash<QString, bool> flags;

    int setBoolValue(const QString &key, bool value) override
    {
        flags[key] = value;
        return 0;
    }
    int boolValue(const QString &key, bool &value) override
    {
        if (!flags.contains(key))
            return 1025;
        value = flags.value(key);
        return 0;
    }
    int setExploreKeyValue(const QString &, const ZNExploreKey &) override { return 1025; }
    int setStringValue(const QString &, const QString &) override { return 1025; }
    int setIntValue(const QString &, uint32_t) override { return 1025; }
    int intValue(const QString &, int &) override { return 1025; }
    int stringValue(const QString &, QString &) override { return 1025; }
    int exploreKeyValue(const QString &, ZNExploreKey &) override { return 1025; }
    void beginChanges() override {}
    void endChanges() override {}
};

class TestHost : public TYLHost
{
public:
    QStringList features;
    TestPreferences preferences;

    void trackFeature(const QString &feature) override { features.append(feature); }
    IZNPreferences *settingsWrapper() override { return &preferences; }
};

// The editor's controller with the view's mask preview of its own.
class TestEditor : public PCController, public IPCEditorMasking
{
public:
    using PCController::PCController;

    ZNCoreViewMaskPreview preview;
    bool showMask = false;
    int previewChanges = 0;
    int blendingShown = 0;

    void startMaskPainting(bool) override {}
    void showBlendingOptions() override { ++blendingShown; }
    QMenu *maskContextMenu() override { return nullptr; }
    ZNCoreViewMaskPreview maskPreview() const override { return preview; }
    void setMaskPreview(const ZNCoreViewMaskPreview &p) override
    {
        preview = p;
        ++previewChanges;
    }
    bool showMaskPreference() const override { return showMask; }
};

// An advanced option of the editor for the length of a scope; afterwards
// it has the value that was in force before.
class ScopedOption
{
public:
    ScopedOption(const char *name, bool PCDebugOptions::*value, bool on)
        : mName(s(name)), mWas(pcDebugOptions().*value)
    {
        ZNConfig *config = ZNConfig::sharedInstance();
        config->setValueBool(kGroup, mName, on);
        applyDebugLogConfig(config);
    }
    ~ScopedOption()
    {
        ZNConfig *config = ZNConfig::sharedInstance();
        config->setValueBool(kGroup, mName, mWas);
        applyDebugLogConfig(config);
    }

private:
    inline static const QString kGroup = QStringLiteral("process_module");
    QString mName;
    bool mWas = false;
};

// A pane with a tab of its own before the Adjustments tab.
class ExtraTabPane : public DenoiseTestPane
{
public:
    ExtraTabPane() : DenoiseTestPane(false) {}
    bool wantsOptionsTabs() const override { return true; }
    QWidget *createExtraOptionsTab(VemoTabbedWidget *tabs) override { return new QWidget(tabs); }
    QString extraOptionsTabName() const override { return QStringLiteral("textTab"); }
    QString extraOptionsTabTitle() const override { return QStringLiteral("Text"); }
};

// An effect's pane: no controls of its own, so its descriptor is empty; the
// opacity row is bound all the same.
class EffectTestPane : public DenoiseTestPane
{
public:
    EffectTestPane() : DenoiseTestPane(false) {}
    int bindBundle(const ZNCoreStackPaneSetup &setup) override
    {
        int result = ZNCoreStackPane::bindBundle(setup);
        if (!result)
            result = loadControlDescriptorsJson(bundle(), "[]");
        if (!result)
            result = updateControlsFromBundle();
        return result;
    }
};

// A denoise pane that asks for the options tabs without blending options.
class TabsOnlyPane : public DenoiseTestPane
{
public:
    TabsOnlyPane() : DenoiseTestPane(false) {}
    bool wantsOptionsTabs() const override { return true; }
};

QStringList actionTexts(ZNCoreStackPane &pane)
{
    QMenu menu;
    pane.populateOverflowMenu(&menu);
    QStringList texts;
    for (QAction *action : menu.actions())
        texts.append(action->text());
    return texts;
}

// One editor on one stack: the denoise bundle (given blending options, as
// the pane shows them) and an effect with blending options and a mask.
class PaneOnStack : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_NE(ZNConfig::sharedInstance(), nullptr);
        editor.initialize(&host, nullptr, nullptr, true);
        denoise = stack->denoiseAIBundle();
        ASSERT_TRUE(denoise);
        stack->setNodeEnabled(denoise, true);
        ZNCoreStackItem *blending = nullptr;
        ASSERT_EQ(ZNCoreStackItem::create(s(PCModel::kItemBlendingOptions), &blending), 0);
        denoise->addStackItem(blending);
        blending->Release();

        ZNCoreStackGroup *effects = stack->ensureGroup(s(PCModel::kGroupEffects));
        ZNCoreStackBundle *made = nullptr;
        ASSERT_EQ(stack->createBundle(s(PCModel::kGroupEffects), s(PCModel::kBundleVignette), &made), 0);
        ASSERT_EQ(stack->insertBundle(effects, made, -1), 0);
        vignette = made;
        made->Release();
    }

    ZNCoreStackPaneSetup setupFor(ZNCoreStackBundle *bundle)
    {
        ZNCoreStackPaneSetup setup;
        setup.node = bundle;
        setup.stackCtrlr = stack.get();
        setup.undoStack = &undo;
        setup.moduleCtrlr = &editor;
        return setup;
    }

    // The pane in a container with its header widgets, as a pane column
    // shows it.
    template <typename Pane>
    Pane *show(std::unique_ptr<Pane> made, ZNCoreStackBundle *bundle)
    {
        Pane *pane = made.get();
        EXPECT_EQ(pane->bindBundle(setupFor(bundle)), 0);
        container = std::make_unique<VemoPane>();
        container->setBody(made.release());
        container->setLeftHeaderWidget(pane->createLeftHeaderWidget());
        container->setRightHeaderWidget(pane->createRightHeaderWidget());
        pane->setHeaderName(bundle->displayName());
        container->resize(320, 420);
        container->show();
        return pane;
    }

    ZNCoreStackItem *blendingOf(ZNCoreStackBundle *bundle) const
    {
        return bundle->stackItemWithClassID(s(PCModel::kItemBlendingOptions));
    }

    TYLUndoStack undo;
    TestHost host;
    TestEditor editor{&undo};
    ZNRef<PCStackCtrlr> stack{new PCStackCtrlr};
    ZNCoreStackBundleDenoiseAI *denoise = nullptr;
    ZNCoreStackBundle *vignette = nullptr;
    std::unique_ptr<VemoPane> container;
};

// ---------------------------------------------------------------------------
// Header commands

TEST_F(PaneOnStack, EachHeaderCommandIsOneUndoStepWhoseUndoRestoresTheBundle)
{
    auto *pane = show(std::make_unique<DenoiseTestPane>(), denoise);
    pane->setHeaderNameEditable(true);
    const QString className = denoise->bundleName();

    const struct {
        const char *name;
        std::function<void()> prepare;
        std::function<void()> act;
        QString undoText;
        std::function<void()> after;
    } cases[] = {
        {"switching off", nullptr, [&] { pane->header()->onOffCheckbox()->click(); },
         className + QStringLiteral(": Off"),
         [&] {
             EXPECT_FALSE(denoise->enabled());
             EXPECT_FALSE(pane->isEnabled()) << "the controls of a filter switched off are disabled";
             EXPECT_EQ(host.features, QStringList{QStringLiteral("Disable pane ") + className});
         }},
        {"switching on", nullptr, [&] { pane->header()->onOffCheckbox()->click(); },
         className + QStringLiteral(": On"),
         [&] {
             EXPECT_TRUE(denoise->enabled());
             EXPECT_TRUE(pane->isEnabled());
             EXPECT_EQ(host.features, QStringList{QStringLiteral("Enable pane ") + className});
         }},
        {"renaming", nullptr, [&] { emit pane->header()->headerNameEdited(QStringLiteral("Night shots")); },
         QStringLiteral("Name Changed from %1 to Night shots").arg(className),
         [&] {
             EXPECT_EQ(denoise->optionalBundleName(), QStringLiteral("Night shots"));
             EXPECT_EQ(pane->headerName(), QStringLiteral("Night shots"));
         }},
        {"renaming to the class's name",
         [&] { denoise->setOptionalBundleName(QStringLiteral("Night shots")); },
         [&] { emit pane->header()->headerNameEdited(className); },
         QStringLiteral("Name Changed from Night shots to %1").arg(className),
         [&] {
             EXPECT_TRUE(denoise->optionalBundleName().isEmpty()) << "no user name: the header follows the class";
             denoise->setBundleName(QStringLiteral("Renamed class"));
             pane->updateHeaderName();
             EXPECT_EQ(pane->headerName(), QStringLiteral("Renamed class"));
             denoise->setBundleName(className);
         }},
        {"reset", [&] { denoise->denoiseItem()->setParamFloat(key("LumaAmount"), 0.9f); },
         [&] { pane->resetButton()->click(); },
         QStringLiteral("Reset %1").arg(className),
         [&] { EXPECT_FLOAT_EQ(denoise->denoiseItem()->paramFloat(key("LumaAmount")), 0.5f); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        undo.clear();
        host.features.clear();
        if (c.prepare)
            c.prepare();
        // As the pane controller does on the model's notifications.
        pane->updateControlsFromBundle();
        const auto before = stateOf(denoise);

        c.act();

        ASSERT_EQ(undo.count(), 1);
        EXPECT_EQ(undo.text(0), c.undoText);
        c.after();
        const auto after = stateOf(denoise);
        EXPECT_FALSE(sameState(after, before));
        undo.undo();
        EXPECT_TRUE(sameState(stateOf(denoise), before));
        undo.redo();
        EXPECT_TRUE(sameState(stateOf(denoise), after));
    }
}

TEST_F(PaneOnStack, RemovalIsOneUndoStepOfARemovableBundleOnly)
{
    auto *pane = show(std::make_unique<EffectTestPane>(), vignette);
    ZNCoreStackGroup *effects = ZNCoreStackGroupFromBundle(vignette);
    ASSERT_TRUE(pane->removeButton());
    pane->removeButton()->click();
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(effects->indexOfNode(vignette), -1);
    undo.undo();
    EXPECT_EQ(effects->indexOfNode(vignette), 0);

    // A permanent bundle cannot go: no button, no entry, no command.
    DenoiseTestPane permanent;
    ASSERT_EQ(permanent.bindBundle(setupFor(denoise)), 0);
    std::unique_ptr<QWidget> right(permanent.createRightHeaderWidget());
    EXPECT_FALSE(permanent.removeButton()->isVisibleTo(right.get()));
    EXPECT_FALSE(actionTexts(permanent).contains(QStringLiteral("Remove")));
    undo.clear();
    permanent.onDeleteClicked();
    EXPECT_EQ(undo.count(), 0);
    EXPECT_EQ(ZNCoreStackGroupFromBundle(denoise)->indexOfNode(denoise), 0);
}

TEST_F(PaneOnStack, OverflowMenuOffersWhatTheBundleAllows)
{
    const struct {
        const char *name;
        ZNCoreStackBundle *bundle;
        QStringList entries;
    } cases[] = {
        {"an effect", vignette, {QStringLiteral("Reset"), QStringLiteral("Remove"), QStringLiteral("Blending")}},
        {"a permanent filter", denoise, {QStringLiteral("Reset"), QStringLiteral("Blending")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DenoiseTestPane pane(false);
        ASSERT_EQ(pane.bindBundle(setupFor(c.bundle)), 0);
        EXPECT_EQ(actionTexts(pane), c.entries);
    }

    // "Blending" makes the bundle the target and asks for the options.
    DenoiseTestPane pane(false);
    ASSERT_EQ(pane.bindBundle(setupFor(vignette)), 0);
    pane.onBlendingOptionsClicked();
    EXPECT_EQ(stack->targetBundle(), vignette);
    EXPECT_EQ(editor.blendingShown, 1);
}

// ---------------------------------------------------------------------------
// Options tabs

TEST_F(PaneOnStack, OptionsTabsHoldTheFormWithTheOpacityRowFirst)
{
    // A denoise bundle as the model makes it: without blending options.
    ZNRef<PCStackCtrlr> plain(new PCStackCtrlr);
    const struct {
        const char *name;
        std::function<std::unique_ptr<DenoiseTestPane>()> make;
        ZNCoreStackBundle *bundle;
        QStringList tabs;
        bool opacityRow;
    } cases[] = {
        {"a filter with blending options", [] { return std::make_unique<DenoiseTestPane>(); }, denoise,
         {s("adjustmentsTab"), s("maskingTab"), s("blendingTab")}, true},
        {"a pane with a tab of its own", [] { return std::make_unique<ExtraTabPane>(); }, vignette,
         {s("textTab"), s("adjustmentsTab"), s("maskingTab"), s("blendingTab")}, true},
        {"a pane that wants the tabs without blending options", [] { return std::make_unique<TabsOnlyPane>(); },
         plain->denoiseAIBundle(), {s("adjustmentsTab"), s("maskingTab"), s("blendingTab")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZNCoreStackBundle *bundle = c.bundle;
        std::unique_ptr<DenoiseTestPane> pane = c.make();
        QWidget *luma = pane->luma;
        ZNCoreStackPaneSetup setup = setupFor(bundle);
        setup.stackCtrlr = bundle->stackCtrlr();
        ASSERT_EQ(pane->bindBundle(setup), 0);

        VemoTabbedWidget *tabs = pane->optionsTabs();
        ASSERT_TRUE(tabs);
        EXPECT_EQ(tabs->objectName(), s("blendingAndMaskingOptionsTabWidget"));
        EXPECT_EQ(tabs->keys(), c.tabs);
        EXPECT_EQ(tabs->selectedKey(), c.tabs.first()) << "the first tab shows first";
        QWidget *adjustments = tabs->page(s("adjustmentsTab"));
        ASSERT_TRUE(adjustments);
        EXPECT_TRUE(adjustments->isAncestorOf(luma)) << "the pane's form moved into the Adjustments tab";
        EXPECT_EQ(tabs->page(s("maskingTab")), pane->maskView());

        auto *opacity = pane->findChild<VemoSubPane *>(s("blendingAndMaskingOptionsPane"));
        EXPECT_EQ(opacity != nullptr, c.opacityRow);
        if (opacity) {
            EXPECT_EQ(opacity->headerTitle(), s("Opacity"));
            EXPECT_FALSE(opacity->isPaneExpanded());
            EXPECT_EQ(adjustments->layout()->indexOf(opacity), 0);
            EXPECT_TRUE(opacity->isAncestorOf(pane->optionsWidget()->opacitySlider()));
        } else {
            EXPECT_TRUE(pane->optionsWidget()->isHidden());
        }
    }
}

TEST_F(PaneOnStack, TheTabAreaFollowsTheOpacityPaneAndTheSelectedTab)
{
    auto *pane = show(std::make_unique<DenoiseTestPane>(), denoise);
    QList<int> increments;
    QObject::connect(pane, &VemoPaneControlsWidget::heightIncremented, [&](int delta) { increments.append(delta); });
    auto *opacity = pane->findChild<VemoSubPane *>(s("blendingAndMaskingOptionsPane"));
    ASSERT_TRUE(opacity);

    const int folded = pane->optionsAreaHeight();
    opacity->setPaneExpanded(true);
    const int unfolded = pane->optionsAreaHeight();
    EXPECT_GT(unfolded, folded);
    ASSERT_EQ(increments.size(), 1);
    EXPECT_EQ(increments.last(), unfolded - folded);

    // The nearly empty Masking tab is shorter than the controls.
    pane->selectMaskingTab();
    EXPECT_EQ(pane->optionsTabs()->selectedKey(), s("maskingTab"));
    EXPECT_LT(pane->optionsAreaHeight(), unfolded);
    EXPECT_EQ(increments.size(), 2);
}

TEST_F(PaneOnStack, TheOpacityRowEditsTheBlendingOpacityInOneCommand)
{
    auto *pane = show(std::make_unique<EffectTestPane>(), vignette);
    pane->findChild<VemoSubPane *>(s("blendingAndMaskingOptionsPane"))->setPaneExpanded(true);
    VemoHSliderEditWidget *opacity = pane->optionsWidget()->opacitySlider();
    ZNCoreStackPaneItemDesc *record = pane->findRegionItem(opacity);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->stackItem(), blendingOf(vignette));
    EXPECT_EQ(opacity->maximum(), 100);
    QCoreApplication::processEvents();

    const struct {
        const char *name;
        std::function<void()> gesture;
        float opacity;
    } cases[] = {
        {"a typed value", [&] { typeAndCommit(opacity->lineEdit(), QStringLiteral("40")); }, 0.4f},
        {"a drag", [&] { drag(opacity->slider(), {90, 80, 70, 60}); }, 0.6f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        undo.clear();
        blendingOf(vignette)->setParamFloat(key("BlendingOptionsOpacity"), 1.0f);
        pane->updateControlsFromBundle();

        c.gesture();

        ASSERT_EQ(undo.count(), 1);
        EXPECT_EQ(undo.text(0), QStringLiteral("Opacity: %1").arg(int(c.opacity * 100)));
        EXPECT_FLOAT_EQ(blendingOf(vignette)->paramFloat(key("BlendingOptionsOpacity")), c.opacity);
        undo.undo();
        EXPECT_FLOAT_EQ(blendingOf(vignette)->paramFloat(key("BlendingOptionsOpacity")), 1.0f);
    }
}

// The opacity pane's folding is kept for every pane under one name.
class RecordingPanePreferences : public IVemoPanePreferences
{
public:
    QHash<QString, bool> expanded;
    bool isPaneUserHidden(const QString &) const override { return false; }
    void setPaneUserHidden(const QString &, bool) override {}
    void setPaneExpanded(const QString &group, const QString &paneName, bool e) override
    {
        expanded[group + QLatin1Char('/') + paneName] = e;
    }
    bool paneExpanded(const QString &group, const QString &paneName, bool &e) const override
    {
        const auto it = expanded.find(group + QLatin1Char('/') + paneName);
        if (it == expanded.end())
            return false;
        e = *it;
        return true;
    }
};

TEST_F(PaneOnStack, TheOpacityPaneKeepsItsFoldingInThePanePreferences)
{
    ZNRef<RecordingPanePreferences> preferences(new RecordingPanePreferences);
    const QString kept = s("denoiseTestPane/blendingAndMaskingOptionsPane");
    preferences->expanded[kept] = true;
    DenoiseTestPane pane;
    pane.setPreferences(preferences.get());
    ASSERT_EQ(pane.bindBundle(setupFor(denoise)), 0);
    auto *opacity = pane.findChild<VemoSubPane *>(s("blendingAndMaskingOptionsPane"));
    ASSERT_TRUE(opacity);
    pane.show();
    ASSERT_TRUE(hdWaitFor([opacity] { return opacity->isPaneExpanded(); }, 2000)) << "the kept state applies";
    opacity->setPaneExpanded(false);
    EXPECT_FALSE(preferences->expanded.value(kept));
    EXPECT_EQ(pane.maskView()->preferencePaneName(), s("ZNCoreStackPane/Masking"));
}

// ---------------------------------------------------------------------------
// Mask button

void enter(QWidget *w)
{
    const QPointF centre(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent event(centre, centre, w->mapToGlobal(centre));
    QApplication::sendEvent(w, &event);
}

void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

TEST_F(PaneOnStack, MaskButtonHoverPreviewsTheMaskWhenTheSettingAllows)
{
    const ScopedOption logging("log_mask_preview_hover", &PCDebugOptions::logMaskPreviewHover, true);
    auto *pane = show(std::make_unique<EffectTestPane>(), vignette);
    ASSERT_EQ(vignette->makeMask(), 0);
    VemoMaskToolButton *button = pane->maskButton();
    ASSERT_TRUE(button);
    button->setEnterDelay(1);

    using Preview = ZNCoreViewMaskPreview;
    const struct {
        const char *name;
        bool setting;
        bool showMask;
        int modeBefore;
        bool waitForDelay;
        bool previews;
        int modeDuring;
        const char *logLine;
    } cases[] = {
        {"setting on", true, false, Preview::kModeNone, true, true, Preview::kModeNone, "composite-request bundle="},
        {"setting on, the mask alone on show", true, true, Preview::kModeMask, true, true, Preview::kModeOverlay,
         "composite-request bundle="},
        {"setting on, the mask over the photo on show", true, true, Preview::kModeOverlay, true, false,
         Preview::kModeOverlay, "composite-request-skipped enabled=1"},
        {"setting off", false, false, Preview::kModeNone, true, false, Preview::kModeNone,
         "composite-request-skipped enabled=0"},
        {"left before the delay", true, false, Preview::kModeNone, false, false, Preview::kModeNone,
         "composite-enter bundle="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.preferences.flags[s(ZNPreferenceKeys::kShowMaskPreviewHover)] = c.setting;
        editor.showMask = c.showMask;
        editor.preview = Preview();
        editor.preview.setMode(c.modeBefore);
        editor.previewChanges = 0;
        ZNLogCapture::clear();
        ZNLogCapture::start();

        button->setEnterDelay(c.waitForDelay ? 1 : 60000);
        enter(button);
        if (c.waitForDelay)
            ASSERT_TRUE(hdWaitFor([button] { return !button->isEnterDelayPending(); }, 2000));
        EXPECT_EQ(pane->hoverPreviewActive(), c.previews);
        EXPECT_EQ(editor.preview.isCompositeMaskPreview(), c.previews);
        if (c.previews)
            EXPECT_EQ(editor.preview.bundle(), vignette);
        EXPECT_EQ(editor.preview.mode(), c.modeDuring);
        leave(button);
        ZNLogCapture::stop();

        EXPECT_FALSE(pane->hoverPreviewActive());
        EXPECT_FALSE(editor.preview.isCompositeMaskPreview());
        EXPECT_EQ(editor.preview.mode(), c.modeBefore) << "the view's mode is back";
        EXPECT_EQ(editor.previewChanges, c.previews ? 2 : 0);
        EXPECT_FALSE(ZNLogCapture::lines().filter(s("MaskPreviewHover: ") + s(c.logLine)).isEmpty());
        if (c.previews)
            EXPECT_FALSE(ZNLogCapture::lines().filter(s("MaskPreviewHover: composite-clear")).isEmpty());
    }
    host.preferences.flags.clear();
}

class ThreadRecorder : public IPCDeferredJobListener
{
public:
    QList<QThread *> threads;
    void jobCompleted(PCDeferredJob *job) override
    {
        if (job && job->kind() == PCDeferredJob::kMaskThumbnail && !job->pixmap().isNull())
            threads.append(QThread::currentThread());
    }
};

TEST_F(PaneOnStack, ThePlaceholderThumbnailArrivesOnTheGuiThread)
{
    ZNImageRef base = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 16, 12}, 16, 3, kZNImageModelRGB, 0, 0, &base), 0);
    ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(base));
    ZNImageRelease(base);
    stack->setMips(mips.get());
    ThreadRecorder recorder;
    PCDeferredJobMgr::sharedInstance()->addListener(vignette, &recorder);

    // Without a mask the button shows the plain symbol and nothing is made.
    auto *pane = show(std::make_unique<EffectTestPane>(), vignette);
    VemoMaskToolButton *button = pane->maskButton();
    ASSERT_TRUE(button);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->showsPlainIcon());

    ASSERT_EQ(vignette->makeMask(), 0);
    pane->updateMaskThumbnail();
    ASSERT_TRUE(hdWaitFor([button] { return !button->showsPlainIcon(); }, 5000));
    ASSERT_FALSE(recorder.threads.isEmpty());
    for (QThread *thread : recorder.threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());

    // With the thumbnails switched off the plain symbol comes back.
    {
        const ScopedOption thumbnails("pane_thumbnails", &PCDebugOptions::paneThumbnails, false);
        pane->updateMaskThumbnail();
        EXPECT_TRUE(button->showsPlainIcon());
    }
    PCDeferredJobMgr::sharedInstance()->removeListener(vignette, &recorder);
    stack->setMips(nullptr);
}

// ---------------------------------------------------------------------------
// Masking and targeting

TEST_F(PaneOnStack, TheMaskButtonTargetsTheFilterAndOpensItsMask)
{
    auto *pane = show(std::make_unique<EffectTestPane>(), vignette);
    int brushRequests = 0;
    QObject::connect(editor.emitter(), &PCEmitter::selectMaskBrushTool, [&] { ++brushRequests; });
    ASSERT_FALSE(vignette->maskGroup());

    pane->maskButton()->click();

    EXPECT_EQ(stack->targetBundle(), vignette);
    EXPECT_TRUE(vignette->maskGroup());
    EXPECT_EQ(pane->optionsTabs()->selectedKey(), s("maskingTab"));
    EXPECT_EQ(brushRequests, 1) << "an effect's mask is painted";
}

TEST_F(PaneOnStack, TargetPresentationShowsOnTheContainerAndIsLogged)
{
    const ScopedOption logging("log_ui_targeting", &PCDebugOptions::logUITargeting, true);
    auto *pane = show(std::make_unique<EffectTestPane>(), vignette);
    const struct {
        int presentation;
        int selection;
        const char *line;
    } cases[] = {
        {1, VemoFramePane::SelectionTarget, "previous=0 requested=1"},
        {2, VemoFramePane::SelectionContainsTarget, "previous=1 requested=2"},
        {2, VemoFramePane::SelectionContainsTarget, nullptr},
        {0, VemoFramePane::SelectionNone, "previous=2 requested=0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.presentation);
        ZNLogCapture::clear();
        ZNLogCapture::start();
        pane->setTargetPresentation(c.presentation);
        ZNLogCapture::stop();
        EXPECT_EQ(container->paneSelectionState(), c.selection);
        EXPECT_EQ(pane->maskView()->paneSelectionVisible(), c.presentation == 1);
        const QStringList lines = ZNLogCapture::lines().filter(s("Filter targeting: pane presentation"));
        if (!c.line) {
            EXPECT_TRUE(lines.isEmpty()) << "an unchanged presentation is not logged";
            continue;
        }
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(s("bundle=%1 %2").arg(vignette->classID(), s(c.line)))) << lines.first().toStdString();
    }
}

// ---------------------------------------------------------------------------
// The pane as a person sees it.

TEST_F(PaneOnStack, DenoisePaneWithItsHeaderTabsAndOpacity)
{
    auto *pane = show(std::make_unique<DenoiseTestPane>(), denoise);
    auto *opacity = pane->findChild<VemoSubPane *>(s("blendingAndMaskingOptionsPane"));
    ASSERT_TRUE(opacity);
    opacity->setPaneExpanded(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->header()->isVisible());
    EXPECT_TRUE(pane->header()->isOnOffVisible());
    EXPECT_TRUE(pane->maskButton() && pane->maskButton()->isVisible());
    EXPECT_TRUE(pane->resetButton() && pane->resetButton()->isVisible());
    EXPECT_TRUE(pane->optionsTabs()->isVisible());
    EXPECT_TRUE(pane->optionsWidget()->opacitySlider()->isVisible());
    EXPECT_TRUE(pane->isEnabled());

    const char *dir = std::getenv("HD_VIEW_SHOTS");
    if (dir && *dir) {
        container->adjustSize();
        QCoreApplication::processEvents();
        container->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("denoise-pane-header.png")));
    }
}

} // namespace
