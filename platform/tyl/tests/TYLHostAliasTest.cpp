// Every other name of a host, filmstrip, leader or asset-manager operation
// reaches the operation it stands for, with its arguments, and hands back
// that operation's answer.

#include "platform/testing/StubFilmstrip.h"
#include "platform/tyl/IFilmstripLeader.h"
#include "platform/tyl/TYLAssetMgr.h"
#include "platform/tyl/TYLFilmstrip.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLNavigatorCtrlr.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Pointers the recording objects answer with; never dereferenced.
template <typename T>
T *marker()
{
    static char byte;
    return reinterpret_cast<T *>(&byte);
}

QString args()
{
    return QString();
}
template <typename... Rest>
QString args(const QVariant &first, const Rest &...rest)
{
    const QString tail = args(rest...);
    return first.toString() + (tail.isEmpty() ? QString() : QStringLiteral(",") + tail);
}

// Records the operations of section 1 that the other names stand for, with
// their arguments; the getters answer with values no default gives.
class RecordingHost : public TYLHost
{
public:
    QStringList calls;
    template <typename... A>
    void record(const char *name, const A &...a)
    {
        calls.append(QStringLiteral("%1(%2)").arg(QLatin1String(name), args(QVariant::fromValue(a)...)));
    }

    QWidget *mainWindow() override { return record(__func__), marker<QWidget>(); }
    QAction *addMenu(QMenu *) override { return record(__func__), marker<QAction>(); }
    void removeMenu(QMenu *) override { record(__func__); }
    void setModuleViewMode(int mode, bool filmstrip) override { record(__func__, mode, filmstrip); }
    int moduleViewMode() const override { return const_cast<RecordingHost *>(this)->record(__func__), 3; }
    ZNCoreViewController *activeViewController() override { return record(__func__), marker<ZNCoreViewController>(); }
    ZNCoreViewControllerNav *navigatorViewController() override
    {
        return record(__func__), marker<ZNCoreViewControllerNav>();
    }
    VemoPresetBrowserFacade *presetBrowserFacade() override
    {
        return record(__func__), marker<VemoPresetBrowserFacade>();
    }
    TYLFilmstrip *filmstrip() override { return record(__func__), marker<TYLFilmstrip>(); }
    TYLNavigatorCtrlr *navigatorCtrlr() override { return record(__func__), marker<TYLNavigatorCtrlr>(); }
    QWidget *rightEditPage() override { return record(__func__), marker<QWidget>(); }
    QWidget *rightResizePage() override { return record(__func__), marker<QWidget>(); }
    QWidget *navigatorRatingWidget() override { return record(__func__), marker<QWidget>(); }
    QWidget *navigatorLikeDislikeWidget() override { return record(__func__), marker<QWidget>(); }
    QWidget *navigatorColorLabelButton() override { return record(__func__), marker<QWidget>(); }
    VemoZoomSliderWidget *smoothZoomSlider() override { return record(__func__), marker<VemoZoomSliderWidget>(); }
    IZNPreferences *settingsWrapper() override { return record(__func__), marker<IZNPreferences>(); }
    TYLToolManager *activeToolManager() override { return record(__func__), marker<TYLToolManager>(); }
    TYLCursorChanger *cursorChanger() override { return record(__func__), marker<TYLCursorChanger>(); }

    bool isLeftTabSelected(const QString &key) const override { return mutableSelf()->record(__func__, key), true; }
    void selectLeftTab(const QString &key) override { record(__func__, key); }
    bool selectLeftTabIfVisible(const QString &key) override { return record(__func__, key), true; }
    void setLeftTabVisible(const QString &key, bool visible) override { record(__func__, key, visible); }
    void setLeftTabsCollapsible(bool collapsible) override { record(__func__, collapsible); }

    void setSidePanelsExpanded(bool expanded) override { record(__func__, expanded); }
    bool isLeftPanelExpanded() const override { return mutableSelf()->record(__func__), false; }
    bool isRightPanelExpanded() const override { return mutableSelf()->record(__func__), false; }
    bool isRightBumperVisible() const override { return mutableSelf()->record(__func__), false; }
    bool showsToolButtonText() const override { return mutableSelf()->record(__func__), false; }
    void setToolButtonTextShown(bool shown) override { record(__func__, shown); }
    void setBreadcrumbBarVisible(bool visible) override { record(__func__, visible); }
    bool isInMainArea(QWidget *) const override { return mutableSelf()->record(__func__), true; }

