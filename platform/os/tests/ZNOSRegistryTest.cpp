#include "platform/os/ZNOSRegistry.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points both native-format scopes at folders of their own, so a value can be
// put in exactly one "hive".
class ZNOSRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mUserDir.isValid());
        ASSERT_TRUE(mSystemDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mUserDir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, mSystemDir.path());
    }

    static void put(QSettings::Scope scope, const QString &app, const QString &name, const QString &value)
    {
        QSettings settings(QSettings::NativeFormat, scope, QStringLiteral("Corvel"), app);
        settings.setValue(name, value);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    QTemporaryDir mUserDir;
    QTemporaryDir mSystemDir;
};

const QString kUserKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Corvel\\Hushdesk.exe");
const QString kMachineKey = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Corvel\\Hushdesk.exe");

TEST_F(ZNOSRegistryTest, HivesMapToTheirOwnScopes)
{
    put(QSettings::UserScope, QStringLiteral("Hushdesk.exe"), QStringLiteral("FactoryContent"), QStringLiteral("/u/content"));
    put(QSettings::SystemScope, QStringLiteral("Hushdesk.exe"), QStringLiteral("FactoryContent"), QStringLiteral("/m/content"));
    put(QSettings::SystemScope, QStringLiteral("Hushdesk.exe"), QStringLiteral("MachineOnly"), QStringLiteral("x"));

    bool found = false;
    EXPECT_EQ(ZNOSRegistry::readString(kUserKey, QStringLiteral("FactoryContent"), &found), QStringLiteral("/u/content"));
    EXPECT_TRUE(found);
    EXPECT_EQ(ZNOSRegistry::readString(kMachineKey, QStringLiteral("FactoryContent")), QStringLiteral("/m/content"));

    // A machine-wide value must not leak into the per-user key.
    EXPECT_EQ(ZNOSRegistry::valueNames(kUserKey), QStringList{QStringLiteral("FactoryContent")});
    EXPECT_EQ(ZNOSRegistry::valueNames(kMachineKey),
              (QStringList{QStringLiteral("FactoryContent"), QStringLiteral("MachineOnly")}));
    EXPECT_TRUE(ZNOSRegistry::readString(kUserKey, QStringLiteral("MachineOnly"), &found).isEmpty());
    EXPECT_FALSE(found);
}

TEST_F(ZNOSRegistryTest, OtherApplicationsOfTheSameOrganisationStayApart)
{
    put(QSettings::UserScope, QStringLiteral("Other.exe"), QStringLiteral("FactoryContent"), QStringLiteral("/other"));
    EXPECT_TRUE(ZNOSRegistry::valueNames(kUserKey).isEmpty());
    EXPECT_EQ(ZNOSRegistry::readString(QStringLiteral("HKCU/Software/Corvel/Other.exe"), QStringLiteral("FactoryContent")),
              QStringLiteral("/other"));
}

TEST_F(ZNOSRegistryTest, KeySpellings)
{
    put(QSettings::UserScope, QStringLiteral("Hushdesk.exe"), QStringLiteral("V"), QStringLiteral("1"));
    const QStringList spellings = {
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Corvel\\Hushdesk.exe"),
        QStringLiteral("hkey_current_user\\software\\Corvel\\Hushdesk.exe"),
        QStringLiteral("HKCU/Software/Corvel/Hushdesk.exe"),
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Corvel\\Hushdesk.exe\\"),
        QStringLiteral("HKEY_CURRENT_USER\\Corvel\\Hushdesk.exe"),
    };
    for (const QString &key : spellings)
        EXPECT_EQ(ZNOSRegistry::readString(key, QStringLiteral("V")), QStringLiteral("1")) << key.toStdString();

    const QStringList malformed = {
        QString(),
        QStringLiteral("HKEY_CLASSES_ROOT\\Software\\Corvel\\Hushdesk.exe"),
        QStringLiteral("HKEY_CURRENT_USER"),
        QStringLiteral("HKEY_CURRENT_USER\\Software"),
    };
    for (const QString &key : malformed) {
        EXPECT_EQ(ZNOSRegistry::openKey(key), nullptr) << key.toStdString();
        EXPECT_TRUE(ZNOSRegistry::valueNames(key).isEmpty());
        EXPECT_FALSE(ZNOSRegistry::writeString(key, QStringLiteral("V"), QStringLiteral("2")));
    }
}

TEST_F(ZNOSRegistryTest, DeeperLevelsAreSubKeys)
{
    const QString sub = kUserKey + QStringLiteral("\\Paths");
    ASSERT_TRUE(ZNOSRegistry::writeString(sub, QStringLiteral("Last"), QStringLiteral("/p")));
    ASSERT_TRUE(ZNOSRegistry::writeString(kUserKey, QStringLiteral("Top"), QStringLiteral("t")));

    EXPECT_EQ(ZNOSRegistry::valueNames(sub), QStringList{QStringLiteral("Last")});
    // Sub-keys are not values of their parent.
    EXPECT_EQ(ZNOSRegistry::valueNames(kUserKey), QStringList{QStringLiteral("Top")});

    QSettings direct(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Corvel"), QStringLiteral("Hushdesk.exe"));
    EXPECT_EQ(direct.value(QStringLiteral("Paths/Last")).toString(), QStringLiteral("/p"));
}

} // namespace
