#include "app/mainwindow/ELMainWindow.h"

#include "app/mainwindow/ELMainWindowUi.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELOpenInfo.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPresetManager.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/ZNQtServer.h"
#include "platform/qtcore/ZNQtSysInfo.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/tyl/ZNBookmark.h"
#include "platform/widgets/VemoApplication.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoTabbedWidget.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QQueue>
#include <QtCore/QStorageInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <unistd.h>

ELMainWindow *gMainWindow = nullptr;

namespace {

constexpr qint64 kMinCacheBytes = 2147483648LL; // 2 GiB
constexpr int kCancelled = 1007;
const char kLayersEnvironment[] = "layers";

void logStep(const char *step)
{
    ZNLogUTF8("ELMainWindow %s>\n", step);
}

// Logs a failing step's code (a cancel is not a failure) and hands it on.
int failed(int code, const char *file, int line)
{
    if (code != 0 && code != kCancelled)
        ZNLogEvent(code, file, line);
    return code;
}
#define EL_STEP_FAILED(code) failed((code), __FILE__, __LINE__)

// Every Qt message goes to the product log. The text is passed as the
// argument of "%s", never as the format, so a "%" in it stays one "%".
void qtMessageToLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    ZNLogWithParams(3, ZNQtSysInfo::isReleaseBuild() ? "Corvel*" : "Debug", 0, "%s", text.constData());
}

// Natural order with case kept apart: digit runs compare by value, every
// other character by its code.
bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            // Without leading zeros, the longer run is the larger number.
            QStringView da = QStringView(a).mid(i, ie - i), db = QStringView(b).mid(j, je - j);
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db))
                return c < 0;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

qint64 physicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

} // namespace

