#include "app/shell/ELToolbox.h"

#include "app/settings/ELSettings.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELBadStuffTracker.h"
#include "app/shell/ELHostConfig.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/toolbox/ZNAnalytics.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/toolbox/ZNAutoUpdate.h"
#include "platform/toolbox/ZNCrashReport.h"

#include <QtCore/QDateTime>

namespace {

const char *const kDateTimeFormat = "M-d-yyyy hh:mm:ss";

// The toolbox's settings are read through the store's generic accessor.
QVariant setting(const char *key, const QVariant &defaultValue)
{
    ELSettings *settings = ELSettings::sharedInstance();
    return settings ? settings->value(key, defaultValue) : defaultValue;
}

void setSetting(const char *key, const QVariant &value)
{
    if (ELSettings *settings = ELSettings::sharedInstance())
        settings->setValue(key, value);
}

int privacyState()
{
    return setting("AnalyticsPrivacyState", kZNAnalyticsPrivacyNotAsked).toInt();
}

// A text as a CF string for the caller (empty texts included).
struct CFText {
    explicit CFText(const QString &text) : ref(ZNCFStringCreateFromQString(text)) {}
    ~CFText() { CFRelease(ref); }
    CFText(const CFText &) = delete;
    CFText &operator=(const CFText &) = delete;
    CFStringRef ref;
};

int editionType(const ELHostConfig *config)
{
    return config->editionRef ? ZNProductEditionGetType(config->editionRef) : 0;
}

} // namespace

ELToolbox::ELToolbox()
    : m_analytics(ZNAnalyticsCreate(this))
{
}

ELToolbox::~ELToolbox()
{
    if (m_autoUpdate)
        ZNAutoUpdateRelease(m_autoUpdate);
    ZNAnalyticsDestroy(m_analytics);
}

int ELToolbox::initialize()
{
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    const CFText version(config->productVersion());
    ZNCrashReportSetProductInformation(config->productName(), version.ref,
                                       config->isPremiumEdition() ? CFSTR("apex") : CFSTR("standard"));
    ZNCrashReportSetMetaData();
    return 0;
}

int ELToolbox::startCrashReporting()
{
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    const QString userName = setting("CrashReportUserName", QString()).toString();
    const QString userEmail = setting("CrashReportUserEmail", QString()).toString();
    const CFText name(userName);
    const CFText email(userEmail);
    ZNCrashReportSetUserName(name.ref);
    ZNCrashReportSetUserEmail(email.ref);
    ZNCrashReportStartup(config->productName(), config->buildMode, editionType(config), config->hostKind(),
                         privacyState() == kZNAnalyticsPrivacyAllowed);
    ZNCrashReportSetCrashCB(elCrashCallback, &gCrashCallbackContext);
    ZNCrashReportStartService();
    if (!userName.isEmpty())
        ZNLogWithParams(3, "CrashReport", 0, "User Name: %@", name.ref);
    if (!userEmail.isEmpty())
        ZNLogWithParams(3, "CrashReport", 0, "User Email: %@", email.ref);
    return 0;
}

int ELToolbox::stopCrashReporting()
{
    ZNCrashReportShutdown();
    return 0;
}

CFStringRef ELToolbox::launchFeature(bool storeBuild, int hostKind)
{
    if (storeBuild)
        return kZNAnalyticsAppStoreLaunched;
    switch (hostKind) {
    case 0:
    case 7: return kZNAnalyticsStandaloneLaunched;
    case ELApplication::kHostPhotoshop: return kZNAnalyticsPhotoshopLaunched;
    case ELApplication::kHostLightroom: return kZNAnalyticsLightroomLaunched;
    case ELApplication::kHostPhotos: return kZNAnalyticsPhotosLaunched;
    case ELApplication::kHostAffinityPhoto: return kZNAnalyticsAffinityPhotoLaunched;
    case ELApplication::kHostCorelPaint: return kZNAnalyticsCorelPaintLaunched;
    case ELApplication::kHostCaptureOne: return kZNAnalyticsCaptureOneLaunched;
    default: return kZNAnalyticsInvalidLaunched;
    }
}

int ELToolbox::startAnalytics()
{
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->analyticsAllowed)
        return 0;
    int state = privacyState();
    if (state == kZNAnalyticsPrivacyNotAsked) {
        // Outside a store build the question is asked elsewhere.
        if (!config->isStoreBuild())
            return 0;
        setSetting("AnalyticsPrivacyState", ZNAnalyticsQueryUserPrivacy(m_analytics));
        state = privacyState();
    }
    if (state != kZNAnalyticsPrivacyAllowed)
        return 0;
    ZNAnalyticsStartup(m_analytics, config->productName(), config->buildMode, editionType(config));
    m_analyticsRunning = true;
    trackFeature(launchFeature(config->isStoreBuild(), config->hostKind()));
    return 0;
}

