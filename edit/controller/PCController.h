#pragma once

// The layered editor's controller, one per process. The edit module's
// object makes it once, hands it the module's undo stack, and activates it
// for each document the module shows: it owns the editor's view, tools,
// emitter, targeting and menus, holds the open document's stack controller,
// keeps the personas, and answers the host for the module.

#include "edit/controller/PCDeferredJobMgr.h"
#include "platform/qtcore/services/ZNGPUMemoryMgr.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/services/IZNNDProgressProvider.h"
#include "platform/qtcore/services/stack/ZNCoreStackListener.h"
#include "platform/qtcore/services/stack/ZNCoreStackPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/tyl/ITYLModuleOverflowContext.h"
#include "platform/tyl/IZNModuleCtrlr.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/widgets/VemoExportToolButton.h"
#include "platform/widgets/ZNDropTargetEventFilter.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QUndoStack>

#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class PCBackupMgr;
class PCEmitter;
class PCMenuController;
class PCPersona;
class PCPlugin;
class PCStackCtrlr;
class PCStackDocCtrlr;
class PCTargetCtrlr;
class PCToolController;
class PCView;
class QLabel;
class QLayout;
class QShortcut;
class QUndoStack;
class QWidget;
class TYLHost;
class TYLPluginInfo;
class TYLRunInfo;
class TYLSettings;
class TYLUndoStack;
class TYLAssetMgr;
class ZNCoreStackNode;
class ZNCoreStackPaneCtrlr;

class ZNCoreStackDocCtrlr;
class ZNCoreViewController;
class PCDocModelChangeMsg;
struct ZNCoreMLImageGenerationResult;
struct ZNCoreStackChange;
class ZNCoreStackChangeMsg;