ELMainWindow::ELMainWindow(ZNBackgroundTaskMgr *backgroundTaskMgr, ELToolbox *toolbox, QWidget *parent)
    : QMainWindow(parent)
    , mUi(new ELMainWindowUi)
    , m_backgroundTaskMgr(backgroundTaskMgr)
    , m_toolbox(toolbox)
{
    setObjectName(QStringLiteral("ELMainWindow"));
    mUi->setupUi(this);

    mUi->mButtonSyncAll->setToolTip(tr("Sync All Settings"));
    mUi->mButtonResetAll->setToolTip(tr("Reset All Settings"));
    mUi->mFocusPeakingToolButton->setIconSize(QSize(13, 15));
    mUi->mFocusPeakingToolButton->setChecked(false);
    QSizePolicy progressPolicy = mUi->mBackgroundProgressControls->sizePolicy();
    progressPolicy.setRetainSizeWhenHidden(true);
    mUi->mBackgroundProgressControls->setSizePolicy(progressPolicy);

    qInstallMessageHandler(qtMessageToLog);

    // The left panel's tabs exist from the start, hidden; each module shows
    // the ones it needs.
    VemoTabbedWidget *tabs = mUi->mLeftTabbedWidgetBrowseAndNDE;
    tabs->setTabAlignment(1);
    auto *browsePanes = new QWidget(this);
    browsePanes->setObjectName(QStringLiteral("mBrowsePanes"));
    auto *scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("mBrowseScrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setWidget(browsePanes);
    mBrowseScrollArea = scrollArea;
    tabs->addTab(QStringLiteral("My Catalogs"), tr("My Catalogs"), mBrowseScrollArea, false, QKeySequence(), true);
    tabs->setTabVisible(QStringLiteral("My Catalogs"), false);
    tabs->addTab(QStringLiteral("Browse"), tr("Browse"), mBrowseScrollArea, true, QKeySequence(), true);
    tabs->setTabVisible(QStringLiteral("Browse"), false);
    mPresetBrowser = new QListWidget(this);
    mPresetBrowser->setObjectName(QStringLiteral("mPresetBrowser"));
    tabs->addTab(QStringLiteral("Presets"), tr("Presets"), mPresetBrowser, false, QKeySequence(), true);
    tabs->setTabVisible(QStringLiteral("Presets"), false);
    mFilterBrowser = new QListWidget(this);
    mFilterBrowser->setObjectName(QStringLiteral("mFilterBrowser"));
    tabs->addTab(QStringLiteral("Filters"), tr("Filters"), mFilterBrowser, false, QKeySequence(), true);
    tabs->setTabVisible(QStringLiteral("Filters"), false);

    mFilmstripWidget = new VemoFilmstrip(this);
    mUi->mVertSplitter->insertWidget(-1, mFilmstripWidget->viewWidget());
    mUi->mVertSplitter->setStretchFactor(0, 1);
    mUi->mVertSplitter->setStretchFactor(1, 0);

    // This edition has no view-mode switcher and no dual mode.
    mUi->mViewModeWidgetWithPopup->hide();
    mUi->mCloseSaveButtonsWidget->hide();
    if (ZNQtSysInfo::isWinPlatform())
        mUi->mCloseSaveButtonsWidget->setLayoutDirection(Qt::RightToLeft);

    mViewMode = 0x6453696E; // 'dSin'
    gMainWindow = this;

    if (QWidget *layers = mUi->mPluginStack->findChild<QWidget *>(QStringLiteral("mLayersPage")))
        mEnvironmentPages.insert(QLatin1String(kLayersEnvironment), layers);

    // Preset names read the way people count ("Look 2" before "Look 10"),
    // and upper and lower case stay apart.
    ZNPresetManager::setPresetSortCallback([](const QStringList &names) {
        QStringList sorted = names;
        std::stable_sort(sorted.begin(), sorted.end(), naturalLess);
        return sorted;
    });

    mViewCtrlr = new ZNCoreViewController(this);
    mViewCtrlr->setView(mUi->mPreviewNew);
    mViewCtrlr->setBackgroundColor(QColor(0x26, 0x26, 0x26));
    mViewCtrlr->setDynamicQualityEnabled(true);
    mViewCtrlr->setVideoCardStrength(0.5);

    mOpenFileTimer.setSingleShot(true);
    mOpenFileTimer.setObjectName(QStringLiteral("mOpenFileTimer"));
    mOpenFileTimer.setInterval(50);
    connect(&mOpenFileTimer, &QTimer::timeout, this, &ELMainWindow::processPendingOpenFiles);
    mUi->mDualModeToolButton->hide();

    // An opened photo is named in the right panel until the edit module
    // takes over that panel.
    m_placeholder = new QLabel(mUi->mRightWidgetNDE);
    m_placeholder->setObjectName(QStringLiteral("mOpenedPhotosLabel"));
    m_placeholder->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_placeholder->setWordWrap(true);
    m_placeholder->setText(ELHostConfig::sharedInstance()->title());
    mUi->mRightWidgetNDE->layout()->addWidget(m_placeholder);
    mUi->mRightPanelStackedWidget->setCurrentWidget(mUi->mRightWidgetNDE);

    // From here on the application's file-open requests come to this
    // window; the ones it held back arrive now and wait for start-up.
    if (VemoApplication *app = VemoApplication::vemoInstance()) {
        connect(app, &VemoApplication::fileOpen, this, &ELMainWindow::fileOpen, Qt::UniqueConnection);
        app->setFileOpenReceiverReady(true);
    }
}

ELMainWindow::~ELMainWindow()
{
    if (gMainWindow == this)
        gMainWindow = nullptr;
    delete mServer;
    delete mUi;
}

int ELMainWindow::initializeUI()
{
    logStep("initializeUI");
    setWindowTitle(ELHostConfig::sharedInstance()->title());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size = (available.size() * 0.9).expandedTo(minimumSize());
        setGeometry(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size));
    }
    // The module area takes the height the filmstrip does not need.
    const int stripHeight = mFilmstripWidget->maximumHeight();
    mUi->mVertSplitter->setSizes({std::max(height() - stripHeight, 1), stripHeight});
    return 0;
}

