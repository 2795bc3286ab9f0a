#pragma once

// The application's gateway to the outside analytics, auto-update and
// crash-report services. Owned by the application object for the process's
// life; every call is gated by the host configuration: analytics only while
// it is allowed and running, auto-update only while it is enabled. Nothing
// here talks to the network: the services keep what they are given.
//
// The user's choices come from the settings store: "AnalyticsPrivacyState"
// (0 allowed, 1 refused, 2 not asked), "CheckForUpdatesOnLaunch",
// "CrashReportUserName", "CrashReportUserEmail", and in the group
// "UpdateV2" the next check time and the feed values. Every operation runs
// on the main thread and returns 0.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>

typedef struct __ZNAnalytics *ZNAnalyticsRef;
typedef struct __ZNAutoUpdate *ZNAutoUpdateRef;

class QDateTime;

class ELToolbox
{
public:
    ELToolbox();
    ~ELToolbox();
    ELToolbox(const ELToolbox &) = delete;
    ELToolbox &operator=(const ELToolbox &) = delete;

    // Tells the crash reporter which product and edition runs.
    int initialize();

    // Hands the reporter the user's name and e-mail, starts it with the
    // user's analytics consent, registers the crash-slot callback and
    // starts the service.
    int startCrashReporting();
    int stopCrashReporting();

    // Starts analytics when allowed and the user agreed (a store build asks
    // the user when the question is still open), then records the launch
    // kind.
    int startAnalytics();
    int stopAnalytics();

    // Creates the update service, configures its feed and, when the user
    // wants checks at launch and the next check is due, runs one.
    int startAutoUpdate();
    int stopAutoUpdate();
    // One update check now; interactive checks may show their result.
    int checkForUpdates(bool interactive);
    bool isUpdateRunning() const;

    int trackFeature(CFStringRef feature);
    int trackFeatureValue(CFStringRef feature, int32_t value);
    // Records the feature the first time it is asked in this run (while
    // recording is allowed); later calls record nothing.
    int trackFeatureOncePerRun(CFStringRef feature);

    ZNAnalyticsRef analyticsHandle() const { return m_analytics; }
    ZNAutoUpdateRef autoUpdateHandle() const { return m_autoUpdate; }
    bool isAnalyticsRunning() const { return m_analyticsRunning; }

    // The analytics feature that names how the program was started.
    static CFStringRef launchFeature(bool storeBuild, int hostKind);

    // The stored time of the next update check; when none can be read, now
    // plus one day, which is stored.
    static QDateTime nextUpdateCheckDateTime();
    static void setNextUpdateCheckDateTime(const QDateTime &when);

private:
    bool trackingAllowed() const;
    void runUpdateCheck(bool interactive);

    ZNAnalyticsRef m_analytics = nullptr;
    bool m_analyticsRunning = false;
    ZNAutoUpdateRef m_autoUpdate = nullptr;
    QSet<QString> m_featuresTrackedThisRun;
};