    void setSecondaryDisplayVisible(bool visible) override { record(__func__, visible); }
    bool isSecondaryWindowVisible() const override { return mutableSelf()->record(__func__), true; }
    void setSecondaryWindowFullScreen(bool fullScreen) override { record(__func__, fullScreen); }
    bool isSecondaryWindowFullScreen() const override { return mutableSelf()->record(__func__), true; }

    void addToolWellButtons(const ToolWellButtons &buttons, const QString &label) override
    {
        record(__func__, int(buttons.size()), label);
    }
    void addNestedToolWellButton(const ToolWellButtons &buttons, const QString &label) override
    {
        record(__func__, int(buttons.size()), label);
    }

    void setShowMask(bool show, bool store) override { record(__func__, show, store); }
    bool showMask() const override { return mutableSelf()->record(__func__), true; }
    void setClippingEnabled(bool enabled) override { record(__func__, enabled); }
    bool isClippingEnabled() const override { return mutableSelf()->record(__func__), true; }
    void enableClippingMask(bool enabled) override { record(__func__, enabled); }
    void setFocusPeakingEnabled(bool enabled) override { record(__func__, enabled); }
    bool isFocusPeakingEnabled() const override { return mutableSelf()->record(__func__), true; }

    void connectPreviewButtons() override { record(__func__); }
    void disconnectPreviewButtons() override { record(__func__); }
    void updatePreviewButton(bool on, bool overlay) override { record(__func__, on, overlay); }
    void setPreviewMode(bool on) override { record(__func__, on); }
    bool previewMode() const override { return mutableSelf()->record(__func__), false; }

    void toggleSoftProof() override { record(__func__); }
    bool isSoftProofEnabled() const override { return mutableSelf()->record(__func__), true; }
    void setSoftProofProfile(const QString &name) override { record(__func__, name); }
    QString softProofProfile() const override { return mutableSelf()->record(__func__), QStringLiteral("Paper"); }
    void setSoftProofIntent(int intent) override { record(__func__, intent); }
    int softProofIntent() const override { return mutableSelf()->record(__func__), 2; }
    void setSoftProofSimulatePaperAndInk(bool simulate) override { record(__func__, simulate); }
    bool softProofSimulatePaperAndInk() const override { return mutableSelf()->record(__func__), true; }
    void setSoftProofGamutCheck(bool check) override { record(__func__, check); }
    bool softProofGamutCheck() const override { return mutableSelf()->record(__func__), true; }

    void setFinishButtonsEnabled(bool enabled) override { record(__func__, enabled); }
    void setResetButtonEnabled(bool enabled) override { record(__func__, enabled); }
    void setFinishButtonsAndModulesEnabled(bool enabled) override { record(__func__, enabled); }
    void setEditingMode(int mode) override { record(__func__, mode); }
    void documentStateChanged() override { record(__func__); }
    void setToolOptionsAutoHide(bool autoHide) override { record(__func__, autoHide); }
    bool toolOptionsAutoHide() const override { return mutableSelf()->record(__func__), true; }
    void showShortcutsDialog() override { record(__func__); }
    void trackFeature(const QString &feature) override { record(__func__, feature); }
    void trackFeatureValue(const QString &feature, int value) override { record(__func__, feature, value); }

private:
    RecordingHost *mutableSelf() const { return const_cast<RecordingHost *>(this); }
};

template <typename Target>
struct AliasCase
{
    const char *alias;
    // Calls the alias; returns its answer as text, empty for none.
    std::function<QString(Target &)> call;
    const char *ran;
    const char *answer;
};

template <typename T>
QString text(T value)
{
    return QVariant::fromValue(value).toString();
}
template <typename T>
QString text(T *value)
{
    return value == marker<T>() ? QStringLiteral("marker") : QStringLiteral("other");
}

using HostCase = AliasCase<TYLHost>;

