#include "platform/toolbox/ZNAnalytics.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/toolbox/ZNCrashReport.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace {

class ZNAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override { analytics = ZNAnalyticsCreate(this); }
    void TearDown() override { ZNAnalyticsDestroy(analytics); }
    ZNAnalyticsRef analytics = nullptr;
};

} // namespace

TEST_F(ZNAnalyticsTest, CountsEventsOnlyWhileRunning)
{
    ZNAnalyticsTrackFeature(analytics, kZNAnalyticsStandaloneLaunched);
    EXPECT_EQ(ZNAnalyticsGetEventCount(analytics), 0) << "before startup events are dropped";

    ASSERT_EQ(ZNAnalyticsStartup(analytics, CFSTR("Hushline"), 0, 1), 0);
    ZNAnalyticsTrackFeature(analytics, kZNAnalyticsStandaloneLaunched);
    ZNAnalyticsTrackFeature(analytics, kZNAnalyticsBrowseModule);
    ZNAnalyticsTrackFeature(analytics, kZNAnalyticsBrowseModule);
    ZNAnalyticsTrackFeatureValue(analytics, kZNAnalyticsBrowseCatalogedPhotoCount, 1234);
    ZNAnalyticsTrackGpuInfo(analytics);
    ASSERT_EQ(ZNAnalyticsShutdown(analytics), 0);
    ZNAnalyticsTrackFeature(analytics, kZNAnalyticsBrowseModule);

    EXPECT_EQ(ZNAnalyticsGetFeatureCount(analytics, kZNAnalyticsStandaloneLaunched), 1);
    EXPECT_EQ(ZNAnalyticsGetFeatureCount(analytics, kZNAnalyticsBrowseModule), 2);
    EXPECT_EQ(ZNAnalyticsGetFeatureCount(analytics, kZNAnalyticsHomeModule), 0);
    const QList<ZNAnalyticsEvent> events = ZNAnalyticsGetEvents(analytics);
    ASSERT_EQ(events.size(), 5);
    EXPECT_EQ(events[3].kind, ZNAnalyticsEvent::kValue);
    EXPECT_EQ(events[3].feature, QStringLiteral("BrowseCatalogedPhotoCount"));
    EXPECT_EQ(events[3].value, 1234);
    EXPECT_EQ(events[4].kind, ZNAnalyticsEvent::kGpuInfo);
}

TEST_F(ZNAnalyticsTest, OncePerRunAndTimedFeatures)
{
    ASSERT_EQ(ZNAnalyticsStartup(analytics, CFSTR("Hushline"), 0, 1), 0);
    for (int i = 0; i < 3; ++i)
        ZNAnalyticsTrackFeatureOncePerRun(analytics, kZNAnalyticsUsingCorvelSidecars);
    EXPECT_EQ(ZNAnalyticsGetFeatureCount(analytics, kZNAnalyticsUsingCorvelSidecars), 1);

    ZNAnalyticsTrackFeatureStop(analytics, kZNAnalyticsHDRMergeTime);   // no start
    ZNAnalyticsTrackFeatureStart(analytics, kZNAnalyticsFocusStackMergeTime);
    QThread::msleep(20);
    ZNAnalyticsTrackFeatureStop(analytics, kZNAnalyticsFocusStackMergeTime);

    const QList<ZNAnalyticsEvent> events = ZNAnalyticsGetEvents(analytics);
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[1].kind, ZNAnalyticsEvent::kStop);
    EXPECT_EQ(events[1].value, -1);
    EXPECT_EQ(events[3].kind, ZNAnalyticsEvent::kStop);
    EXPECT_GE(events[3].value, 20);
}

TEST_F(ZNAnalyticsTest, FormatFeaturesFormEventNamesAndNullsAreRefused)
{
    ASSERT_EQ(ZNAnalyticsStartup(analytics, CFSTR("Hushline"), 0, 1), 0);
    CFStringRef name = CFStringCreateWithFormat(nullptr, nullptr, kZNAnalyticsFocusStackErrorFormat, 1059);
    ZNAnalyticsTrackFeature(analytics, name);
    EXPECT_EQ(ZNAnalyticsGetEvents(analytics).value(0).feature, QStringLiteral("FocusStackError_1059"));
    CFRelease(name);

    EXPECT_EQ(ZNAnalyticsTrackFeature(analytics, nullptr), 1026);
    EXPECT_EQ(ZNAnalyticsTrackFeature(nullptr, kZNAnalyticsBrowseModule), 1026);
    EXPECT_EQ(ZNAnalyticsGetEventCount(analytics), 1);

    EXPECT_EQ(ZNAnalyticsQueryUserPrivacy(analytics), kZNAnalyticsPrivacyRefused);
    ZNAnalyticsSetPrivacyAnswer(analytics, kZNAnalyticsPrivacyAllowed);
    EXPECT_EQ(ZNAnalyticsQueryUserPrivacy(analytics), kZNAnalyticsPrivacyAllowed);
    EXPECT_EQ(ZNAnalyticsQueryCount(analytics), 2);
}

namespace {

int gCrashCalls = 0;
void *gCrashContext = nullptr;
void countCrash(void *context)
{
    ++gCrashCalls;
    gCrashContext = context;
}

QStringList reports(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("Crash_*.txt")}, QDir::Files);
}

} // namespace

TEST(ZNCrashReport, TestCrashCallsBackAndWritesALocalReportOnlyWithConsent)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("reports"));
    ZNCrashReportSetReportFolder(folder);
    int context = 0;
    gCrashCalls = 0;

    ZNCrashReportSetUserName(CFSTR("Ada"));
    ZNCrashReportSetUserEmail(CFSTR(""));
    ZNCrashReportStartup(CFSTR("Hushline"), 1, 2, 0, false);
    ZNCrashReportSetCrashCB(countCrash, &context);
    ASSERT_EQ(ZNCrashReportStartService(), 0);
    EXPECT_EQ(ZNCrashReportTestCrash(), 0);
    EXPECT_EQ(gCrashCalls, 1);
    EXPECT_EQ(gCrashContext, &context);
    EXPECT_TRUE(reports(folder).isEmpty()) << "no consent, no report";
    ZNCrashReportShutdown();

    ZNCrashReportStartup(CFSTR("Hushline"), 1, 2, 0, true);
    ZNCrashReportSetProductInformation(CFSTR("Hushline"), CFSTR("27.0.5"), CFSTR("standard"));
    ZNCrashReportSetCrashCB(countCrash, &context);
    ASSERT_EQ(ZNCrashReportStartService(), 0);
    EXPECT_TRUE(ZNCrashReportIsServiceRunning());
    EXPECT_EQ(ZNCrashReportTestCrash(), 0);
    EXPECT_EQ(gCrashCalls, 2);
    const QStringList written = reports(folder);
    ASSERT_EQ(written.size(), 1);
    QFile report(folder + QLatin1Char('/') + written.first());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.contains("Product: Hushline\n"));
    EXPECT_TRUE(text.contains("Version: 27.0.5\n"));
    EXPECT_TRUE(text.contains("User: Ada\n"));
    EXPECT_FALSE(text.contains("Email:")) << "empty values are left out";
    EXPECT_TRUE(text.contains("Test crash"));

    ZNCrashReportShutdown();
    EXPECT_FALSE(ZNCrashReportIsServiceRunning());
    EXPECT_EQ(ZNCrashReportTestCrash(), 0);
    EXPECT_EQ(gCrashCalls, 2) << "shutdown forgets the callback";
}
