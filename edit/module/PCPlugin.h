#pragma once

// The edit module as the module manager sees it: its plug-in object. It
// owns the editor controller, the document manager and the module's undo
// stack, opens what a run hands it, decides what happens to the document
// when the module is left, and guards the module's input while a document
// loads.

#include "edit/controller/PCDeferredJobMgr.h"
#include "edit/documents/PCDocMgr.h"
#include "platform/tyl/IZNPlugin.h"
#include "platform/tyl/TYLUndoStack.h"

#include <QtCore/QDateTime>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <functional>

struct ZNDoc;
typedef ZNDoc *ZNDocRef;

class IZNHostConfig;
class PCController;
class PCDocItem;
class ZNCoreStackPath;
class PCStackDocCtrlr;
class QGestureEvent;
class QWidget;
class ZNCoreStackDocCtrlr;
class ZNCoreViewController;
struct ZNColorProfile;
struct ZNImage;
struct __ZNProgress;

class PCPlugin : public IZNPlugin, public IPCDeferredJobListener, public IPCDeferredJobStackCtrlrProvider
{
    Q_OBJECT
public:
    // The display mode the module shows its photo in, 'dSin'.
    static constexpr uint32_t kDisplayMode = 0x6453696E;

    // The product set of the host configuration decides the personas.
    explicit PCPlugin(const IZNHostConfig *hostConfig, QObject *parent = nullptr);
    ~PCPlugin() override;

    // The persona ids the edition offers, in creation order.
    static QStringList personaIDs(const IZNHostConfig *hostConfig);
    // Where the module manager's first module button is, for the input
    // guard (the browse button stays usable while a load fails).
    static void setBrowseModuleButtonProvider(std::function<QWidget *()> provider);

    PCController *controller() const { return mPCController; }
    const IZNHostConfig *hostConfig() const { return mHostConfig; }
    TYLUndoStack *undoStack() { return &mUndoStack; }
    QWidget *viewWidget() const;
    ZNCoreViewController *coreViewController() const;
    ZNCoreViewController *navigatorViewController() const;
    ZNCoreStackDocCtrlr *docCtrlr() const;
    int pendingLoadCount() const { return mPendingLoads; }
    int loadState() const { return mLoadState; }
    bool isConduitRun() const { return mRunMode == 2; }
    bool eventFilterInstalled() const { return mFilterInstalled; }
    // The path of the photo on show; empty when none.
    QString shownPhoto() const { return mDocPath; }
    // The photo the module has asked to show (on show or on its way).
    ZNExploreKey currentKey() const { return mCurrentKey; }
    // The controller shown while the full load runs (a proxy or a cached
    // document); null once the loaded document is on show.
    PCStackDocCtrlr *interimCtrlr() const { return mInterimCtrlr; }
    PCDocMgr *docMgr() const { return mDocMgr; }
    // How long a selection that is not a photo may last before the photo
    // on show is closed.
    static constexpr int kOpenDocCloseDelay = 20000;
    const QTimer &openDocTimer() const { return mOpenDocTimer; }
    // The clock the close after a non-photo selection goes by (tests).
    void setClock(std::function<QDateTime()> clock) { mClock = std::move(clock); }
    int beepCount() const { return mBeeps; }

    // ---- The plug-in interface.
    int describe(TYLPluginInfo &info) override;
    int startup(TYLHost *host, TYLSettings *settings) override;
    int shutdown() override;
    int activate(TYLRunInfo &runInfo) override;
    bool shouldDeactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info, ELPluginSwitchInfo &request) override;
    int deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info) override;
    int canSwitchPersonality(const std::string &personalityID, bool &allowed) override;
    int switchPersonality(TYLRunInfo &runInfo) override;
    int filesToOpenOnSwitch(QList<ZNExploreKey> &keys) override;
    std::optional<TYLDocumentInfo> currentDocumentInfo() override;
    int save() override;
    int closeDoc2(TYLRunInfo &runInfo, int exitMode) override;
    // A photo picked while the module runs replaces the one on show.
    int openDoc2(ZNPhotoLocation *location, TYLRunInfo &runInfo) override;
    void importPresets(const QStringList &paths) override;
    void resetAll() override;
    void syncAllPhotoSettings() override;
    bool menuItemEnabledState(int menuItem) override;
    int rotate(const std::vector<ZNExploreKey> &keys, bool clockwise) override;
    QString currentPhotoGuid() const override;

    // The composite of the document for the host: a rendered image (retained
    // for the caller), its colour profile ('pp22') and its size. A preview
    // is at most 800 pixels on its longer side when the renderer can use
    // the GPU.
    int createCompositeImage(bool preview, ZNImage **outImage, ZNColorProfile **outProfile, QSize *outSize,
                             __ZNProgress *progress);
    // The scale such a composite is made at.
    static double compositeScale(bool preview, bool canUseGPU, int width, int height);
    double lastCompositeScale() const { return mLastCompositeScale; }
    // Quick export of the document on show, titled; the request (may be
    // null) may name a module to go to afterwards.
    int quickExport(const QString &title);

    // One photo into the editor: its preview at once (showNow: the editor
    // activates on the controller built before the load), the full load
    // queued. A photo added as a layer is only loaded.
    int loadDoc(ZNPhotoLocation *location, TYLRunInfo &runInfo, bool showNow, bool addAsLayer);
    // Saves the document on show before it is replaced. 1007 cancelled.
    int saveActiveDoc();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Deferred jobs.
    void jobCompleted(PCDeferredJob *inJob) override;
    PCStackCtrlr *deferredJobStackCtrlr() override;

