// The sample photo: where it comes from, the copy in the user's pictures
// folder and when that copy is made or replaced.

#include "app/shell/ELHostConfig.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class Samples : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

TEST(SamplePhoto, TheEditionsSampleLandsInThePicturesFolder)
{
    ELHostConfig config;
    ASSERT_EQ(config.loadText("<------,18,03,00,------>\r\n"), 0);
    const QString target = QDir::homePath() + QStringLiteral("/Pictures/Corvel Samples/Hushline Sample Photo.jpg");
    QFile::remove(target);

    EXPECT_EQ(config.samplePhotoPath(), target);
    // The program's own sample: a JPEG, as its name says.
    EXPECT_TRUE(contents(target).startsWith("\xFF\xD8\xFF"));
}

TEST_F(Samples, TheCopyIsMadeOnceAndNeverOverwritten)
{
    const QString name = QStringLiteral("Hushline_Sample_Photo.jpg");
    ASSERT_TRUE(write(path("program/" + name), "program's"));
    const QStringList sources{path("user extras"), path("program")};
    const QString target = path("pictures/Corvel Samples");

    const QString copy = ELHostConfig::copySamplePhoto(sources, name, target);
    EXPECT_EQ(copy, QDir(target).filePath(QStringLiteral("Hushline Sample Photo.jpg")));
    EXPECT_EQ(contents(copy), "program's");

    ASSERT_TRUE(write(copy, "edited by the user"));
    EXPECT_EQ(ELHostConfig::copySamplePhoto(sources, name, target), copy);
    EXPECT_EQ(contents(copy), "edited by the user");

    // A sample in the user's extras comes before the program's.
    ASSERT_TRUE(write(path("user extras/" + name), "user's"));
    QFile::remove(copy);
    EXPECT_EQ(contents(ELHostConfig::copySamplePhoto(sources, name, target)), "user's");
}

TEST_F(Samples, NoSampleGivesNoPath)
{
    EXPECT_TRUE(ELHostConfig::copySamplePhoto({path("nowhere")}, QStringLiteral("Hushline_Sample_Photo.jpg"),
                                              path("pictures"))
                    .isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("pictures/Hushline Sample Photo.jpg")));
}

TEST_F(Samples, InstallingReplacesTheSamplesTheUserChanged)
{
    ASSERT_TRUE(write(path("program/Corvel Sample Lake.jpg"), "lake"));
    ASSERT_TRUE(write(path("program/Corvel Sample Dusk.jpg"), "dusk"));
    ASSERT_TRUE(write(path("program/notes.txt"), "not a sample"));
    ASSERT_TRUE(write(path("pictures/Corvel Sample Lake.jpg"), "changed"));

    ELHostConfig::copySamplePhotos({path("program")}, path("pictures"));
    EXPECT_EQ(contents(path("pictures/Corvel Sample Lake.jpg")), "lake");
    EXPECT_EQ(contents(path("pictures/Corvel Sample Dusk.jpg")), "dusk");
    EXPECT_FALSE(QFileInfo::exists(path("pictures/notes.txt")));
}

} // namespace