const HostCase kHostCases[] = {
    {"mainWidget", [](TYLHost &h) { return text(h.mainWidget()); }, "mainWindow()", "marker"},
    {"mainViewController", [](TYLHost &h) { return text(h.mainViewController()); }, "activeViewController()",
     "marker"},
    {"secondViewController", [](TYLHost &h) { return text(h.secondViewController()); },
     "navigatorViewController()", "marker"},
    {"presetBrowser", [](TYLHost &h) { return text(h.presetBrowser()); }, "presetBrowserFacade()", "marker"},
    {"presetPane", [](TYLHost &h) { return text(h.presetPane()); }, "presetBrowserFacade()", "marker"},
    {"photoBrowser", [](TYLHost &h) { return text(h.photoBrowser()); }, "filmstrip()", "marker"},
    {"navigator", [](TYLHost &h) { return text(h.navigator()); }, "navigatorCtrlr()", "marker"},
    {"navigatorController", [](TYLHost &h) { return text(h.navigatorController()); }, "navigatorCtrlr()",
     "marker"},
    {"rightPanel", [](TYLHost &h) { return text(h.rightPanel()); }, "rightEditPage()", "marker"},
    {"panelAreaWidget", [](TYLHost &h) { return text(h.panelAreaWidget()); }, "rightResizePage()", "marker"},
    {"ratingWidget", [](TYLHost &h) { return text(h.ratingWidget()); }, "navigatorRatingWidget()", "marker"},
    {"likeDislikeWidget", [](TYLHost &h) { return text(h.likeDislikeWidget()); }, "navigatorLikeDislikeWidget()",
     "marker"},
    {"colorButton", [](TYLHost &h) { return text(h.colorButton()); }, "navigatorColorLabelButton()", "marker"},
    {"zoomSlider", [](TYLHost &h) { return text(h.zoomSlider()); }, "smoothZoomSlider()", "marker"},
    {"zoomSliderWidget", [](TYLHost &h) { return text(h.zoomSliderWidget()); }, "smoothZoomSlider()", "marker"},
    {"preferences", [](TYLHost &h) { return text(h.preferences()); }, "settingsWrapper()", "marker"},
    {"presetSettingsStore", [](TYLHost &h) { return text(h.presetSettingsStore()); }, "settingsWrapper()",
     "marker"},
    {"toolManager", [](TYLHost &h) { return text(h.toolManager()); }, "activeToolManager()", "marker"},
    {"activeCursorChanger", [](TYLHost &h) { return text(h.activeCursorChanger()); }, "cursorChanger()",
     "marker"},

    {"addModuleMenu", [](TYLHost &h) { return text(h.addModuleMenu(nullptr)); }, "addMenu()", "marker"},
    {"removeModuleMenu", [](TYLHost &h) { return h.removeModuleMenu(nullptr), QString(); }, "removeMenu()", ""},
    {"setViewMode", [](TYLHost &h) { return h.setViewMode(3, true), QString(); }, "setModuleViewMode(3,true)", ""},
    {"viewMode", [](TYLHost &h) { return text(h.viewMode()); }, "moduleViewMode()", "3"},

    {"isTabSelected", [](TYLHost &h) { return text(h.isTabSelected("Presets")); }, "isLeftTabSelected(Presets)",
     "true"},
    {"selectTab", [](TYLHost &h) { return h.selectTab("Filters"), QString(); }, "selectLeftTab(Filters)", ""},
    {"showTab", [](TYLHost &h) { return h.showTab("My Catalogs"), QString(); },
     "selectLeftTabIfVisible(My Catalogs)", ""},
    {"setTabVisible", [](TYLHost &h) { return h.setTabVisible("Filters", false), QString(); },
     "setLeftTabVisible(Filters,false)", ""},
    {"setTabsCollapseMode", [](TYLHost &h) { return h.setTabsCollapseMode(true), QString(); },
     "setLeftTabsCollapsible(true)", ""},

    {"setBothPanelsVisible", [](TYLHost &h) { return h.setBothPanelsVisible(false), QString(); },
     "setSidePanelsExpanded(false)", ""},
    {"isLeftPanelShown", [](TYLHost &h) { return text(h.isLeftPanelShown()); }, "isLeftPanelExpanded()", "false"},
    {"isLeftPanelVisible", [](TYLHost &h) { return text(h.isLeftPanelVisible()); }, "isLeftPanelExpanded()",
     "false"},
    {"leftPanelExpanded", [](TYLHost &h) { return text(h.leftPanelExpanded()); }, "isLeftPanelExpanded()",
     "false"},
    {"isRightPanelShown", [](TYLHost &h) { return text(h.isRightPanelShown()); }, "isRightPanelExpanded()",
     "false"},
    {"isRightPanelVisible", [](TYLHost &h) { return text(h.isRightPanelVisible()); }, "isRightPanelExpanded()",
     "false"},
    {"isRightBumperShown", [](TYLHost &h) { return text(h.isRightBumperShown()); }, "isRightBumperVisible()",
     "false"},
    {"bumperLabelsVisible", [](TYLHost &h) { return text(h.bumperLabelsVisible()); }, "showsToolButtonText()",
     "false"},
    {"setBumperLabelsVisible", [](TYLHost &h) { return h.setBumperLabelsVisible(true), QString(); },
     "setToolButtonTextShown(true)", ""},
    {"showBreadcrumbBar", [](TYLHost &h) { return h.showBreadcrumbBar(false), QString(); },
     "setBreadcrumbBarVisible(false)", ""},
    {"isModuleWidget", [](TYLHost &h) { return text(h.isModuleWidget(nullptr)); }, "isInMainArea()", "true"},

    {"setDualModeShown", [](TYLHost &h) { return h.setDualModeShown(true), QString(); },
     "setSecondaryDisplayVisible(true)", ""},
    {"isDualModeShown", [](TYLHost &h) { return text(h.isDualModeShown()); }, "isSecondaryWindowVisible()", "true"},
    {"setDualModeFullScreen", [](TYLHost &h) { return h.setDualModeFullScreen(true), QString(); },
     "setSecondaryWindowFullScreen(true)", ""},
    {"isDualModeFullScreen", [](TYLHost &h) { return text(h.isDualModeFullScreen()); },
     "isSecondaryWindowFullScreen()", "true"},

    {"addToolGroup", [](TYLHost &h) { return h.addToolGroup({{nullptr, nullptr}}, "Crop"), QString(); },
     "addToolWellButtons(1,Crop)", ""},
    {"addNestedToolGroup", [](TYLHost &h) { return h.addNestedToolGroup({}, "Mask"), QString(); },
     "addNestedToolWellButton(0,Mask)", ""},

    {"setMaskShown", [](TYLHost &h) { return h.setMaskShown(true, false), QString(); }, "setShowMask(true,false)",
     ""},
    {"isMaskShown", [](TYLHost &h) { return text(h.isMaskShown()); }, "showMask()", "true"},
    {"setClippingMaskOn", [](TYLHost &h) { return h.setClippingMaskOn(true), QString(); },
     "setClippingEnabled(true)", ""},
    {"isClippingMaskOn", [](TYLHost &h) { return text(h.isClippingMaskOn()); }, "isClippingEnabled()", "true"},
    {"isClippingShown", [](TYLHost &h) { return text(h.isClippingShown()); }, "isClippingEnabled()", "true"},
    {"setClippingShown", [](TYLHost &h) { return h.setClippingShown(false), QString(); },
     "enableClippingMask(false)", ""},
    {"setFocusPeakingOn", [](TYLHost &h) { return h.setFocusPeakingOn(true), QString(); },
     "setFocusPeakingEnabled(true)", ""},
    {"isFocusPeakingOn", [](TYLHost &h) { return text(h.isFocusPeakingOn()); }, "isFocusPeakingEnabled()", "true"},
    {"isFocusMaskShown", [](TYLHost &h) { return text(h.isFocusMaskShown()); }, "isFocusPeakingEnabled()",
     "true"},

    {"installPreviewControls", [](TYLHost &h) { return h.installPreviewControls(), QString(); },
     "connectPreviewButtons()", ""},
    {"installPreviewOverlay", [](TYLHost &h) { return h.installPreviewOverlay(), QString(); },
     "connectPreviewButtons()", ""},
    {"removePreviewControls", [](TYLHost &h) { return h.removePreviewControls(), QString(); },
     "disconnectPreviewButtons()", ""},
    {"removePreviewOverlay", [](TYLHost &h) { return h.removePreviewOverlay(), QString(); },
     "disconnectPreviewButtons()", ""},
    {"setPreviewButtonState", [](TYLHost &h) { return h.setPreviewButtonState(false, true), QString(); },
     "updatePreviewButton(false,true)", ""},
    {"setPreviewOn", [](TYLHost &h) { return h.setPreviewOn(false), QString(); }, "setPreviewMode(false)", ""},
    {"isPreviewOn", [](TYLHost &h) { return text(h.isPreviewOn()); }, "previewMode()", "false"},
    {"isPreviewMode", [](TYLHost &h) { return text(h.isPreviewMode()); }, "previewMode()", "false"},

    {"toggleSoftProofing", [](TYLHost &h) { return h.toggleSoftProofing(), QString(); }, "toggleSoftProof()", ""},
    {"isSoftProofingEnabled", [](TYLHost &h) { return text(h.isSoftProofingEnabled()); }, "isSoftProofEnabled()",
     "true"},
    {"setSoftProofingProfile", [](TYLHost &h) { return h.setSoftProofingProfile("Press"), QString(); },
     "setSoftProofProfile(Press)", ""},
    {"softProofingProfile", [](TYLHost &h) { return h.softProofingProfile(); }, "softProofProfile()", "Paper"},
    {"softProofingProfileName", [](TYLHost &h) { return h.softProofingProfileName(); }, "softProofProfile()",
     "Paper"},
    {"setSoftProofingIntent", [](TYLHost &h) { return h.setSoftProofingIntent(1), QString(); },
     "setSoftProofIntent(1)", ""},
    {"softProofingIntent", [](TYLHost &h) { return text(h.softProofingIntent()); }, "softProofIntent()", "2"},
    {"setSimulatePaperAndInk", [](TYLHost &h) { return h.setSimulatePaperAndInk(false), QString(); },
     "setSoftProofSimulatePaperAndInk(false)", ""},
    {"simulatePaperAndInk", [](TYLHost &h) { return text(h.simulatePaperAndInk()); },
     "softProofSimulatePaperAndInk()", "true"},
    {"setGamutWarning", [](TYLHost &h) { return h.setGamutWarning(true), QString(); },
     "setSoftProofGamutCheck(true)", ""},
    {"gamutWarning", [](TYLHost &h) { return text(h.gamutWarning()); }, "softProofGamutCheck()", "true"},

    {"enableDocumentButtons", [](TYLHost &h) { return h.enableDocumentButtons(false), QString(); },
     "setFinishButtonsEnabled(false)", ""},
    {"enableResetAllButton", [](TYLHost &h) { return h.enableResetAllButton(true), QString(); },
     "setResetButtonEnabled(true)", ""},
    {"setModuleControlsEnabled", [](TYLHost &h) { return h.setModuleControlsEnabled(false), QString(); },
     "setFinishButtonsAndModulesEnabled(false)", ""},
    {"setEditModeWidgets", [](TYLHost &h) { return h.setEditModeWidgets(7), QString(); }, "setEditingMode(7)", ""},
    {"setToolMode", [](TYLHost &h) { return h.setToolMode(2), QString(); }, "setEditingMode(2)", ""},
    {"documentDidOpen", [](TYLHost &h) { return h.documentDidOpen(), QString(); }, "documentStateChanged()", ""},

    {"setToolOptionsBarAutoHide", [](TYLHost &h) { return h.setToolOptionsBarAutoHide(false), QString(); },
     "setToolOptionsAutoHide(false)", ""},
    {"toolOptionsBarAutoHide", [](TYLHost &h) { return text(h.toolOptionsBarAutoHide()); },
     "toolOptionsAutoHide()", "true"},
    {"isToolOptionsBarAutoHide", [](TYLHost &h) { return text(h.isToolOptionsBarAutoHide()); },
     "toolOptionsAutoHide()", "true"},

    {"showKeyboardShortcuts", [](TYLHost &h) { return h.showKeyboardShortcuts(), QString(); },
     "showShortcutsDialog()", ""},
    {"showKeyboardShortcutsDialog", [](TYLHost &h) { return h.showKeyboardShortcutsDialog(), QString(); },
     "showShortcutsDialog()", ""},
    {"logAnalyticsEvent", [](TYLHost &h) { return h.logAnalyticsEvent("Crop"), QString(); }, "trackFeature(Crop)",
     ""},
    {"trackFeatureCount", [](TYLHost &h) { return h.trackFeatureCount("Layers", 4), QString(); },
     "trackFeatureValue(Layers,4)", ""},
};

