// The quick export dialog: what it loads from the remembered choices, how
// the name follows the type, what it refuses, the questions of accept and
// what it stores.

#include "export/quick/ELQuickExportDialog.h"

#include "app/settings/ELSettings.h"
#include "export/tests/quick/QuickExportTestSupport.h"
#include "platform/widgets/VemoHSliderEditWidget.h"
#include "platform/widgets/VemoLabeledComboWidget.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        ELQuickExportDialog::setModuleSource({[] { return QList<TYLPluginInfo>(); }, [] { return std::string(); }});
        ELSettings *settings = quickExportTestSettings();
        ASSERT_TRUE(settings);
        settings->setLastQuickExportFileType(0);
        settings->setLastQuickExportDestinationMode(QStringLiteral("same-folder"));
        settings->setLastQuickExportJpegQuality(80);
        settings->setLastQuickExportBitDepth(-1);
        settings->setLastQuickExportCompressionType(205);
        settings->setLastQuickExportRemoveTransparency(false);
        settings->setLastQuickExportFlattenLayers(false);
        mInfo.proposedPath = ZNQtPath(mDir.filePath(QStringLiteral("photo.tif")));
        mInfo.width = 6000;
        mInfo.height = 4000;
    }
    void TearDown() override
    {
        ELQuickExportDialog::setModuleSource({});
        ELQuickExportDialog::setFolderChooser(nullptr);
        VemoMessageBox::setTestResponder(nullptr);
    }
    // Answers every box with answer and records it.
    void answerBoxes(int answer)
    {
        VemoMessageBox::setTestResponder([this, answer](VemoMessageBoxRequest &request) {
            mBoxes.append(request);
            return answer;
        });
    }
    static VemoLabeledComboWidget *combo(QDialog &dialog, const char *name)
    {
        return dialog.findChild<VemoLabeledComboWidget *>(QString::fromLatin1(name));
    }
    static QLineEdit *nameEdit(QDialog &dialog)
    {
        return dialog.findChild<QLineEdit *>(QStringLiteral("mFilenameLineEdit"));
    }
    static void selectType(QDialog &dialog, int type)
    {
        VemoLabeledComboWidget *formats = combo(dialog, "mFileFormatComboBox");
        formats->setCurrentIndex(formats->findData(type));
    }
    QString path(const QString &name) const { return mDir.filePath(name); }

    QTemporaryDir mDir;
    ELQuickExportDocInfo mInfo;
    QList<VemoMessageBoxRequest> mBoxes;
};

} // namespace

TEST_F(DialogTest, RememberedChoicesLoadWithinTheirLimits)
{
    ELSettings *settings = ELSettings::sharedInstance();
    struct Case {
        const char *what;
        int type;
        bool native;
        int quality;
        int depth;
        int docBits;
        int expectedType;
        int expectedQuality;
        int expectedDepth;
    } cases[] = {
        {"native type without the native format", 10, false, 80, -1, 16, 2, 80, 16},
        {"native type offered", 10, true, 80, -1, 16, 10, 80, 16},
        {"type 0 means JPEG", 0, true, 80, -1, 16, 2, 80, 16},
        {"quality 5", 2, true, 5, -1, 16, 2, 10, 16},
        {"quality 150", 2, true, 150, -1, 16, 2, 100, 16},
        {"document depth 8", 3, true, 80, -1, 8, 3, 80, 8},
        {"document depth 32", 3, true, 80, -1, 32, 3, 80, 16},
        {"remembered depth 8 wins", 3, true, 80, 8, 16, 3, 80, 8},
    };
    for (const Case &c : cases) {
        settings->setLastQuickExportFileType(c.type);
        settings->setLastQuickExportJpegQuality(c.quality);
        settings->setLastQuickExportBitDepth(c.depth);
        mInfo.nativeFormatOffered = c.native;
        mInfo.bitsPerChannel = c.docBits;
        ELQuickExportDialog dialog(QStringLiteral("Quick Export"), mInfo);
        EXPECT_EQ(combo(dialog, "mFileFormatComboBox")->currentData().toInt(), c.expectedType) << c.what;
        EXPECT_EQ(dialog.findChild<VemoHSliderEditWidget *>(QStringLiteral("mQualitySliderEditWidget"))->value(),
            c.expectedQuality)
            << c.what;
        EXPECT_EQ(combo(dialog, "mBitDepthComboBox")->currentData().toInt(), c.expectedDepth) << c.what;
    }
}

