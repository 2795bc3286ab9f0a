#pragma once

// A settings store on a test's own INI file, and what another reader of
// that file sees.

#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "platform/tyl/TYLSettings.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class ELSettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded)
            ASSERT_EQ(config->load(), 0);
        ASSERT_TRUE(dir.isValid());
    }

    virtual QString iniPath() const { return dir.filePath(QStringLiteral("Hushdesk.ini")); }

    // Writes keys into the file before a store opens it.
    void prepare(const QList<QPair<QString, QVariant>> &values)
    {
        QSettings file(iniPath(), QSettings::IniFormat);
        for (const auto &[key, value] : values)
            file.setValue(key, value);
    }

    // A store on the file, loaded as at start-up; an open store is closed
    // first, which writes what it has pending.
    ELSettings *open()
    {
        settings.reset();
        settings.reset(new ELSettings(new TYLSettings(iniPath())));
        settings->load();
        return settings.get();
    }

    // Closes the store and removes its file: the next open is a first start.
    void startOver()
    {
        settings.reset();
        QFile::remove(iniPath());
    }

    // What another reader of the file sees now. Settings objects of one
    // process share their view of a file, so the bytes on disk are read
    // through a copy.
    QVariant onDisk(const QString &key)
    {
        const QString copy = dir.filePath(QStringLiteral("copy%1.ini").arg(++copies));
        if (!QFile::copy(iniPath(), copy))
            return QVariant();
        return QSettings(copy, QSettings::IniFormat).value(key);
    }

    QTemporaryDir dir;
    std::unique_ptr<ELSettings> settings;
    int copies = 0;
};

// Loads another product's configuration into the shared host configuration
// for one test, and the program's own again afterwards.
class ScopedProduct
{
public:
    explicit ScopedProduct(int productID)
    {
        const QByteArray text = "<------," + QByteArray::number(productID) + ",01,00,------>\r\n";
        result = ELHostConfig::sharedInstance()->loadText(text);
    }
    ~ScopedProduct()
    {
        ELHostConfig *config = ELHostConfig::sharedInstance();
        config->freeEdition = false;
        config->load();
    }
    ScopedProduct(const ScopedProduct &) = delete;
    ScopedProduct &operator=(const ScopedProduct &) = delete;

    int result = -1;
};