TEST(TYLHostAlias, EveryAliasRunsItsOperationOnce)
{
    for (const HostCase &row : kHostCases) {
        RecordingHost host;
        const QString answer = row.call(host);
        EXPECT_EQ(host.calls, QStringList{QString::fromLatin1(row.ran)}) << row.alias;
        EXPECT_EQ(answer, QString::fromLatin1(row.answer)) << row.alias;
    }
}

// A host that overrides nothing answers like a window without widgets.
TEST(TYLHostAlias, DefaultsAnswerAsAWindowWithoutWidgets)
{
    TYLHost host;
    EXPECT_EQ(host.mainWidget(), nullptr);
    EXPECT_EQ(host.photoBrowser(), nullptr);
    EXPECT_EQ(host.viewMode(), -1);
    EXPECT_TRUE(host.isPreviewOn());
    EXPECT_TRUE(host.bumperLabelsVisible());
    EXPECT_FALSE(host.isMaskShown());
    EXPECT_EQ(host.displayMode(), TYLHost::kDisplayModeSingle);
    EXPECT_EQ(host.currentTool(), nullptr);
    EXPECT_FALSE(host.secondaryWindowShowsDetail());
}

// ---- The filmstrip's, the leader's and the asset manager's other names.

class RecordingFilmstrip : public StubFilmstrip
{
public:
    QStringList calls;
    void record(const char *name) { calls.append(QLatin1String(name)); }

