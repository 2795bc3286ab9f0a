#pragma once

// Usage analytics. A handle collects feature events between startup and
// shutdown; events outside that window are dropped. Events never leave the
// process: they are counted in memory, where the owner (and tests) can
// read them back.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>

typedef struct __ZNAnalytics *ZNAnalyticsRef;

// The user's answer to the privacy question, as stored by the application.
enum : int {
    kZNAnalyticsPrivacyAllowed = 0,
    kZNAnalyticsPrivacyRefused = 1,
    kZNAnalyticsPrivacyNotAsked = 2
};

ZNAnalyticsRef ZNAnalyticsCreate(void *owner);
void ZNAnalyticsDestroy(ZNAnalyticsRef analytics);

int ZNAnalyticsStartup(ZNAnalyticsRef analytics, CFStringRef productName, int buildMode, int editionType);
int ZNAnalyticsShutdown(ZNAnalyticsRef analytics);
bool ZNAnalyticsIsRunning(ZNAnalyticsRef analytics);

// Asks the user whether analytics may run; returns the answer (a privacy
// value above). No question can be shown here, so the answer set with
// ZNAnalyticsSetPrivacyAnswer is given (refused unless set).
int ZNAnalyticsQueryUserPrivacy(ZNAnalyticsRef analytics);
void ZNAnalyticsSetPrivacyAnswer(ZNAnalyticsRef analytics, int answer);
int ZNAnalyticsQueryCount(ZNAnalyticsRef analytics);

// Each returns 0, also when the event is dropped; null arguments give 1026.
int ZNAnalyticsTrackFeature(ZNAnalyticsRef analytics, CFStringRef feature);
// Only the first event of a feature in this process's life counts.
int ZNAnalyticsTrackFeatureOncePerRun(ZNAnalyticsRef analytics, CFStringRef feature);
int ZNAnalyticsTrackFeatureStart(ZNAnalyticsRef analytics, CFStringRef feature);
// The duration since the matching start is recorded as the event's value
// (milliseconds); a stop without start records -1.
int ZNAnalyticsTrackFeatureStop(ZNAnalyticsRef analytics, CFStringRef feature);
int ZNAnalyticsTrackFeatureValue(ZNAnalyticsRef analytics, CFStringRef feature, int32_t value);
int ZNAnalyticsTrackFeatureDurationWithProperties(ZNAnalyticsRef analytics, CFStringRef feature, int32_t duration,
                                                  CFDictionaryRef properties);
int ZNAnalyticsTrackGpuInfo(ZNAnalyticsRef analytics);

// Reading back what was recorded.
struct ZNAnalyticsEvent {
    enum Kind { kFeature, kOncePerRun, kStart, kStop, kValue, kDuration, kGpuInfo };
    Kind kind = kFeature;
    QString feature;
    int64_t value = 0;
};
QList<ZNAnalyticsEvent> ZNAnalyticsGetEvents(ZNAnalyticsRef analytics);
// How many events of any kind named the feature.
int ZNAnalyticsGetFeatureCount(ZNAnalyticsRef analytics, CFStringRef feature);
int ZNAnalyticsGetEventCount(ZNAnalyticsRef analytics);
void ZNAnalyticsClearEvents(ZNAnalyticsRef analytics);
