// The start functions of the steps that prepare the process, its appearance
// and the core services. Each returns 0 to let start-up go on or the error
// code it has logged (never logging 1007, the user's cancel).

#include "app/shell/ELApplication.h"
#include "app/shell/ELStepSupport.h"

#include "app/settings/ELSettings.h"
#include "app/shell/ELBadStuffTracker.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELSingleInstance.h"
#include "app/shell/ELStartupSteps.h"
#include "app/shell/ELToolbox.h"
#include "files/migration/ELMigrateUserData.h"
#include "files/tracking/ELBadFileTracker.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProcessInit.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocInProgress.h"
#include "platform/document/ZNImageFormat.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/ZNQtSysInfo.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNCoreMLClassModel.h"
#include "platform/qtcore/services/ZNCoreMLClassNames.h"
#include "platform/qtcore/services/ZNCoreMLConfigureParams.h"
#include "platform/qtcore/services/ZNCoreMLDeviceManager.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNHttp.h"
#include "platform/qtcore/services/ZNImageCacheMgr.h"
#include "platform/qtcore/services/ZNMappingService.h"
#include "platform/qtcore/services/ZNQtNetwork.h"
#include "platform/widgets/VemoFont.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoStyle.h"
#include "platform/widgets/VemoStyleTheme.h"
#include "platform/widgets/ZNSplashScreen.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"
#include "rawengine/core/RawkitStartup.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include <mutex>

namespace {

constexpr int kErrFolderNotMade = 1002;
constexpr int kErrFileNotFound = 1059;
// Another copy of this product, or a product that may not run beside it,
// already runs.
constexpr int kErrAlreadyRunning = 1123;
constexpr uint64_t kCrashSlotCount = 512;




void applyImageFormatLogLevel()
{
    ZNImageFormatSetLogLevel(
        ZNConfig::sharedInstance()->valueInt(QStringLiteral("zn_image_format"), QStringLiteral("file_io_logging"), 0));
}

void applyRawEngineLogging()
{
    ZNConfig *config = ZNConfig::sharedInstance();
    setZNRawDebug(config->valueBool(QStringLiteral("ZNRaw"), QStringLiteral("ZNRaw_Logging"), false));
    RawkitSetLensCorrectionLogging(
        config->valueBool(QStringLiteral("ZNRaw"), QStringLiteral("ZNRaw_LensCorrectionLogging"), false) ? 1 : 0);
}

// The configuration callbacks stay registered for the life of the process,
// however often the steps run.
std::once_flag gImageFormatCallbackOnce;
std::once_flag gRawEngineCallbackOnce;
std::once_flag gMigrationRecordOnce;

const char *const kMigrationRecordKey = "DataMigrationFromPreviousVersionFinished";

QString urlPath(CFURLRef url)
{
    CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    const QString text = ZNCFStringToQString(path);
    if (path)
        CFRelease(path);
    return text;
}

} // namespace

int ELApplication::startProcessInit()
{
    applyImageFormatLogLevel();
    std::call_once(gImageFormatCallbackOnce, [] {
        ZNConfig::sharedInstance()->registerCallback(QStringLiteral("zn_image_format"),
                                                     std::function<void()>(applyImageFormatLogLevel));
    });
    int result = ZNProcessInit();
    if (result == 0)
        result = ZNAccelerateInit();
    return EL_LOGGED(result);
}

int ELApplication::startStyling()
{
    ELSettings *settings = ELSettings::sharedInstance();
    const ELApplicationTheme theme = ELParseApplicationTheme(settings ? settings->userApplicationTheme() : QString());
    VemoFont::setUserSelectedFontPointSizeModifier(settings ? settings->fontSize() : 0);
    VemoFont::loadApplicationFonts();
    // An unknown theme or accent falls back to the default colours.
    VemoStyleTheme::loadGlobalConfig(theme.theme, theme.accent);
    QApplication::setStyle(new VemoStyle);
    QApplication::setFont(VemoFont::mainFont());
    return 0;
}