    void reprocessPreview(const ZNExploreKey &) override { record(__func__); }
    void updateItemMetaData(const ZNExploreKey &) override { record(__func__); }
    void selectPreviousItem() override { record(__func__); }
    void selectNextItem() override { record(__func__); }
    void horizontallyCenterSelection() override { record(__func__); }
    void setMetadata(const ZNExploreKey &, const BItemMetadataParams &) override { record(__func__); }
};

class RecordingLeader : public IFilmstripLeader
{
public:
    QStringList calls;
    void record(const char *name) { calls.append(QLatin1String(name)); }

    ZNExploreKey containerKey() override { return record(__func__), ZNExploreKey(); }
    ZNExploreResultView *resultView() override { return nullptr; }
    QImage imageForItem(const ZNExploreKey &, const QSize &, ZNRenderContext *, bool, bool *, int *, int *) override
    {
        return QImage();
    }
    QString labelForItem(const ZNExploreKey &, int) override { return QString(); }
    ZNExploreKey parent(const ZNExploreKey &) override { return ZNExploreKey(); }
    bool isContainer(const ZNExploreKey &) override { return false; }
    bool isVideo(const ZNExploreKey &) override { return false; }
    ZNQtPath getObjectPathByID(const ZNExploreKey &) override { return record(__func__), ZNQtPath(); }
    ZNExploreKey getObjectIDByPath(const ZNQtPath &) override { return record(__func__), ZNExploreKey(); }
    int serialForKey(const ZNExploreKey &) override { return record(__func__), 7; }
    void setListener(Listener *) override {}
    void itemClicked(const ZNExploreKey &) override { record(__func__); }
    void itemDoubleClicked(const ZNExploreKey &) override { record(__func__); }
    VemoBrowserItemEditHandler *editHandler() override { return nullptr; }
    QAbstractItemDelegate *createMetadataDelegate() override { return nullptr; }
    void setPurgeable(const std::vector<ZNExploreKey> &, bool) override {}
    bool isActive() override { return record(__func__), true; }
};