public slots:
    void assetsChangedSlot();
    void setToolModeSlot(int inToolMode);
    void leftTabSelected(const QString &inTabName);
    void onLastUpdateTimeout();
    void onOpenDocTimeout();
    void onDocReady(PCDocMsg inMsg);
    void onGesture(QGestureEvent *inEvent);
    void onSwipe(QPoint inPt);

protected:
    // The steps of leaving that reach outside the module; tests replace them.
    virtual bool canUseGPU() const;
    // The quick export of the document on show, titled "Quick Export".
    virtual int quickExportDocOnShow(ELPluginSwitchInfo *request);
    // The export on leaving: the filmstrip's current and selected photos.
    virtual int exportPhotosOnLeave();
    // The export dialog for several photos, the current one first.
    virtual int exportDialog(const ZNExploreKey &current, const QList<ZNExploreKey> &keys);
    virtual int saveForLeaving(bool allowAsync);
    // After a failed save: true to leave all the same.
    virtual bool confirmLeaveAfterFailedSave(int code);

private:
    int openDocument(TYLRunInfo &runInfo);
    int loadNativeDoc(ZNDocRef doc, const ZNExploreKey &key, TYLRunInfo &runInfo);
    int openPhotos(TYLRunInfo &runInfo);
    int finishDocReadyNormal(PCDocItem *item);
    int finishDocReadyFastSwitch(PCDocItem *item);
    int setupDoc(PCDocItem *inDocItem);
    int onDocLoaded(const ZNCoreStackPath &path);
    int requestDocPreview();
    int addAsLayers(PCDocItem *item);
    int closeDocCtrlr(ZNCoreStackDocCtrlr *doc, const ZNExploreKey &key);
    int releaseInterimCtrlr(bool close);
    int showLoadError(const ZNExploreKey &key, int code);
    void rememberOpened(PCDocItem *item);
    QDateTime now() const;
    TYLRunInfo *currentRunInfo() const { return mRunInfo; }
    void setDocCtrlr(ZNCoreStackDocCtrlr *doc);
    void removeEventFilter();
    void stopTimers();
    void notOfferedYet(const char *operation) const;
    int quickExportWithRequest(const QString &title, ELPluginSwitchInfo *request);
    void stepFilmstrip(bool next);

    const IZNHostConfig *mHostConfig;
    TYLSettings *mRunSettings = nullptr;
    int mPresetDelay = 100;
    int mFullRefreshDelay = 10000;
    bool mDisplayUI = true;
    QString mDocName;
    QString mDocPath;
    ZNExploreKey mDocKey;
    bool mDeactivated = false;
    bool mSuiteRun = true;
    ZNCoreStackDocCtrlr *mDocCtrlr = nullptr;
    PCStackDocCtrlr *mInterimCtrlr = nullptr;
    QPointer<QWidget> mViewWidget;
    TYLUndoStack mUndoStack;
    QTimer mUpdatePresetsTimer;
    QTimer mOpenDocTimer;
    QDateTime mOpenRequestTime;
    int mRunMode = 1;
    bool mFullRefreshPending = false;
    bool mPresetRefreshPending = false;
    bool mPresetModifier = false;
    PCDocMgr *mDocMgr = nullptr;
    ZNExploreKey mCurrentKey;
    int mPendingLoads = 0;
    PCController *mPCController = nullptr;
    int mLoadState = 0;
    bool mFilterInstalled = false;
    int mBeeps = 0;
    double mLastCompositeScale = 0.0;
    // The run the module is active for (the module manager's).
    TYLRunInfo *mRunInfo = nullptr;
    std::function<QDateTime()> mClock;
};
