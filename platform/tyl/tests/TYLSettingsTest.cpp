#include "platform/tyl/TYLSettings.h"

#include "platform/corefoundation/CFString.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSize>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TYLSettings, UserScopeStoreIsAnIniFileInTheConfigFolder)
{
    const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                 .filePath("Hushdesk Test/Settings 27.ini");
    EXPECT_EQ(TYLSettings::userFilePath("Hushdesk Test", "Settings 27"), expected);
    QFile::remove(expected);
    {
        TYLSettings settings(QSettings::IniFormat, QSettings::UserScope, "Hushdesk Test", "Settings 27");
        EXPECT_EQ(settings.fileName(), expected);
        settings.setValue("FontSize", 2);
        settings.setValue("MainWindowSizeV4", QSize(1200, 800));
        settings.setValue("Group/Key", QStringList{"a", "b"});
        settings.sync();
        EXPECT_EQ(settings.status(), QSettings::NoError);
    }
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("FontSize=2"));
    EXPECT_TRUE(text.contains("[Group]"));

    TYLSettings again("Hushdesk Test", "Settings 27");
    EXPECT_EQ(again.fileName(), expected);
    EXPECT_EQ(again.value("FontSize").toInt(), 2);
    EXPECT_EQ(again.value("MainWindowSizeV4").toSize(), QSize(1200, 800));
    EXPECT_EQ(again.value("Group/Key").toStringList(), QStringList({"a", "b"}));
}

TEST(TYLSettings, ReferenceCountedStringKeysMeetTextKeys)
{
    QTemporaryDir dir;
    TYLSettings settings(dir.filePath("store.ini"));
    settings.setValue(CFSTR("LastPresetExportPath"), QString("/tmp/presets"));
    EXPECT_EQ(settings.value("LastPresetExportPath").toString(), "/tmp/presets");
    EXPECT_TRUE(settings.contains(CFSTR("LastPresetExportPath")));
    EXPECT_EQ(settings.value(CFSTR("Missing"), 7).toInt(), 7);

    settings.beginGroup(CFSTR("MapView"));
    settings.setValue("Zoom", 3);
    settings.endGroup();
    EXPECT_EQ(settings.value("MapView/Zoom").toInt(), 3);

    settings.remove(CFSTR("LastPresetExportPath"));
    EXPECT_FALSE(settings.contains("LastPresetExportPath"));
}

} // namespace