class RecordingAssetMgr : public TYLAssetMgr
{
public:
    QStringList calls;
    void record(const char *name) { calls.append(QLatin1String(name)); }

    int showAssetManager(QWidget *, int pageHint) override { return record(__func__), pageHint; }
    void reloadCollections() override { record(__func__); }
    int connectAssetsChanged(QObject *, const char *) override { return 0; }
    int disconnectAssetsChanged(QObject *, const char *) override { return 0; }
    int connectAssetsDlgClosed(QObject *, const char *) override { return 0; }
    int disconnectAssetsDlgClosed(QObject *, const char *) override { return 0; }
    TYLAssetCollection *textureCollection() override { return record(__func__), nullptr; }
    void releaseTextureCollection() override {}
    TYLAssetCollection *skyCollection() override { return nullptr; }
    void releaseSkyCollection() override {}
    TYLAssetCollection *sunFlareCollection() override { return nullptr; }
    void releaseSunFlareCollection() override {}
    TYLAssetCollection *borderCollection() override { return record(__func__), nullptr; }
    void releaseBorderCollection() override {}
    TYLAssetCollection *doubleExposureCollection() override { return nullptr; }
    void releaseDoubleExposureCollection() override {}
    TYLAssetCollection *watermarkCollection() override { return nullptr; }
    void releaseWatermarkCollection() override {}
    TYLAssetCollection *brushCollection() override { return nullptr; }
    void releaseBrushCollection() override {}
};