int ELApplication::startConflictResolution()
{
    CFArrayRef arguments = ZNProcessGetCmdLineCopy();
    int result = 0;
    QString inTheWay;
    bool notAnswered = false;
    if (!ZNProcessGetSandboxed()) {
        auto *single = new ELSingleInstance(ZNQtSysInfo::isMacPlatform());
        delete m_singleInstance;
        m_singleInstance = single;
        const ELHostConfig *host = ELHostConfig::sharedInstance();
        CFStringRef conflicting = nullptr;
        if (host->productIsPhotoSuite())
            conflicting = kZNProductKeyword;
        else if (host->productIsKeyword())
            conflicting = kZNProductExactoPhotoSuite;
        if (single->isRunning(host->productName(), arguments, false)) {
            inTheWay = ZNCFStringToQString(host->productName());
        } else if (conflicting && single->isRunning(conflicting, arguments, true)) {
            // Checked without keeping its marker, so that the other product
            // can still start after this one.
            inTheWay = ZNCFStringToQString(conflicting);
        }
        if (!inTheWay.isNull()) {
            notAnswered = single->lastHandOver() == ELSingleInstance::HandOver::NotAnswered;
            ZNLogEvent(kErrAlreadyRunning, __FILE__, __LINE__);
            result = kErrAlreadyRunning;
        }
    }
    if (arguments)
        CFRelease(arguments);
    if (result != 0) {
        // The files of this launch did not reach the running copy: the user
        // has to know, or they wait for photos that never open.
        const QString message =
            notAnswered
                ? tr("%1 is already running but did not answer, so it could not open what you asked for. Please try "
                     "again in a moment, or quit it to run %2.")
                      .arg(inTheWay, ELHostConfig::sharedInstance()->title())
                : tr("%1 is already running. Please quit it to run %2.").arg(inTheWay, ELHostConfig::sharedInstance()->title());
        const QString caption = tr("Close Other Application First");
        ZNLogUTF8("%s", message.toUtf8().constData());
        VemoMessageBox::critical(ZNWidgetsActiveMainWindow(), caption, message, QMessageBox::Ok);
    }
    return result;
}

int ELApplication::startSplashScreen()
{
    if (m_splashScreen)
        return 0;
    if (QGuiApplication::screens().isEmpty())
        return 0;

    // The screen under the centre of the stored main window, so that the
    // splash screen appears where the window will.
    QScreen *primary = QGuiApplication::primaryScreen();
    QScreen *screen = nullptr;
    const ELSettings *settings = ELSettings::sharedInstance();
    const QPoint position = settings ? settings->mainWindowPosition() : QPoint(-1, -1);
    const QSize size = settings ? settings->mainWindowSize() : QSize(-1, -1);
    if (position != QPoint(-1, -1) && size.isValid())
        screen = QGuiApplication::screenAt(QRect(position, size).center());
    else if (primary)
        screen = QGuiApplication::screenAt(primary->geometry().center());
    if (!screen)
        screen = primary;
    if (!screen)
        return 0;

    const ELHostConfig *config = ELHostConfig::sharedInstance();
    auto *splash = new ZNSplashScreen(config->productName(), nullptr, config->editionWord());
    splash->setUserCloseable(false);
    m_splashScreen = splash;
#ifdef Q_OS_MACOS
    splash->setWindowOpacity(0);
#endif
    splash->show();
    splash->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, splash->size(), screen->geometry()));
    if (splash->windowOpacity() == 0)
        splash->setWindowOpacity(1);
    return 0;
}

int ELApplication::startCMS()
{
    return EL_LOGGED(ZNColorProfileInitialize(ELHostConfig::sharedInstance()->product()));
}

int ELApplication::startDebugFolders()
{
    ELSettings *settings = ELSettings::sharedInstance();
    // Reading the flag clears it, so this happens on one start only.
    if (settings && settings->deletePlusRAWFolderLaunch()) {
        CFURLRef folder = nullptr;
        const int found = ZNFileMgrGetFolderPathCopy(0, kZNFolderKindHome, CFSTR("+raw"), &folder);
        if (found != 0) {
            EL_LOGGED(found);
            return 0;
        }
        int moved = 0;
        if (QFileInfo(urlPath(folder)).isDir()) {
            ZNLogUTF8("Deleting +raw folder from user home directory.");
            // A user's folder goes to the trash, where it can be restored;
            // it is never deleted here.
            CFURLRef trashed = nullptr;
            moved = ZNFileMgrRecycleItemCopy(folder, &trashed);
            if (trashed)
                CFRelease(trashed);
        }
        CFRelease(folder);
        if (moved != 0) {
            EL_LOGGED(moved);
            return 0;
        }
    }
    ZNAddressSanitizerSetupReportPath();
    return 0;
}

int ELApplication::startCrashReporting()
{
    return EL_LOGGED(m_toolbox->startCrashReporting());
}

int ELApplication::startAnalytics()
{
    return EL_LOGGED(m_toolbox->startAnalytics());
}

int ELApplication::startPixelCreator()
{
    ZNCorePixelCreator *creator = ZNCorePixelCreator::sharedInstance();
    const int result = creator->startup();
    creator->setGPURender(true);
    return EL_LOGGED(result);
}

int ELApplication::startNetworking()
{
    int result = ZNQtNetwork::sharedInstance()->startListening();
    if (result == 0)
        result = ZNHttp::startup();
    return EL_LOGGED(result);
}

int ELApplication::startBadTrackers()
{
    const ZNQtPath folder = elUserAppDataFolder();
    if (folder.isEmpty())
        return EL_LOGGED(kErrFolderNotMade);
    const QByteArray native = QFile::encodeName(folder.nativePath());
    // The crash record of the last run only adds files to keep away from;
    // when it cannot be read or a new one cannot be started, the program
    // still runs.
    EL_LOGGED(ZNDocRecoverLastCrashInProgress(native.constData()));
    EL_LOGGED(ZNDocStartInProgressPersistence(native.constData()));

    int result = ELBadFileTracker::sharedInstance()->startup();
    if (result == 0)
        result = ELBadStuffTracker::instance()->open(folder, kCrashSlotCount);
    return EL_LOGGED(result);
}

