#include "app/shell/ELToolbox.h"

#include "app/shell/ELHostConfig.h"
#include "platform/toolbox/ZNAnalytics.h"
#include "platform/toolbox/ZNAutoUpdate.h"
#include "platform/toolbox/ZNCrashReport.h"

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

int ELToolbox::stopCrashReporting()
{
    return ZNCrashReportShutdown();
}

int ELToolbox::stopAnalytics()
{
    if (ELHostConfig::sharedInstance()->analyticsAllowed && m_analyticsRunning) {
        ZNAnalyticsShutdown(m_analytics);
        m_analyticsRunning = false;
    }
    return 0;
}

int ELToolbox::stopAutoUpdate()
{
    if (ELHostConfig::sharedInstance()->autoUpdateAllowed && m_autoUpdate) {
        ZNAutoUpdateShutdown(m_autoUpdate);
        ZNAutoUpdateRelease(m_autoUpdate);
        m_autoUpdate = nullptr;
    }
    return 0;
}

int ELToolbox::trackFeatureValue(CFStringRef feature, int32_t value)
{
    if (!ELHostConfig::sharedInstance()->analyticsAllowed)
        return 0;
    return ZNAnalyticsTrackFeatureValue(m_analytics, feature, value);
}
