// Showing a photo's file in the file manager: what is asked of the desktop,
// and the folder that opens when no file manager takes the request.

#include "app/shell/ELUtils.h"

#include <QtCore/QUrl>
#include <gtest/gtest.h>

namespace {

class Reveal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ELUtils::setFileManagerLauncher({[this](const QList<QUrl> &items) {
                                             shown.append(items);
                                             return fileManagerAnswers;
                                         },
                                         [this](const QUrl &folder) {
                                             opened.append(folder);
                                             return true;
                                         }});
    }
    void TearDown() override { ELUtils::setFileManagerLauncher({}); }

    bool fileManagerAnswers = true;
    QList<QList<QUrl>> shown;
    QList<QUrl> opened;
};

TEST_F(Reveal, OnlyTheFirstPathIsShown)
{
    ELUtils::revealInFileManager({QStringLiteral("/photos/a.jpg"), QStringLiteral("/photos/b.jpg"),
                                  QStringLiteral("/photos/c.jpg")});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg"))});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Reveal, WithoutAFileManagerTheFolderOpens)
{
    fileManagerAnswers = false;
    // Characters a shell would act on reach the desktop as part of the name.
    const QString path = QStringLiteral("/photos/2024 trip/it's $(echo x); `y`.jpg");
    ELUtils::revealInFileManager({path});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].value(0).toLocalFile(), path);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), QStringLiteral("/photos/2024 trip"));
}

TEST_F(Reveal, NothingToShow)
{
    ELUtils::revealInFileManager({});
    ELUtils::revealInFileManager({QString()});
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
