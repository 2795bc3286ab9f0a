#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

class ELToolbox;
class ZNQtPath;
class QLabel;
class QListWidget;
class ZNBackgroundTaskMgr;
class ZNCoreViewController;
class ZNQtServer;
class VemoFilmstrip;
struct ELMainWindowUi;

// The program's main window, host of the modules.
class ELMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the form and wires it; does not show the window.
    ELMainWindow(ZNBackgroundTaskMgr *backgroundTaskMgr, ELToolbox *toolbox, QWidget *parent = nullptr);
    ~ELMainWindow() override;

    // Title, geometry and frame; 0 or an error code.
    int initializeUI();
    // The rest of start-up, run once the window exists: services, browsers,
    // modules and the local server. The first failing code ends it and is
    // returned; the window counts as launched either way.
    int appDidFinishLaunching();
    // Passes the host configuration's plug-ins flag on to the window's parts.
    void updatePluginsFeature();
    // Stops timers, views and modules so that the window can be deleted.
    void shutdown();
    bool isShuttingDown() const { return m_shuttingDown; }
    bool finishedLaunching() const { return mFinishedLaunching; }

    // The argument list of the last file-open request, as received.
    QStringList lastOpenRequest() const { return m_lastOpenRequest; }
    // The photos opened so far, in order.
    QStringList openedPhotos() const { return m_openedPhotos; }

    ELMainWindowUi *ui() const { return mUi; }
    ZNCoreViewController *viewController() const { return mViewCtrlr; }
    VemoFilmstrip *filmstripWidget() const { return mFilmstripWidget; }
    ZNQtServer *server() const { return mServer; }

    // Empties the tile-store folder without following symbolic links: files
    // and links are removed and counted, sub-folders removed after the walk,
    // the folder itself kept. Returns 0.
    static int cleanupTileStore(const QString &folder, int *removedFiles = nullptr);
    // The detail-view cache budget: the image-cache share of physical memory
    // (a quarter of it), never under 2 GiB.
    static qint64 detailViewCacheBytes(qint64 physicalMemory, double imageCacheMemoryPercent);
    // Whether a configured memory-cache folder may hold the cache.
    static bool acceptsMemoryCacheRoot(bool exists, bool writable, qint64 bytesFree);
    // The tile-store type the image library is configured with.
    static int effectiveTileStoreType(int storedType);
    // Whether the absolute memory limit applies rather than the percentage.
    static bool usesAbsoluteCacheMemory(double absoluteLimit);
    // The memory-cache root chosen for this start, set by initializePlugins.
    QString memoryCacheRoot() const { return mMemoryCacheRoot; }
    QString tileStoreFolder() const { return mTileStoreFolder; }

public slots:
    void onLogoutAndQuitApp();
    // One file-open request: names of photos, folders, presets and module
    // files, and the request's markers. Held until start-up has finished.
    void fileOpen(const QStringList &arguments);

protected:
    // The start-up steps; each returns 0 or the code that ends start-up.
    virtual int initialize();
    virtual int initializePreviewViewAndPanes();
    virtual int initializeServices();
    virtual int initializeFilmstrip();
    virtual int initializeBreadcrumbBar();
    virtual int initializePresetBrowser();
    virtual int initializeFiltersBrowser();
    virtual int initializePlugins();
    // The module manager's own start: initialise, build, start the modules.
    virtual int startModuleManager();
    virtual int initializeServer();
    // The folder the memory cache goes to when no configured one is usable.
    virtual QString defaultMemoryCacheRoot() const;
    // Whether this product runs the local request server.
    virtual bool offersLocalServer() const { return true; }

    // The browsers of the Presets and Filters tabs; null once destroyed.
    QPointer<QListWidget> mPresetBrowser;
    QPointer<QListWidget> mFilterBrowser;

private:
    void processPendingOpenFiles();
    void openRequest(const QStringList &arguments);
    void recordInCatalog(const ZNQtPath &path);

    ELMainWindowUi *mUi;
    ZNBackgroundTaskMgr *m_backgroundTaskMgr;
    ELToolbox *m_toolbox;
    QTimer mOpenFileTimer;
    QMutex mOpenFileMutex;
    QList<QStringList> mPendingOpenFiles;
    QWidget *mBrowseScrollArea = nullptr;
    VemoFilmstrip *mFilmstripWidget = nullptr;
    ZNCoreViewController *mViewCtrlr = nullptr;
    ZNQtServer *mServer = nullptr;
    QMap<QString, QWidget *> mEnvironmentPages;
    QElapsedTimer mSessionTimer;
    quint32 mViewMode = 0x6453696E; // 'dSin'
    bool mPreviewOn = true;
    bool mFinishedLaunching = false;
    bool mClosing = false;
    qint64 mDetailViewCacheBytes = 0;
    QString mMemoryCacheRoot;
    QString mTileStoreFolder;
    QLabel *m_placeholder = nullptr;
    QStringList m_lastOpenRequest;
    QStringList m_openedPhotos;
    bool m_pluginsEnabled = true;
    bool m_shuttingDown = false;
};

// The one main window while it exists; null before and after.
extern ELMainWindow *gMainWindow;