TEST_F(DialogTest, ControlsShownFollowTheType)
{
    mInfo.flattenOffered = false;
    ELQuickExportDialog dialog(QStringLiteral("Quick Export"), mInfo);
    auto shown
        = [&dialog](const char *name) { return !dialog.findChild<QWidget *>(QString::fromLatin1(name))->isHidden(); };
    selectType(dialog, 13);
    EXPECT_TRUE(shown("mQualitySliderEditWidget") && shown("mBitDepthComboBox"));
    EXPECT_FALSE(shown("mCompressionComboBox"));
    selectType(dialog, 3);
    EXPECT_TRUE(shown("mCompressionComboBox") && shown("mPreserveTransparencyCheckBox"));
    EXPECT_FALSE(shown("mQualitySliderEditWidget"));
    selectType(dialog, 4);
    EXPECT_FALSE(shown("mFlattenLayersCheckBox"));
    selectType(dialog, 8);
    EXPECT_FALSE(shown("mColorProfileComboBox") || shown("mBitDepthComboBox"));
}

TEST_F(DialogTest, NameFollowsTheTypeAndIsChecked)
{
    ELSettings::sharedInstance()->setLastQuickExportJpegQuality(90);
    ELQuickExportDialog dialog(QStringLiteral("Quick Export"), mInfo);
    EXPECT_EQ(nameEdit(dialog)->text(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(dialog.estimateText(), QStringLiteral("Estimated File Size: 11MB"));

    nameEdit(dialog)->setText(QStringLiteral("photo.png"));
    answerBoxes(VemoMessageBox::Yes);
    dialog.accept();
    EXPECT_EQ(dialog.options().path.fileName(), QStringLiteral("photo.png.jpg"));

    selectType(dialog, 3);
    selectType(dialog, 2);
    EXPECT_EQ(nameEdit(dialog)->text(), QStringLiteral("photo.jpg"));

    struct Case {
        QString name;
        const char *message;
    } cases[] = {
        {QStringLiteral("{date}-photo"), "Filename tokens are not supported for Quick Export."},
        {QStringLiteral("   "), "Please enter a filename."},
        {QStringLiteral("../up"), "The filename contains characters that are not allowed."},
        {QStringLiteral("ok"), ""},
    };
    for (const Case &c : cases) {
        nameEdit(dialog)->setText(c.name);
        EXPECT_EQ(dialog.validationMessage(), QString::fromUtf8(c.message)) << c.name.toStdString();
    }
}

TEST_F(DialogTest, FolderChoicesAndTheirChecks)
{
    ELQuickExportDialog dialog(QStringLiteral("Quick Export"), mInfo);
    VemoLabeledComboWidget *folders = combo(dialog, "mFolderComboBox");
    ASSERT_EQ(folders->currentData().toString(), QStringLiteral("same-folder"));

    // Cancelling the chooser puts the previous item back.
    int asked = 0;
    ELQuickExportDialog::setFolderChooser([&asked](QWidget *, const QString &caption, const QString &) {
        ++asked;
        EXPECT_EQ(caption, QStringLiteral("Choose the destination directory"));
        return QString();
    });
    folders->setCurrentIndex(folders->findData(QStringLiteral("other-folder")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(folders->currentData().toString(), QStringLiteral("same-folder"));

    // A chosen folder becomes the first recent item and the destination.
    const QString chosen = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    ELQuickExportDialog::setFolderChooser([chosen](QWidget *, const QString &, const QString &) { return chosen; });
    folders->setCurrentIndex(folders->findData(QStringLiteral("other-folder")));
    EXPECT_EQ(folders->currentData().toString(), QStringLiteral("recent"));
    EXPECT_EQ(dialog.destinationFolder().path(), chosen);
    EXPECT_EQ(ELSettings::sharedInstance()->exportMRUPaths().front().path(), chosen);

    // A folder that went away is refused.
    mInfo.proposedPath = ZNQtPath(path(QStringLiteral("gone/photo.tif")));
    ELQuickExportDialog gone(QStringLiteral("Quick Export"), mInfo);
    EXPECT_EQ(gone.validationMessage(), QStringLiteral("The destination folder does not exist."));
}

TEST_F(DialogTest, BigTiffBecomesPsbOnlyWithOkAndIsNotRemembered)
{
    ELSettings::sharedInstance()->setLastQuickExportFileType(3);
    mInfo.fitsUnder4GB = false;
    {
        ELQuickExportDialog dialog(QStringLiteral("Quick Export"), mInfo);
        answerBoxes(VemoMessageBox::Cancel);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        ASSERT_EQ(mBoxes.size(), 1);
        EXPECT_TRUE(mBoxes.at(0).text.startsWith(QStringLiteral("The photo to be saved is larger than 4GB")));
    }
    ELQuickExportDialog dialog(QStringLiteral("Quick Export"), mInfo);
    answerBoxes(VemoMessageBox::Ok);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.options().fileType, 7);
    EXPECT_TRUE(dialog.options().convertedToPSB);
    EXPECT_EQ(dialog.options().path.fileName(), QStringLiteral("photo.psb"));
    EXPECT_EQ(ELSettings::sharedInstance()->lastQuickExportFileType(), 3);
}

TEST_F(DialogTest, ReplacingAskesAboutTheFileReallyWritten)
{
    struct Case {
        const char *what;
        const char *existing;
        bool large;
        int answer;
        bool accepted;
        const char *asked; // empty: no question
        bool replaceLarge;
    } cases[] = {
        {"no file there", nullptr, false, VemoMessageBox::No, true, "", false},
        {"No keeps the dialog open", "photo.psd", false, VemoMessageBox::No, false, "photo.psd", false},
        {"Yes replaces", "photo.psd", false, VemoMessageBox::Yes, true, "photo.psd", false},
        {"a large document asks about its psb", "photo.psb", true, VemoMessageBox::Yes, true, "photo.psb", true},
        {"a large document leaves the psd alone", "photo.psd", true, VemoMessageBox::No, true, "", false},
    };
    for (const Case &c : cases) {
        for (const QString &name : {QStringLiteral("photo.psd"), QStringLiteral("photo.psb")})
            QFile::remove(path(name));
        if (c.existing) {
            QFile file(path(QString::fromLatin1(c.existing)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        mBoxes.clear();
        answerBoxes(c.answer);
        mInfo.writesPhotoshopAsLarge = c.large;
        ELQuickExportDialog dialog(QStringLiteral("Quick Export"), mInfo);
        selectType(dialog, 4);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.what;
        if (*c.asked) {
            ASSERT_EQ(mBoxes.size(), 1) << c.what;
            EXPECT_EQ(mBoxes.at(0).text,
                QStringLiteral("%1 already exists.\n\nDo you want to replace it?").arg(QString::fromLatin1(c.asked)));
            EXPECT_EQ(mBoxes.at(0).defaultButton, int(VemoMessageBox::No));
        } else {
            EXPECT_TRUE(mBoxes.isEmpty()) << c.what;
        }
        if (c.accepted)
            EXPECT_EQ(dialog.options().replaceLargeFormatFile, c.replaceLarge) << c.what;
    }
}

TEST_F(DialogTest, AcceptedChoicesComeBack)
{
    {
        ELQuickExportDialog dialog(QStringLiteral("Quick Export"), mInfo);
        selectType(dialog, 3);
        combo(dialog, "mBitDepthComboBox")->setCurrentIndex(0);
        VemoLabeledComboWidget *compression = combo(dialog, "mCompressionComboBox");
        compression->setCurrentIndex(compression->findData(204));
        answerBoxes(VemoMessageBox::Yes);
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.options().compression, 204);
    }
    EXPECT_EQ(ELSettings::sharedInstance()->lastQuickExportCompressionType(), QStringLiteral("zip"));
    ELQuickExportDialog again(QStringLiteral("Quick Export"), mInfo);
    EXPECT_EQ(combo(again, "mFileFormatComboBox")->currentData().toInt(), 3);
    EXPECT_EQ(combo(again, "mBitDepthComboBox")->currentData().toInt(), 8);
    EXPECT_EQ(combo(again, "mCompressionComboBox")->currentData().toInt(), 204);
}