int ELMainWindow::appDidFinishLaunching()
{
    logStep("appDidFinishLaunching");
    ELHostConfig::sharedInstance();
    ZNLogUTF8("ELMainWindow::initialize>\n");
    const int result = initialize();
    if (result != 0) {
        EL_STEP_FAILED(result);
        mFinishedLaunching = true;
        ZNLogWithParams(1, __FILE__, result, "ELMainWindow::appDidFinishLaunching failed");
        return result;
    }
    setAcceptDrops(true);
    if (ELSettings *settings = ELSettings::sharedInstance()) {
        if (settings->productIsFirstLaunch()) {
            settings->setProductIsFirstLaunch(false);
            settings->writeCachedGroup();
        }
        settings->setApplicationLaunchCount(settings->applicationLaunchCount() + 1);
    }
    mFinishedLaunching = true;
    // Requests that came in while starting up are opened from the loop.
    QMutexLocker lock(&mOpenFileMutex);
    if (!mPendingOpenFiles.isEmpty())
        mOpenFileTimer.start();
    return 0;
}

int ELMainWindow::initialize()
{
    using Step = int (ELMainWindow::*)();
    const struct
    {
        const char *name;
        Step step;
    } steps[] = {
        {"initializePreviewViewAndPanes", &ELMainWindow::initializePreviewViewAndPanes},
        {"initializeServices", &ELMainWindow::initializeServices},
        {"initializeFilmstrip", &ELMainWindow::initializeFilmstrip},
        {"initializeBreadcrumbBar", &ELMainWindow::initializeBreadcrumbBar},
        {"initializePresetBrowser", &ELMainWindow::initializePresetBrowser},
        {"initializeFiltersBrowser", &ELMainWindow::initializeFiltersBrowser},
        {"initializePlugins", &ELMainWindow::initializePlugins},
    };
    for (const auto &entry : steps) {
        logStep(entry.name);
        if (const int result = (this->*entry.step)())
            return EL_STEP_FAILED(result);
    }
    if (offersLocalServer()) {
        logStep("initializeServer");
        if (const int result = initializeServer())
            return EL_STEP_FAILED(result);
    }
    mSessionTimer.start();
    return 0;
}

int ELMainWindow::initializePreviewViewAndPanes()
{
    mUi->mSoftProofButton->hide();
    return 0;
}

int ELMainWindow::initializeServices()
{
    double percent = 80.0;
    if (ELSettings *settings = ELSettings::sharedInstance())
        percent = settings->zNImageCacheMemoryPercent();
    mDetailViewCacheBytes = detailViewCacheBytes(physicalMemoryBytes(), percent);
    return 0;
}

int ELMainWindow::initializeFilmstrip()
{
    connect(mFilmstripWidget, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const QString path = mFilmstripWidget->item(row)->data(Qt::UserRole).toString();
        if (mViewCtrlr->showImageFile(path) == 0)
            mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mPreviewPage);
    });
    return 0;
}

int ELMainWindow::initializeBreadcrumbBar()
{
    // No breadcrumb options bar in this edition: the holder stays empty.
    mUi->breadcrumbHolder->hide();
    return 0;
}

int ELMainWindow::initializePresetBrowser()
{
    if (!mPresetBrowser)
        return EL_STEP_FAILED(1026);
    return 0;
}

int ELMainWindow::initializeFiltersBrowser()
{
    if (!mFilterBrowser)
        return EL_STEP_FAILED(1026);
    return 0;
}

QString ELMainWindow::defaultMemoryCacheRoot() const
{
    const QString product = ZNCFStringToQString(ELHostConfig::sharedInstance()->productName());
    if (!product.isEmpty())
        return ZNQtPathUtils::getUserAppDataPathForProduct(product).path();
    return ZNQtPathUtils::getUserAppDataPath().path();
}

