#pragma once

// The application's gateway to the outside analytics, auto-update and
// crash-report services. Owned by the application object for the process's
// life; analytics calls are gated by the host configuration.

#include "platform/corefoundation/CFBase.h"

#include <cstdint>

typedef struct __ZNAnalytics *ZNAnalyticsRef;
typedef struct __ZNAutoUpdate *ZNAutoUpdateRef;

class ELToolbox
{
public:
    ELToolbox();
    ~ELToolbox();
    ELToolbox(const ELToolbox &) = delete;
    ELToolbox &operator=(const ELToolbox &) = delete;

    int stopCrashReporting();
    int stopAnalytics();
    int stopAutoUpdate();
    int trackFeatureValue(CFStringRef feature, int32_t value);

    ZNAnalyticsRef analyticsHandle() const { return m_analytics; }
    bool isAnalyticsRunning() const { return m_analyticsRunning; }

private:
    ZNAnalyticsRef m_analytics = nullptr;
    bool m_analyticsRunning = false;
    ZNAutoUpdateRef m_autoUpdate = nullptr;
};