class PCController : public IZNModuleCtrlr,
                     public ZNCoreStackListener,
                     public ITYLModuleOverflowContext,
                     public IPCDeferredJobListener,
                     public ZNGPUTexturePressureClient
{
    Q_OBJECT
public:
    // The source name failures are logged under.
    static constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCController";

    explicit PCController(TYLUndoStack *undoStack);
    ~PCController() override;

    // Null before the controller is made and after it is destroyed.
    Q_INVOKABLE static PCController *sharedInstance();

    void setPlugin(PCPlugin *plugin) { mPlugin = plugin; }
    PCPlugin *plugin() const { return mPlugin; }
    // The product tests the controller makes; null answers "not that
    // product" everywhere.
    void setHostConfig(const IZNHostConfig *config) { mHostConfig = config; }
    const IZNHostConfig *hostConfig() const { return mHostConfig; }

    // ---- The module-controller interface.
    QUndoStack *activeUndoStack() const override;
    float zoomScale() const override;
    void docChanged(int change) override;
    void bundleChanged(ZNCoreStackBundle *bundle) override;
    void setPresetHoverGate(bool open) override { mPresetHoverGate = open; }
    bool presetHoverGate() const override { return mPresetHoverGate; }
    void beginDownSampleMode() override;
    void endDownSampleMode() override;
    ZNCoreStackCtrlr *currentStackCtrlr() const override;
    TYLUndoStack *moduleUndoStack() const override { return mUndoStack; }
    TYLHost *moduleHost() const override { return mHost; }

    QUndoStack *overrideUndoStack() const { return mOverrideUndoStack; }
    // The menus follow the stack that undo acts on.
    void setOverrideUndoStack(QUndoStack *stack);

    PCEmitter *emitter() const { return mEmitter; }
    PCToolController *toolController() const { return mToolController; }
    // The application's asset manager, from the host; null without one.
    TYLAssetMgr *assetMgr() const;
    // Makes a stack node the editor's target (a bundle becomes its stack's
    // target bundle). Null or a node outside any stack does nothing.
    void targetNode(ZNCoreStackNode *node);
    // Passes a feature-usage text to the host's analytics.
    void trackFeature(CFStringRef feature);
    TYLSettings *settings() const { return mSettings.data(); }
    PCView *view() const { return mView; }
    PCStackCtrlr *stackCtrlr() const { return mStackCtrlr; }
    ZNCoreStackDocCtrlr *docCtrlr() const;
    TYLHost *host() const { return mHost; }
    QWidget *viewWidget() const { return mViewWidget; }
    bool editorFlag() const { return mEditorFlag; }
    std::string personaID() const { return mPersonaID; }
    ZNCoreViewController *viewController() const;
    PCMenuController *menuController() const { return mMenuController; }
    PCTargetCtrlr *targetCtrlr() const { return mTargetCtrlr; }
    VemoExportToolButton *exportButton() const { return mExportButton; }
    ZNDropTargetEventFilter *dropFilter() const { return mDropFilter; }
    bool isActive() const { return mActive; }
    int shortcutCount() const { return mShortcuts ? int(mShortcuts->size()) : 0; }
    bool toolsAdded() const { return mToolsAdded; }
    int editorMode() const { return mEditorMode; }
    bool layerCommandsEnabled() const { return mLayerCommandsEnabled; }
    int layerCountAtLoad() const { return mLayerCountAtLoad; }
    bool notDocumentSwitch() const { return mNotDocumentSwitch; }

    // ---- Own operations, in the order the editor's interface gives them.
    virtual QString productName() const;
    virtual CFStringRef productID() const;
    // Every persona's last activation step, in persona-id order; a failure
    // is logged and ends the walk. Always 0.
    virtual int finalConfiguration(TYLRunInfo *runInfo);
    // One personality per persona, in persona-id order.
    virtual void fillPluginInfo(TYLPluginInfo *info);
    // Makes the menu controller when there is none; 1026 when it cannot.
    virtual int createMenuController();
    virtual void prepareForQuit(bool editorFlag);
    // documentSwitch: the module stays on show and only the document
    // changes.
    virtual int activate(TYLHost *host, TYLRunInfo *runInfo, bool editorFlag, PCStackDocCtrlr *docCtrlr,
                         bool documentSwitch);
    virtual int deactivate(bool documentSwitch);
    // A fast switch to another document: the panels read it again.
    virtual int reload(bool migrated);

    // While events are blocked the module cannot be left. The thread that
    // blocked them sees true at once; any other thread waits until they
    // are unblocked.
    Q_SLOT void blockEventsSlot(bool inBlockEvents);
    virtual bool eventsBlocked() const;

    bool hideExport() const { return mHideExport; }
    void setHideExport(bool hide) { mHideExport = hide; }
    virtual int registerShortcuts();
    virtual void unregisterShortcuts();

    int initialize(TYLHost *host, TYLSettings *settings, PCStackDocCtrlr *docCtrlr, bool editorFlag);
    // Releases the tool controller; harmless twice.
    Q_INVOKABLE void shutdown();
    // Modes 1 and 3 to 7 take the layer commands away.
    void setEditorMode(int mode, bool force);
    void setLayerCommandsEnabled(bool enabled);

    // ---- Personas.
    // Makes and files the personas of the ids the editor knows.
    int createPersonas(const QStringList &personaIDs);
    Q_INVOKABLE void addPersona(PCPersona *inPersona);
    PCPersona *personaWithID(const std::string &inPersonaID) const;
    Q_INVOKABLE PCPersona *currentPersona() const;
    std::vector<std::string> personaIDs() const;
    // Shows the persona (empty: the first); force shows it again.
    int switchPersonality(const std::string &personaID, bool force);
    // Asks the module manager to switch to the module or persona; a
    // request while one runs is dropped.
    void switchToPlugin(CFStringRef pluginID);

    // ---- What the view asks.
    // A document is open and its pixels are read.
    bool isDocLoaded() const;
    // Gives the pane controller's group a target: its selected pane's
    // bundle, else its first pane's.
    void ensurePaneTarget(ZNCoreStackPaneCtrlr *paneCtrlr);
    // Every panel and the layers pane present the stack's target again.
    void refreshPaneTargeting();
    // The mask display of the stored toggle mode; the mask tools come with
    // the masking road, so there is no mask to show yet.
    void showMaskByToggleMode() {}
    void showRedOverlayMask(bool show) { (void)show; }
    // A change of the visible region while the noise reduction previews:
    // the stack renders the new region once the change ends.
    void beginDenoiseROIChange();
    void endDenoiseROIChange();
    bool inDenoiseROIChange() const { return mROIChangeStack != nullptr; }
    // A change message's requested target: true when the node was taken.
    bool applyRequestedPaneTarget(int kind, ZNCoreStackNode *node);
    bool paneTargetInvalidated() const { return false; }
    // An edit of the document on show renders the preview again, so that
    // a changed setting (and the before-and-after split) shows.
    void docModelDidChange(ZNCoreStackDocCtrlr *doc) override;
    // The stack-properties window keeps no node yet: nothing to close.
    void closePropertiesForNode(ZNCoreStackNode *node) { (void)node; }
    // Whether the view follows the emitter's mask-mode changes (on unless
    // the module object turns it off before activation).
    bool maskModeNotificationsEnabled() const { return mMaskModeNotifications; }
    void setMaskModeNotificationsEnabled(bool on) { mMaskModeNotifications = on; }

    // ---- What the module object asks.
    void setEditSingleImage(bool on) { mEditSingleImage = on; }
    bool isEditSingleImage() const { return mEditSingleImage; }
    void setSaveIntermediateFiles(bool on) { mSaveIntermediateFiles = on; }
    bool saveIntermediateFiles() const { return mSaveIntermediateFiles; }
    void setMultiplePhotos(bool on) { mMultiplePhotos = on; }
    // While a document loads the layer commands are off; afterwards the
    // editor mode's rule applies again.
    void setDocumentLoading(bool loading);
    bool isDocumentLoading() const { return mDocLoading; }
    // Ends the current tool operation (the tool controller's rest mode).
    void resetToolMode();
    // "No Photo Selected" over the view for an invalid key; a valid key
    // hides it again.
    void showNoPhotoLabel(const ZNExploreKey &key);
    void hideNoPhotoLabel();
    bool isNoPhotoLabelShown() const;
    // Keeps the host's history view in step with the document; this
    // edition's hosts have none, so there is nothing to make.
    Q_INVOKABLE void updateNavInfo() {}
    // Points the filmstrip back at the document on show.
    Q_INVOKABLE void setSelectionToCurrent();
    // The document on show is fully loaded: the view learns it and the
    // requested tool or pane opens.
    void onDocReady(const ZNCoreStackPath &path);
    bool docFullyLoaded() const { return mDocFullyLoaded; }
    // Adds every layer of another document on top of the target layer, at
    // once and without an undo entry; a non-empty name renames the copies.
    // 1005 without a document.
    int insertLayersFromDocument(ZNCoreStackDocCtrlr *other, const QString &name);
    // After a document has been set up: window title, menus and view.
    void refreshAfterOpen();
    // The keys that pass the module's input guard while a document loads:
    // "1" to "5", "P", "U", "X", Left and Right, alone or with the keypad
    // modifier.
    static bool isRatingOrFlagKey(int key, Qt::KeyboardModifiers modifiers);
    // Waits, under a modal progress without Cancel, until no background
    // stack job runs (see the stack-listening block below). 0.
    Q_INVOKABLE int waitBackgroundJobs();
    // The save before the document is left, once per document: the
    // settings are stored when they changed (settingsChanged). 0, 1026
    // without a document, 1007 cancelled, or the save's code.
    virtual int saveForClose(bool allowAsync);
    // The document's settings differ from those stored or loaded last, or
    // the product stores them at every save (noise reduction).
    bool settingsChanged() const;
    // The backup command: with the "save_backup" option on, writes the
    // document's settings backup. 0 when off or without a document.
    Q_INVOKABLE int saveBackup();
    Q_INVOKABLE void onExport();

    // ---- Overflow menu, deferred jobs and texture pressure.
    void validateCommands(CommandStates &states) override;
    void runCommand(int commandID) override;
    Q_INVOKABLE void jobCompleted(PCDeferredJob *inJob) override;
    int texturePressurePriority() const override { return 0; }
    const char *texturePressureClientName() const override { return "PCController"; }
    bool canPurgeForTexturePressure() const override { return false; }
    size_t purgeForTexturePressure(size_t) override { return 0; }

    // ---- Stack listening, view refreshes, heal maps, the configurations
    // that follow stack changes, deferred jobs and the generative-AI
    // messages (PCControllerStackListening.cpp, PCControllerStackWork.cpp).
    // The listener part: the target layer's stack is listened to from
    // initialize to the full deactivation, the document throughout.
    void stackModelDidChange(ZNCoreStackCtrlr *ctrlr, const ZNCoreStackChangeMsg &msg) override;
    void stackDidChange(ZNCoreStackCtrlr *ctrlr, bool live) override;
    void docTargetDidChange(ZNCoreStackDocCtrlr *doc) override;
    // A change of the stack being edited: views, follow-up configurations,
    // the end of a preset hover and a scheduled flatten.
    void stackModelDidChange(const ZNCoreStackChangeMsg &msg);
    // The stack is to be shown again.
    void stackDidChange(bool live);
    void stackDidChangeRetouch();
    // A change of the document: kinds as PCDocModelChange, plus 5, the
    // target layer changed (the change's layer, null for none).
    void docModelDidChange(const PCDocModelChangeMsg &msg);
    // A view update with the redraw flag on the main view.
    void requestViewUpdate();
    // The main view re-applies its scale; the navigator gets a new image.
    void refreshViewAndNavigator();
    // Runs whenever the target stack changes (the snapshots panel).
    void setSnapshotsChangedCallback(std::function<void()> callback) { mSnapshotsChangedCallback = std::move(callback); }

    // The preset hover preview: a preview document shown in the main view
    // while the pointer rests on a preset (setting "PresetBrowserPreview").
    class PresetHoverDelegate
    {
    public:
        virtual ~PresetHoverDelegate() = default;
        virtual void endPresetHover() = 0;
    };
    bool isPresetHoverEnabled() const;
    // Shows previewDoc (retained) for the preset; snapshot (retained) is
    // the stack as it was.
    void beginPresetHoverPreview(const QString &presetID, PCStackDocCtrlr *previewDoc, CFDictionaryRef snapshot);
    void setPresetHoverDelegate(PresetHoverDelegate *delegate) { mPresetDelegate = delegate; }
    void setApplyingPreset(bool applying) { mApplyingPreset = applying; }
    bool applyingPreset() const { return mApplyingPreset; }
    PCStackDocCtrlr *hoverPreviewDoc() const { return mHoverPreviewDoc; }
    bool hasHoverPreviewSnapshot() const { return mHoverPreviewSnapshot != nullptr; }
    QString hoverPresetID() const { return mHoverPresetID; }
    // The browser's hover end, and the end after stack and document changes.
    void presetHoverEnd();
    void cancelPresetHover();

    // Heal maps and live healing.
    int updateMaps();
    Q_INVOKABLE int primeTargetHeal();
    virtual void setLiveEditHeal(bool on);
    virtual void enableRetouchAndHeal();
    // The noise reduction's and the chroma's configuration after a change
    // that asks for pixels.
    int configureForEditing(const ZNCoreStackChangeMsg &msg);
    // The five flags of one change message: [0] and [1] the tool
    // controller's states, [2] rebuild the heal maps, [3] pixel masks to
    // configure, [4] auto crop to configure.
    using StackChangeFlags = std::array<bool, 5>;
    void configureForStackChange(const ZNCoreStackChange &change, const ZNCoreStackChangeMsg &msg,
                                 StackChangeFlags &flags);
    void scheduleFlattenJobs();
    // The message box for a failed generation; true when the user asked to
    // try again.
    virtual bool showGenerativeAIError(const ZNCoreMLImageGenerationResult &result);
    virtual void showLocalGenerativeAIUnavailable();

private:
    // The main view's and the navigator's controllers: the module object's,
    // else the host's.
    ZNCoreViewController *mainViewController() const;
    ZNCoreViewController *navigatorController() const;
    // Listens to stack (retained) instead of the stack listened to so far.
    void setStackCtrlr(PCStackCtrlr *stack);
    // The refresh of the module object's state and of its target (the
    // preset and filter thumbnails follow them).
    void refreshPluginState(bool full, bool now);
    void refreshPluginTarget();
    StackChangeFlags toolStackChangeFlags() const;
    void runHotPixelsConfiguration();
    void endHoverPreviewDoc(bool requestUpdate);

    std::function<void()> mSnapshotsChangedCallback;
    // The details bundle's hot-pixel removal as last configured.
    bool mHotPixelsOn = false;
    // The document's layer count as last told (-1 unknown).
    int mLayerCountSeen = -1;
    QString mHoverPresetID;
    int mHoverInsert = 0;
    int mHoverFlags = 0;
    bool mApplyingPreset = false;
    int mHoverEffectsIndex = -1;
    PresetHoverDelegate *mPresetDelegate = nullptr;
    PCStackDocCtrlr *mHoverPreviewDoc = nullptr;        // retained
    CFDictionaryRef mHoverPreviewSnapshot = nullptr;    // retained

public:

signals:
    void exportRequested();

private:
    void registerForTexturePressure();
    void makeSnapShotPreset();
    void addTools();
    void onDropKeys(const QList<ZNExploreKey> &keys);
    void onDropUrls(const QList<QUrl> &urls);
    void onToolAboutToChange();
    void onToolChanged(int toolMode);
    int fail(int code, int line) const;
    // The open document's catalog GUID (empty when the catalog has none).
    QString documentGuid() const;

    TYLUndoStack *mUndoStack = nullptr;
    QPointer<QUndoStack> mOverrideUndoStack;
    std::string mPersonaID;
    // The run's settings store: it goes with the run, which may end first.
    QPointer<TYLSettings> mSettings;
    PCPlugin *mPlugin = nullptr;
    PCToolController *mToolController = nullptr;
    PCView *mView = nullptr;
    PCEmitter *mEmitter = nullptr;
    PCTargetCtrlr *mTargetCtrlr = nullptr;
    PCMenuController *mMenuController = nullptr;
    TYLHost *mHost = nullptr;
    bool mHideExport = false;
    int mRunMode = 1;
    bool mRunFlag = false;
    // The events-blocked state and the thread that set it.
    mutable std::mutex mBlockMutex;
    mutable std::condition_variable mBlockCondition;
    bool mEventsBlocked = false;
    std::thread::id mBlockingThread;
    bool mEditorFlag = true;
    int mHostMode = 0;
    bool mRunFlag2 = true;
    QString mApplyText;
    QString mCancelText;
    std::shared_ptr<std::map<int, QShortcut *>> mShortcuts;
    bool mActive = false;
    PCStackCtrlr *mStackCtrlr = nullptr;
    PCStackDocCtrlr *mDocCtrlr = nullptr;
    QPointer<QWidget> mViewWidget;
    ZNGPUMemoryMgr *mGPUMemoryMgr = nullptr;
    bool mHostEditFlag = false;
    bool mLayerCommandsEnabled = true;
    std::map<std::string, PCPersona *> mPersonas;
    bool mSwitchingPlugin = false;
    QPointer<VemoExportToolButton> mExportButton;
    int mZnphotoLayerChanges = 0;
    int mPastedMaskCount = 0;
    CFDataRef mReferenceSettings = nullptr;
    bool mLayeredPromptAnswered = false;
    bool mAskScaledProxy = true;
    bool mDocSaved = false;
    int mLayerCountAtLoad = 0;
    bool mDocFullyLoaded = false;
    bool mPresetHoverGate = false;
    bool mNotDocumentSwitch = false;
    int mOrientationAtLoad = 1;
    int mEditorMode = 0;
    bool mDocLoading = false;
    QPointer<ZNDropTargetEventFilter> mDropFilter;
    bool mToolsAdded = false;
    bool mEditSingleImage = false;
    bool mSaveIntermediateFiles = false;
    bool mMultiplePhotos = false;
    QRecursiveMutex mAIQuickMaskMutex;
    QPointer<QLabel> mNoPhotoLabel;
    QPointer<QLayout> mNoPhotoLayout;
    IZNNDProgressProvider *mProgressProvider = nullptr;
    const IZNHostConfig *mHostConfig = nullptr;
    ZNExploreKey mDocKey;
    PCBackupMgr *mBackupMgr = nullptr;
    bool mMaskModeNotifications = true;
    // The stack a region-of-interest change was begun on, until it ends.
    PCStackCtrlr *mROIChangeStack = nullptr;
};

// The progress the host's photo browser shows for the controller's
// non-destructive settings work.
class PCNDProgressProvider : public IZNNDProgressProvider
{
public:
    explicit PCNDProgressProvider(PCController *controller) : mController(controller) {}
    ~PCNDProgressProvider() override = default;

    ZNProgressRef beginProgress(const QString &title, bool cancellable) override;
    int runProgress() override;
    void endProgress() override;

private:
    PCController *mController;
};