int ELToolbox::stopAnalytics()
{
    if (ELHostConfig::sharedInstance()->analyticsAllowed && m_analyticsRunning) {
        ZNAnalyticsShutdown(m_analytics);
        m_analyticsRunning = false;
    }
    return 0;
}

QDateTime ELToolbox::nextUpdateCheckDateTime()
{
    QDateTime when = QDateTime::fromString(setting("UpdateV2/NextUpdateCheckDateTime", QString()).toString(),
                                           QLatin1String(kDateTimeFormat));
    if (when.isValid()) {
        when.setTimeSpec(Qt::UTC);
        return when;
    }
    when = QDateTime::currentDateTimeUtc().addDays(1);
    setNextUpdateCheckDateTime(when);
    return when;
}

void ELToolbox::setNextUpdateCheckDateTime(const QDateTime &when)
{
    setSetting("UpdateV2/NextUpdateCheckDateTime", when.toUTC().toString(QLatin1String(kDateTimeFormat)));
}

void ELToolbox::runUpdateCheck(bool interactive)
{
    if (!ELHostConfig::sharedInstance()->isAutoUpdateEnabled() || !m_autoUpdate)
        return;
    setNextUpdateCheckDateTime(QDateTime::currentDateTimeUtc().addDays(1));
    const CFText version(setting("UpdateV2/DownloadVersion", QString()).toString());
    const CFText modified(setting("UpdateV2/LastModifiedDateTime", QString()).toString());
    const CFText published(setting("UpdateV2/LastPubDate", QString()).toString());
    ZNAutoUpdateSetDownloadVersion(m_autoUpdate, version.ref);
    ZNAutoUpdateSetLastModifiedDateTime(m_autoUpdate, modified.ref);
    ZNAutoUpdateSetLastPubDate(m_autoUpdate, published.ref);
    ZNAutoUpdateRun(m_autoUpdate, interactive);
    setSetting("UpdateV2/DownloadVersion", ZNCFStringToQString(ZNAutoUpdateGetDownloadVersion(m_autoUpdate)));
    setSetting("UpdateV2/LastModifiedDateTime", ZNCFStringToQString(ZNAutoUpdateGetLastModifiedDateTime(m_autoUpdate)));
    setSetting("UpdateV2/LastPubDate", ZNCFStringToQString(ZNAutoUpdateGetLastPubDate(m_autoUpdate)));
}

int ELToolbox::startAutoUpdate()
{
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->isAutoUpdateEnabled())
        return 0;
    if (!m_autoUpdate)
        m_autoUpdate = ZNAutoUpdateCreate(config->hostKind() == ELApplication::kHostNone);
    // The feed has no address until one is configured.
    const CFText feed(setting("UpdateV2/FeedServer", QString()).toString());
    ZNAutoUpdateSetFeedServer(m_autoUpdate, feed.ref);
    ZNAutoUpdateSetServer(m_autoUpdate, setting("UpdateV2/FeedServerEnum", 0).toInt());
    const CFStringRef productName = config->productRef ? ZNProductGetName(config->productRef) : config->productName();
    ZNAutoUpdateStartup(m_autoUpdate, productName, config->editionName(), editionType(config), config->buildMode,
                        ZNProcessGetBuildString());
    if (setting("CheckForUpdatesOnLaunch", true).toBool()
        && QDateTime::currentDateTimeUtc() > nextUpdateCheckDateTime())
        runUpdateCheck(false);
    return 0;
}

int ELToolbox::stopAutoUpdate()
{
    if (ELHostConfig::sharedInstance()->isAutoUpdateEnabled() && m_autoUpdate) {
        ZNAutoUpdateShutdown(m_autoUpdate);
        ZNAutoUpdateRelease(m_autoUpdate);
        m_autoUpdate = nullptr;
    }
    return 0;
}

int ELToolbox::checkForUpdates(bool interactive)
{
    runUpdateCheck(interactive);
    return 0;
}

bool ELToolbox::isUpdateRunning() const
{
    return m_autoUpdate && ZNAutoUpdateIsRunning(m_autoUpdate);
}

bool ELToolbox::trackingAllowed() const
{
    return ELHostConfig::sharedInstance()->analyticsAllowed && m_analyticsRunning;
}

int ELToolbox::trackFeature(CFStringRef feature)
{
    if (trackingAllowed())
        ZNAnalyticsTrackFeature(m_analytics, feature);
    return 0;
}

int ELToolbox::trackFeatureOncePerRun(CFStringRef feature)
{
    if (!trackingAllowed())
        return 0;
    const QString name = ZNCFStringToQString(feature);
    if (m_featuresTrackedThisRun.contains(name))
        return 0;
    m_featuresTrackedThisRun.insert(name);
    ZNAnalyticsTrackFeature(m_analytics, feature);
    return 0;
}

int ELToolbox::trackFeatureValue(CFStringRef feature, int32_t value)
{
    if (trackingAllowed())
        ZNAnalyticsTrackFeatureValue(m_analytics, feature, value);
    return 0;
}
