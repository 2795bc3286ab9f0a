#include "platform/os/ZNDpiUtils.h"
#include "platform/os/ZNErrorMode.h"

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace {

// Saves and restores what setHighDpiEnabled touches, which is process-wide.
class ZNDpiUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mHadScaling = qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING");
        mHadFactor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
        mScaling = qgetenv("QT_ENABLE_HIGHDPI_SCALING");
        mFactor = qgetenv("QT_SCALE_FACTOR");
        mPolicy = QGuiApplication::highDpiScaleFactorRoundingPolicy();
        qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
        qunsetenv("QT_SCALE_FACTOR");
    }
    void TearDown() override
    {
        restore("QT_ENABLE_HIGHDPI_SCALING", mHadScaling, mScaling);
        restore("QT_SCALE_FACTOR", mHadFactor, mFactor);
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(mPolicy);
        ZNDpiUtils::setHighDpiEnabled(true);
    }
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    bool mHadScaling = false, mHadFactor = false;
    QByteArray mScaling, mFactor;
    Qt::HighDpiScaleFactorRoundingPolicy mPolicy{};
};

TEST_F(ZNDpiUtilsTest, DisablingForcesOneToOneScaling)
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    ZNDpiUtils::setHighDpiEnabled(false);
    EXPECT_FALSE(ZNDpiUtils::isHighDpiEnabled());
    EXPECT_EQ(qgetenv("QT_ENABLE_HIGHDPI_SCALING"), QByteArray("0"));
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), QByteArray("1"));
    EXPECT_EQ(QGuiApplication::highDpiScaleFactorRoundingPolicy(), Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

TEST_F(ZNDpiUtilsTest, EnablingLeavesTheUsersScalingAlone)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    ZNDpiUtils::setHighDpiEnabled(true);
    EXPECT_TRUE(ZNDpiUtils::isHighDpiEnabled());
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"));
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
    EXPECT_EQ(QGuiApplication::highDpiScaleFactorRoundingPolicy(), Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

TEST(ZNDpiUtils, DevicePixelRatioIsAWholeNumberOfAtLeastOne)
{
    struct Case { qreal ratio; int expected; };
    const Case cases[] = {{1.0, 1}, {1.25, 2}, {2.0, 2}, {0.5, 1}};
    for (const Case &c : cases) {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.setDevicePixelRatio(c.ratio);
        EXPECT_EQ(ZNDpiUtils::devicePixelRatio(&image), c.expected) << c.ratio;
    }
    EXPECT_GE(ZNDpiUtils::devicePixelRatio(nullptr), 1);
}

TEST(ZNErrorMode, SetReturnsThePreviousModeSoFlagsCanBeAdded)
{
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    const UINT previous = SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    EXPECT_EQ(previous, UINT(SEM_NOGPFAULTERRORBOX));
    EXPECT_EQ(GetErrorMode(), UINT(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
    SetErrorMode(0);
}

} // namespace