TEST(TYLHostAlias, FilmstripLeaderAndAssetManagerAliases)
{
    const ZNExploreKey key;
    const BItemMetadataParams &params = *marker<BItemMetadataParams>();
    const AliasCase<RecordingFilmstrip> strip[] = {
        {"selectNext", [](RecordingFilmstrip &s) { return s.selectNext(), QString(); }, "selectNextItem", ""},
        {"selectPrevious", [](RecordingFilmstrip &s) { return s.selectPrevious(), QString(); }, "selectPreviousItem",
         ""},
        {"centerSelection", [](RecordingFilmstrip &s) { return s.centerSelection(), QString(); },
         "horizontallyCenterSelection", ""},
        {"refreshThumbnail", [&key](RecordingFilmstrip &s) { return s.refreshThumbnail(key), QString(); },
         "reprocessPreview", ""},
        {"updateItemMetadata", [&key](RecordingFilmstrip &s) { return s.updateItemMetadata(key), QString(); },
         "updateItemMetaData", ""},
        {"setItemMetadata", [&](RecordingFilmstrip &s) { return s.setItemMetadata(key, params), QString(); },
         "setMetadata", ""},
    };
    for (const auto &row : strip) {
        auto *object = new RecordingFilmstrip;
        row.call(*object);
        EXPECT_EQ(object->calls, QStringList{QString::fromLatin1(row.ran)}) << row.alias;
        object->Release();
    }

    const AliasCase<RecordingLeader> leader[] = {
        {"currentLocationKey", [](RecordingLeader &l) { return l.currentLocationKey(), QString(); }, "containerKey",
         ""},
        {"pathForKey", [&key](RecordingLeader &l) { return l.pathForKey(key), QString(); }, "getObjectPathByID", ""},
        {"keyForPath", [](RecordingLeader &l) { return l.keyForPath(ZNQtPath()), QString(); }, "getObjectIDByPath",
         ""},
        {"itemSerial", [&key](RecordingLeader &l) { return text(l.itemSerial(key)); }, "serialForKey", "7"},
        {"selectItem", [&key](RecordingLeader &l) { return l.selectItem(key), QString(); }, "itemClicked", ""},
        {"activateItem", [&key](RecordingLeader &l) { return l.activateItem(key), QString(); }, "itemDoubleClicked",
         ""},
        {"isEnabled", [](RecordingLeader &l) { return text(l.isEnabled()); }, "isActive", "true"},
    };
    for (const auto &row : leader) {
        auto *object = new RecordingLeader;
        EXPECT_EQ(row.call(*object), QString::fromLatin1(row.answer)) << row.alias;
        EXPECT_EQ(object->calls, QStringList{QString::fromLatin1(row.ran)}) << row.alias;
        object->Release();
    }

    const AliasCase<RecordingAssetMgr> assets[] = {
        {"acquireTextureCollection", [](RecordingAssetMgr &a) { return a.acquireTextureCollection(), QString(); },
         "textureCollection", ""},
        {"acquireBorderCollection", [](RecordingAssetMgr &a) { return a.acquireBorderCollection(), QString(); },
         "borderCollection", ""},
        {"runAssetMgrDialog", [](RecordingAssetMgr &a) { return text(a.runAssetMgrDialog(nullptr, 0)); },
         "showAssetManager", "0"},
        {"showAssetDialog", [](RecordingAssetMgr &a) { return text(a.showAssetDialog(nullptr, 12)); },
         "showAssetManager", "12"},
        {"showAssetMgrDialog", [](RecordingAssetMgr &a) { return text(a.showAssetMgrDialog(nullptr, 13)); },
         "showAssetManager", "13"},
        {"showManagerDialog", [](RecordingAssetMgr &a) { return text(a.showManagerDialog(nullptr, 0)); },
         "showAssetManager", "0"},
        {"reloadAssets", [](RecordingAssetMgr &a) { return a.reloadAssets(), QString(); }, "reloadCollections", ""},
    };
    for (const auto &row : assets) {
        RecordingAssetMgr manager;
        EXPECT_EQ(row.call(manager), QString::fromLatin1(row.answer)) << row.alias;
        EXPECT_EQ(manager.calls, QStringList{QString::fromLatin1(row.ran)}) << row.alias;
    }
}

} // namespace