int ELMainWindow::initializePlugins()
{
    ELSettings *settings = ELSettings::sharedInstance();
    const QString title = ELHostConfig::sharedInstance()->title();
    int result = 0;

    // A configured memory-cache folder is used only when it can take the
    // cache; otherwise the product's own folder is.
    QString configured;
    if (settings && settings->memoryCacheBookmark())
        configured = settings->memoryCacheBookmark()->path();
    mMemoryCacheRoot.clear();
    if (!configured.isEmpty()) {
        const QFileInfo info(configured);
        const QStorageInfo storage(configured);
        if (acceptsMemoryCacheRoot(info.exists() && info.isDir(), info.isWritable(),
                                   storage.isValid() ? storage.bytesAvailable() : 0))
            mMemoryCacheRoot = info.absoluteFilePath();
        else
            VemoMessageBox::warning(this, tr("Memory Cache Location"),
                                    tr("The memory cache location %1 doesn't exist.  The default location is going to be used.")
                                        .arg(QDir::toNativeSeparators(configured)),
                                    QMessageBox::Ok);
    }
    if (mMemoryCacheRoot.isEmpty()) {
        mMemoryCacheRoot = defaultMemoryCacheRoot();
        if (mMemoryCacheRoot.isEmpty())
            result = EL_STEP_FAILED(1002);
    }

    if (result == 0) {
        mTileStoreFolder = QDir(mMemoryCacheRoot).filePath(title + QStringLiteral(" Cache"));
        if (QFileInfo(mTileStoreFolder).isDir()) {
            if (const int cleanup = cleanupTileStore(mTileStoreFolder))
                EL_STEP_FAILED(cleanup);
        } else if (!QDir().mkpath(mTileStoreFolder)) {
            result = EL_STEP_FAILED(1002);
        }
    }

    if (result == 0) {
        const double absolute = settings ? settings->zNImageCachMemoryAbsolute() : 0.0;
        const double percent = settings ? settings->zNImageCacheMemoryPercent() : 80.0;
        if (usesAbsoluteCacheMemory(absolute))
            ZNLogUTF8("ELMainWindow: image cache limit %.1f\n", absolute);
        else
            ZNLogUTF8("ELMainWindow: image cache limit %.1f%%\n", percent);
        result = startModuleManager();
    }

    if (result != 0) {
        EL_STEP_FAILED(result);
        ZNLogWithParams(1, __FILE__, result, "ELMainWindow::initializePlugins failed");
        VemoMessageBox::critical(this, title, tr("Failed to initialize required components.  Please reinstall and try again."),
                                 QMessageBox::Ok);
    }
    return result;
}

int ELMainWindow::startModuleManager()
{
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    int result = modules->initialize();
    if (result == 0)
        result = modules->createBuiltInPlugins();
    if (result == 0)
        result = modules->startupPlugins();
    return result;
}

int ELMainWindow::initializeServer()
{
    if (!mServer)
        mServer = new ZNQtServer;
    int result = mServer->initialize(ELHostConfig::sharedInstance()->title());
    if (result == 0)
        result = mServer->startListening();
    if (result == 0)
        result = mServer->publish(QStringLiteral("local"), ELHostConfig::sharedInstance()->title(),
                                  QStringLiteral("_vemo._tcp."), true);
    if (result != 0) {
        EL_STEP_FAILED(result);
        ZNLogWithParams(1, __FILE__, result, "ELMainWindow::initializeServer failed");
    }
    return result;
}

int ELMainWindow::cleanupTileStore(const QString &folder, int *removedFiles)
{
    int removed = 0;
    QStringList subFolders;
    QQueue<QString> queue;
    queue.enqueue(folder);
    while (!queue.isEmpty()) {
        const QDir dir(queue.dequeue());
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            // A link is removed itself; what it points to is never touched.
            if (entry.isSymLink() || !entry.isDir()) {
                if (QFile::remove(entry.filePath()))
                    ++removed;
            } else {
                subFolders.append(entry.filePath());
                queue.enqueue(entry.filePath());
            }
        }
    }
    // Deepest first, so that every folder is empty when its turn comes.
    for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it)
        QDir().rmdir(*it);
    ZNLogUTF8("Cleanup: Removed %d tile store files.\n", removed);
    if (removedFiles)
        *removedFiles = removed;
    return 0;
}