int ELApplication::startFirstUserDataMigration()
{
    std::call_once(gMigrationRecordOnce, [] {
        ELMigrateUserData::setRecordStore({
            [] {
                const ELSettings *settings = ELSettings::sharedInstance();
                return settings ? settings->value(kMigrationRecordKey, 0).toInt() : 0;
            },
            [](int record) {
                if (ELSettings *settings = ELSettings::sharedInstance()) {
                    settings->setValue(kMigrationRecordKey, record);
                    settings->writeCachedGroup();
                }
            },
        });
    });
    if (ELMigrateUserData::isPhaseDone(0))
        return 0;
    ELMigrateUserData migration;
    QString errorText;
    return EL_LOGGED(migration.migrate(0, nullptr, errorText));
}

int ELApplication::startAutoUpdate()
{
    m_toolbox->initialize();
    return EL_LOGGED(m_toolbox->startAutoUpdate());
}

int ELApplication::startBackgroundTaskMgr()
{
    m_backgroundTaskMgr = new ZNBackgroundTaskMgr;
    m_backgroundTaskMgr->setThreads(ZNProcessGetNumProcessors());
    m_backgroundTaskMgr->loadConfig(ZNConfig::sharedInstance());
    return EL_LOGGED(m_backgroundTaskMgr->initialize());
}

int ELApplication::startInferenceServiceInitialize()
{
    ELSettings *settings = ELSettings::sharedInstance();
    const ZNCoreMLDeviceID device = settings ? settings->aiAcceleratorDevice() : ZNCoreMLDeviceID();
    const int result =
        ZNCoreMLInferenceService::sharedInstance()->initialize(ELHostConfig::sharedInstance()->product(), 0);
    if (result != 0)
        return EL_LOGGED(result);
    if (ZNCoreMLDeviceManager::sharedInstance()->exists(device))
        ZNCoreMLConfigureParams::setDefaultAccelerator(device);
    else if (settings)
        settings->setAIAccelerator(ZNCoreMLDeviceID()); // the device is gone: use the default from now on
    return 0;
}

int ELApplication::startRawlineInitialize()
{
    applyRawEngineLogging();
    std::call_once(gRawEngineCallbackOnce, [] {
        ZNConfig::sharedInstance()->registerCallback(QStringLiteral("ZNRaw"),
                                                     std::function<void()>(applyRawEngineLogging));
    });
    const ELSettings *settings = ELSettings::sharedInstance();
    RawkitDisableMatchReference(settings && settings->disableBaseCorrectionOnRawV2() ? 1 : 0);
    return 0;
}

int ELApplication::startImageCacheMgr()
{
    const ELSettings *settings = ELSettings::sharedInstance();
    const double memoryPercent = settings ? settings->zNImageCacheMemoryPercent() : 0.0;
    const int writeQueuePercent = settings ? settings->diskCacheWriteQueueSizePercent() : 10;
    ZNImageCacheMgr::sharedInstance()->setMemoryLimit(
        ELImageCacheMemoryLimit(ZNProcessGetPhysicalMem(), memoryPercent, writeQueuePercent));
    return 0;
}

int ELApplication::startMapService()
{
    ZNMappingService *maps = ZNMappingService::sharedInstance();
    maps->setLogLevel(
        ZNConfig::sharedInstance()->valueInt(QStringLiteral("mapping_service"), QStringLiteral("log_level"), 0));
    return EL_LOGGED(maps->initializeCache(elUserAppDataFolder().appended(QStringLiteral("Maps"), true)));
}

int ELApplication::startTagwiseModel()
{
    const ZNQtPath dataFolder = ZNQtPathUtils::getSystemDataPathForProduct(elProductName());

    const ZNQtPath modelPath = dataFolder.appended(QStringLiteral("corvel_class_model.json"), false);
    const int model = ZNCoreMLClassModel::sharedInstance()->initialize(modelPath);
    EL_LOGGED(model);
    if (model == kErrFileNotFound)
        ZNLogUTF8("Could not load file: %s.\n", modelPath.nativePath().toUtf8().constData());

    const QString language = ELClassNamesLanguage(QLocale().bcp47Name());
    const ZNQtPath namesPath = dataFolder.appended(ELClassNamesFileName(language), false);
    const int names = ZNCoreMLClassNames::sharedInstance()->initialize(namesPath);
    EL_LOGGED(names);
    if (names == kErrFileNotFound) {
        // Without names in the user's language the English ones are used.
        ZNLogUTF8("Could not load file: %s.\n", namesPath.nativePath().toUtf8().constData());
        const ZNQtPath englishPath = dataFolder.appended(ELClassNamesFileName(QStringLiteral("en")), false);
        EL_LOGGED(ZNCoreMLClassNames::sharedInstance()->initialize(englishPath));
    }
    return 0;
}
