#include "presets/converter/ZNPresetConverter.h"

#include "platform/core/ZNLog.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QByteArray layerList(const QStringList &filterTypes)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>layerList</key><array>";
    for (const QString &type : filterTypes)
        body += "<dict><key>filterType</key><string>" + type.toUtf8() + "</string></dict>";
    return body + "</array></dict></plist>\n";
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool logged(const QString &text)
{
    for (const QString &line : ZNLogCapture::lines()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

// A legacy preset folder: one category per sub-folder.
struct LegacyFolder {
    QTemporaryDir dir;
    LegacyFolder()
    {
        write(dir.filePath("Favorites/Mine.ZNEffects"), layerList({"filterGlow"}));
        write(dir.filePath("Black and White/Silver.ZNEffects"), layerList({"filterBlackWhite"}));
        write(dir.filePath("Glow/Soft.ZNEffects"), layerList({"filterSparkle", "filterGlow"}));
        write(dir.filePath("Glow/Broken.ZNEffects"), "not a property list");
        write(dir.filePath("Glow/notes.txt"), "ignored");
    }
};

} // namespace

TEST(ZNPresetConverter, FolderConversionCountsEveryPresetFile)
{
    LegacyFolder legacy;
    ZNLogCapture::start();
    ZNPresetConverter converter;
    EXPECT_TRUE(converter.convertFolder(legacy.dir.path()));
    ZNLogCapture::stop();

    // Favorites is left out; the three others are found.
    EXPECT_EQ(converter.report().found, 3);
    EXPECT_EQ(converter.report().converted + converter.report().errors, 3);
    EXPECT_TRUE(logged("Legacy Effects Conversion Report.  Old Presets Found: 3."));
    EXPECT_TRUE(logged("Could not find layers list in preset 'Broken' for category 'Glow'"));
    EXPECT_TRUE(logged("Unsupported filter type 'filterSparkle'"));
    EXPECT_FALSE(logged("Mine"));
    EXPECT_FALSE(logged("category 'Black and White'"));
    ZNLogCapture::clear();
}

TEST(ZNPresetConverter, SingleFileErrors)
{
    LegacyFolder legacy;
    ZNPresetConverter converter;
    EXPECT_EQ(converter.convertPreset(QString(), QStringLiteral("Soft"), legacy.dir.filePath("Glow/Soft.ZNEffects")),
              1005u);
    EXPECT_EQ(converter.convertPreset(QStringLiteral("Glow"), QStringLiteral("Broken"),
                                      legacy.dir.filePath("Glow/Broken.ZNEffects")),
              1016u);
    EXPECT_EQ(converter.convertPreset(QStringLiteral("Glow"), QStringLiteral("Missing"),
                                      legacy.dir.filePath("Glow/Missing.ZNEffects")),
              1016u);
}

TEST(ZNPresetConverter, LegacyFilterNames)
{
    ZNPresetConverter converter;
    EXPECT_EQ(converter.kindForFilterType(QStringLiteral("filterGlow")), 12);
    EXPECT_EQ(converter.kindForFilterType(QStringLiteral("filterClarity")), 11);
    EXPECT_EQ(converter.kindForFilterType(QStringLiteral("filterMasterOpacity")), 1000);
    EXPECT_EQ(converter.kindForFilterType(QStringLiteral("filterglow")), -1);
}

// The main window shows a progress while the folder converts; the worker
// ends it, and the window goes on only once the worker has finished.
TEST(ZNPresetConverter, WorkerThreadRunsTheFolderAndSignalsTheEnd)
{
    LegacyFolder legacy;
    std::atomic<bool> done{false};
    std::atomic<bool> onWorker{false};
    QThread *caller = QThread::currentThread();
    ZNPresetConverter::convertFolderOnWorkerThread(legacy.dir.path(), [&] {
        onWorker = QThread::currentThread() != caller;
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_TRUE(onWorker);
}
