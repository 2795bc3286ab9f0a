#include "platform/toolbox/ZNAnalytics.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QSet>

struct __ZNAnalytics {
    QMutex mutex;
    void *owner = nullptr;
    bool running = false;
    int privacyAnswer = kZNAnalyticsPrivacyRefused;
    int queryCount = 0;
    QString productName;
    QList<ZNAnalyticsEvent> events;
    QHash<QString, int> counts;
    QSet<QString> seenOncePerRun;
    QHash<QString, qint64> startedAt;   // feature -> milliseconds on `clock`
    QElapsedTimer clock;
};

namespace {

// Records one event; the caller holds the lock and has checked `running`.
void record(ZNAnalyticsRef analytics, ZNAnalyticsEvent::Kind kind, const QString &feature, int64_t value)
{
    analytics->events.append(ZNAnalyticsEvent{kind, feature, value});
    analytics->counts[feature] += 1;
}

int track(ZNAnalyticsRef analytics, CFStringRef feature, ZNAnalyticsEvent::Kind kind, int64_t value = 0)
{
    if (!analytics || !feature) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    const QString name = ZNCFStringToQString(feature);
    QMutexLocker lock(&analytics->mutex);
    if (!analytics->running)
        return 0;
    switch (kind) {
    case ZNAnalyticsEvent::kOncePerRun:
        if (analytics->seenOncePerRun.contains(name))
            return 0;
        analytics->seenOncePerRun.insert(name);
        break;
    case ZNAnalyticsEvent::kStart:
        analytics->startedAt.insert(name, analytics->clock.elapsed());
        break;
    case ZNAnalyticsEvent::kStop: {
        const auto it = analytics->startedAt.constFind(name);
        value = it == analytics->startedAt.constEnd() ? -1 : analytics->clock.elapsed() - it.value();
        analytics->startedAt.remove(name);
        break;
    }
    default:
        break;
    }
    record(analytics, kind, name, value);
    return 0;
}

} // namespace

ZNAnalyticsRef ZNAnalyticsCreate(void *owner)
{
    auto *analytics = new __ZNAnalytics;
    analytics->owner = owner;
    analytics->clock.start();
    return analytics;
}

void ZNAnalyticsDestroy(ZNAnalyticsRef analytics)
{
    delete analytics;
}

int ZNAnalyticsStartup(ZNAnalyticsRef analytics, CFStringRef productName, int buildMode, int editionType)
{
    Q_UNUSED(buildMode);
    Q_UNUSED(editionType);
    if (!analytics) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    QMutexLocker lock(&analytics->mutex);
    analytics->productName = ZNCFStringToQString(productName);
    analytics->running = true;
    return 0;
}

int ZNAnalyticsShutdown(ZNAnalyticsRef analytics)
{
    if (!analytics) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    QMutexLocker lock(&analytics->mutex);
    analytics->running = false;
    analytics->startedAt.clear();
    return 0;
}

bool ZNAnalyticsIsRunning(ZNAnalyticsRef analytics)
{
    if (!analytics)
        return false;
    QMutexLocker lock(&analytics->mutex);
    return analytics->running;
}

int ZNAnalyticsQueryUserPrivacy(ZNAnalyticsRef analytics)
{
    if (!analytics)
        return kZNAnalyticsPrivacyNotAsked;
    QMutexLocker lock(&analytics->mutex);
    ++analytics->queryCount;
    return analytics->privacyAnswer;
}

void ZNAnalyticsSetPrivacyAnswer(ZNAnalyticsRef analytics, int answer)
{
    if (!analytics)
        return;
    QMutexLocker lock(&analytics->mutex);
    analytics->privacyAnswer = answer;
}

int ZNAnalyticsQueryCount(ZNAnalyticsRef analytics)
{
    if (!analytics)
        return 0;
    QMutexLocker lock(&analytics->mutex);
    return analytics->queryCount;
}

int ZNAnalyticsTrackFeature(ZNAnalyticsRef analytics, CFStringRef feature)
{
    return track(analytics, feature, ZNAnalyticsEvent::kFeature);
}

int ZNAnalyticsTrackFeatureOncePerRun(ZNAnalyticsRef analytics, CFStringRef feature)
{
    return track(analytics, feature, ZNAnalyticsEvent::kOncePerRun);
}

int ZNAnalyticsTrackFeatureStart(ZNAnalyticsRef analytics, CFStringRef feature)
{
    return track(analytics, feature, ZNAnalyticsEvent::kStart);
}

int ZNAnalyticsTrackFeatureStop(ZNAnalyticsRef analytics, CFStringRef feature)
{
    return track(analytics, feature, ZNAnalyticsEvent::kStop);
}

int ZNAnalyticsTrackFeatureValue(ZNAnalyticsRef analytics, CFStringRef feature, int32_t value)
{
    return track(analytics, feature, ZNAnalyticsEvent::kValue, value);
}

int ZNAnalyticsTrackFeatureDurationWithProperties(ZNAnalyticsRef analytics, CFStringRef feature, int32_t duration,
                                                  CFDictionaryRef properties)
{
    Q_UNUSED(properties);
    return track(analytics, feature, ZNAnalyticsEvent::kDuration, duration);
}

int ZNAnalyticsTrackGpuInfo(ZNAnalyticsRef analytics)
{
    if (!analytics) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    QMutexLocker lock(&analytics->mutex);
    if (analytics->running)
        record(analytics, ZNAnalyticsEvent::kGpuInfo, QStringLiteral("GpuInfo"), 0);
    return 0;
}

QList<ZNAnalyticsEvent> ZNAnalyticsGetEvents(ZNAnalyticsRef analytics)
{
    if (!analytics)
        return {};
    QMutexLocker lock(&analytics->mutex);
    return analytics->events;
}

int ZNAnalyticsGetFeatureCount(ZNAnalyticsRef analytics, CFStringRef feature)
{
    if (!analytics || !feature)
        return 0;
    const QString name = ZNCFStringToQString(feature);
    QMutexLocker lock(&analytics->mutex);
    return analytics->counts.value(name);
}

int ZNAnalyticsGetEventCount(ZNAnalyticsRef analytics)
{
    if (!analytics)
        return 0;
    QMutexLocker lock(&analytics->mutex);
    return int(analytics->events.size());
}

void ZNAnalyticsClearEvents(ZNAnalyticsRef analytics)
{
    if (!analytics)
        return;
    QMutexLocker lock(&analytics->mutex);
    analytics->events.clear();
    analytics->counts.clear();
}
