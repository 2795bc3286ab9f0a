#include "app/shell/ELFactoryContent.h"
#include "app/shell/ELHostConfig.h"
#include "platform/qtcore/ZNQtPathUtils.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points the user and machine "registries" at temporary folders and writes
// the given FactoryContent values (empty: none).
class FactoryContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded)
            ASSERT_EQ(config->load(), 0);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userDir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, machineDir.path());
        ZNQtPathUtils::setFactoryContentLocation(ZNQtPath());
    }

    void write(QSettings::Scope scope, const QString &value)
    {
        const QString app = ELHostConfig::sharedInstance()->title() + QStringLiteral(".exe");
        QSettings settings(QSettings::NativeFormat, scope, QStringLiteral("Corvel"), app);
        settings.setValue(QStringLiteral("FactoryContent"), value);
        settings.sync();
    }

    QTemporaryDir userDir;
    QTemporaryDir machineDir;
};

TEST_F(FactoryContent, MachineWideValueWins)
{
    write(QSettings::UserScope, QStringLiteral("/user/content"));
    write(QSettings::SystemScope, QStringLiteral("/machine/content"));
    loadFactoryContentLocation();
    EXPECT_EQ(ZNQtPathUtils::factoryContentLocation().path(), QStringLiteral("/machine/content"));
}

TEST_F(FactoryContent, PerUserValueAlone)
{
    write(QSettings::UserScope, QStringLiteral("/user/content"));
    loadFactoryContentLocation();
    EXPECT_EQ(ZNQtPathUtils::factoryContentLocation().path(), QStringLiteral("/user/content"));
}

TEST_F(FactoryContent, NeitherKeyLeavesTheDefault)
{
    loadFactoryContentLocation();
    EXPECT_TRUE(ZNQtPathUtils::factoryContentLocation().isEmpty());
}

} // namespace