qint64 ELMainWindow::detailViewCacheBytes(qint64 physicalMemory, double imageCacheMemoryPercent)
{
    const double budget = double(physicalMemory) * (imageCacheMemoryPercent * 0.25 / 100.0);
    return std::max<qint64>(qint64(budget), kMinCacheBytes);
}

bool ELMainWindow::acceptsMemoryCacheRoot(bool exists, bool writable, qint64 bytesFree)
{
    return exists && writable && bytesFree >= kMinCacheBytes;
}

int ELMainWindow::effectiveTileStoreType(int storedType)
{
    return storedType == 1 ? 0 : storedType;
}

bool ELMainWindow::usesAbsoluteCacheMemory(double absoluteLimit)
{
    return absoluteLimit != 0.0;
}

void ELMainWindow::updatePluginsFeature()
{
    m_pluginsEnabled = ELHostConfig::sharedInstance()->pluginsEnabled;
}

void ELMainWindow::shutdown()
{
    m_shuttingDown = true;
    mOpenFileTimer.stop();
    if (mServer)
        mServer->stopListening();
    if (VemoApplication *app = VemoApplication::vemoInstance()) {
        app->setFileOpenReceiverReady(false);
        disconnect(app, &VemoApplication::fileOpen, this, &ELMainWindow::fileOpen);
    }
    // The event loop has ended, so the store's deferred write will not run:
    // write the file here.
    if (ELSettings *settings = ELSettings::sharedInstance()) {
        settings->writeCachedGroup();
        settings->flush();
    }
}

void ELMainWindow::onLogoutAndQuitApp()
{
    close();
}

// An opened photo becomes a catalog item; its metadata is read on the
// catalog's threads and announced with a change notice.
void ELMainWindow::recordInCatalog(const ZNQtPath &path)
{
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return;
    ZNExplorePhoto *photo = nullptr;
    const int result = catalog->discoverPhoto(path, photo);
    if (result != 0)
        ZNLogEvent(result, __FILE__, __LINE__);
    if (photo)
        photo->Release();
    catalog->Release();
}

void ELMainWindow::fileOpen(const QStringList &arguments)
{
    if (m_shuttingDown)
        return;
    if (!mFinishedLaunching) {
        QMutexLocker lock(&mOpenFileMutex);
        mPendingOpenFiles.append(arguments);
        return;
    }
    openRequest(arguments);
}

void ELMainWindow::processPendingOpenFiles()
{
    QList<QStringList> pending;
    {
        QMutexLocker lock(&mOpenFileMutex);
        pending.swap(mPendingOpenFiles);
    }
    for (const QStringList &arguments : std::as_const(pending))
        openRequest(arguments);
}

void ELMainWindow::openRequest(const QStringList &arguments)
{
    m_lastOpenRequest = arguments;
    ZNLogUTF8("ELMainWindow::fileOpen() request: %s\n", arguments.join(QLatin1String(", ")).toUtf8().constData());

    ELOpenInfo info;
    info.parseArguments(arguments);
    // The request names its module by id; it is only ever looked up among
    // the loaded modules.
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    if (!info.targetPluginID.empty() && modules->hasPlugin(info.targetPluginID))
        modules->activatePlugin(info.targetPluginID);

    // The modules that edit photos come with the module issues; until then
    // an opened photo goes into the filmstrip and the preview, and is named
    // in the right panel.
    QStringList names;
    QString first;
    for (const TYLRunInfoPhoto &photo : std::as_const(info.photos)) {
        if (const ZNPhotoLocation *location = photo.location()) {
            const QString path = location->path().path();
            m_openedPhotos.append(path);
            names.append(location->name());
            recordInCatalog(location->path());
            mFilmstripWidget->addPhoto(path);
            if (first.isEmpty())
                first = path;
        }
    }
    if (!first.isEmpty()) {
        if (mViewCtrlr->showImageFile(first) == 0)
            mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mPreviewPage);
        mFilmstripWidget->selectPhoto(first);
    }
    if (!names.isEmpty() && m_placeholder)
        m_placeholder->setText(ELHostConfig::sharedInstance()->title() + QStringLiteral("\n\n") + names.join(QLatin1Char('\n')));
}
