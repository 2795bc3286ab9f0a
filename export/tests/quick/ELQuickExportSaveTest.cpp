// Quick export from start to end: the proposal handed to the dialog, the
// preparation, the output profile, the saver's settings, failures and
// cancels, and real files of an edited photo.

#include "export/quick/ELQuickExport.h"

#include "edit/save/ZNCoreStackDocSave.h"
#include "export/quick/ELQuickExportDialog.h"
#include "export/tests/quick/QuickExportTestSupport.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A one-layer document of width x height at path.
PCStackDocCtrlr *makeDoc(int width, int height, const QString &path)
{
    ZNImageRef pixels = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, 16, 3, kZNImageModelRGB, &pixels);
    std::vector<uint16_t> samples(size_t(width) * height * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint16_t(i * 2654435761u >> 16);
    ZNImageWrite(pixels, ZNRect{0, 0, width, height}, 0, 2, samples.data(), -1);
    auto *doc = new PCStackDocCtrlr;
    doc->setLayerPixels(0, pixels, 1);
    ZNImageRelease(pixels);
    doc->setDocPath(path);
    return doc;
}

struct Recorder : TYLHost {
    QStringList features;
    void trackFeature(const QString &feature) override { features.append(feature); }
};

// Quick export with the dialog, the document's profile and the count
// replaced; the write either really happens (with a caller progress) or
// answers a code.
class TestExport : public ELQuickExport {
public:
    TestExport()
        : ELQuickExport(QStringLiteral("Quick Export"))
    {
    }
    std::optional<ELQuickExportDocInfo> shown;
    ELQuickExportOptions options;
    bool accept = true;
    bool noDocumentProfile = false;
    std::optional<int> writeAnswer;
    // What the saver was set up with.
    int savedType = -1;
    int savedDepth = -1;
    int savedQuality = -1;
    bool savedLayered = true;
    QString savedProfile;
    int writes = 0;
    int counted = 0;
    int writtenWidth = 0;

protected:
    int runDialog(const ELQuickExportDocInfo &info, QWidget *, ELQuickExportOptions &out) override
    {
        shown = info;
        if (!accept)
            return 1007;
        out = options;
        return 0;
    }
    ZNColorProfileRef documentProfile(ZNCoreStackDocCtrlr *doc) override
    {
        return noDocumentProfile ? nullptr : ELQuickExport::documentProfile(doc);
    }
    int write(ZNCoreStackDocSave &saver, TYLHost *, ZNQtPath &path, ZNCoreStackDocCtrlr *doc) override
    {
        ++writes;
        writtenWidth = doc->canvasRect100().width;
        savedType = saver.mFileType;
        savedDepth = saver.mBitDepth;
        savedQuality = saver.mJpegQuality;
        savedLayered = saver.mLayered;
        savedProfile = ZNCFStringToQString(ZNColorProfileGetNameCopy(saver.mColorProfile));
        if (writeAnswer)
            return *writeAnswer;
        ZNProgressRef progress = ZNProgressCreate();
        const int result = saver.saveFile(nullptr, path, doc, progress);
        ZNProgressRelease(progress);
        return result;
    }
    void countExport() override { ++counted; }
};

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_TRUE(quickExportTestSettings());
        ELQuickExportDialog::setModuleSource({[] { return QList<TYLPluginInfo>(); }, [] { return std::string(); }});
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            mBoxes.append(request.text);
            return int(VemoMessageBox::Ok);
        });
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        ELQuickExportDialog::setModuleSource({});
    }
    QString path(const QString &name) const { return mDir.filePath(name); }
    QStringList files() const { return QDir(mDir.path()).entryList(QDir::Files); }

    QTemporaryDir mDir;
    Recorder mHost;
    QStringList mBoxes;
};

} // namespace

TEST_F(SaveTest, ProposalForTheDialog)
{
    ZNRef<PCStackDocCtrlr> doc(makeDoc(40, 30, path(QStringLiteral("b.tif"))));
    TestExport exporter;
    exporter.nameSuffix = QStringLiteral("-x");
    exporter.accept = false;
    ELPluginSwitchInfo request;
    EXPECT_EQ(exporter.save(&mHost, doc.get(), request), 1007);
    ASSERT_TRUE(exporter.shown);
    EXPECT_EQ(exporter.shown->proposedPath.path(), path(QStringLiteral("b-x.tif")));
    EXPECT_EQ(exporter.shown->width, 40);
    EXPECT_EQ(exporter.shown->layerCount, 1);
    EXPECT_FALSE(exporter.shown->forcePSB);
    EXPECT_EQ(mHost.features.size(), 1);
    // A cancel shows nothing and writes nothing.
    EXPECT_TRUE(mBoxes.isEmpty());
    EXPECT_EQ(exporter.writes, 0);

    // A folder that went away is replaced by the pictures folder.
    doc->setDocPath(path(QStringLiteral("gone/b.tif")));
    EXPECT_EQ(exporter.save(&mHost, doc.get(), request), 1007);
    EXPECT_NE(exporter.shown->proposedPath.parent().path(), path(QStringLiteral("gone")));
    EXPECT_EQ(exporter.shown->proposedPath.fileName(), QStringLiteral("b-x.tif"));

    TestExport none;
    EXPECT_EQ(none.save(&mHost, static_cast<ZNCoreStackDocCtrlr *>(nullptr), request), 1005);
}

TEST_F(SaveTest, WideDocumentsFromPhotoshopFilesAreForcedToPsb)
{
    ZNRef<PCStackDocCtrlr> doc(makeDoc(30001, 100, path(QStringLiteral("wide.psd"))));
    for (const char *name : {"wide.psd", "wide.tif"}) {
        mBoxes.clear();
        doc->setDocPath(path(QString::fromLatin1(name)));
        TestExport exporter;
        exporter.accept = false;
        ELPluginSwitchInfo request;
        exporter.save(&mHost, doc.get(), request);
        const bool psd = QString::fromLatin1(name).endsWith(QStringLiteral("psd"));
        EXPECT_EQ(exporter.shown->forcePSB, psd) << name;
        EXPECT_TRUE(exporter.shown->writesPhotoshopAsLarge) << name;
        EXPECT_EQ(mBoxes.size(), psd ? 1 : 0) << name;
    }
}

TEST_F(SaveTest, FailuresWriteNothingAndOnlyAFailedWriteSpeaks)
{
    ZNRef<PCStackDocCtrlr> doc(makeDoc(40, 30, path(QStringLiteral("p.jpg"))));
    ELPluginSwitchInfo request;

    TestExport failing;
    failing.options.path = ZNQtPath(path(QStringLiteral("out.jpg")));
    failing.writeAnswer = 5;
    EXPECT_EQ(failing.save(&mHost, doc.get(), request), 5);
    ASSERT_EQ(mBoxes.size(), 1);
    EXPECT_EQ(mBoxes.at(0),
        QStringLiteral("The photo out.jpg could not be saved "
                       "because of error 5. Try saving to "
                       "a different location."));
    EXPECT_EQ(failing.counted, 0);

    mBoxes.clear();
    TestExport cancelled;
    cancelled.options.path = failing.options.path;
    cancelled.writeAnswer = 1007;
    EXPECT_EQ(cancelled.save(&mHost, doc.get(), request), 1007);
    EXPECT_TRUE(mBoxes.isEmpty());

    struct Case {
        const char *what;
        int prepared;
        bool givesDoc;
        int expected;
    } cases[] = {
        {"a preparation without a document", 0, false, 1002},
        {"a cancelled preparation", 1007, false, 1007},
        {"a failed preparation", 42, false, 42},
    };
    for (const Case &c : cases) {
        TestExport exporter;
        exporter.options.path = failing.options.path;
        exporter.needsPreparation = [](ZNCoreStackDocCtrlr *, ZNQtPath &, int) { return true; };
        exporter.prepare = [&c](ZNCoreStackDocCtrlr *, ZNQtPath &, ZNProgressRef, ZNCoreStackDocCtrlr **out) {
            *out = nullptr;
            return c.prepared;
        };
        EXPECT_EQ(exporter.save(&mHost, doc.get(), request), c.expected) << c.what;
        EXPECT_EQ(exporter.writes, 0) << c.what;
    }
    EXPECT_TRUE(mBoxes.isEmpty());
    EXPECT_TRUE(files().contains(QStringLiteral("p.jpg")) || files().isEmpty());
    EXPECT_FALSE(QFile::exists(failing.options.path.path()));

    TestExport noProfile;
    noProfile.options.path = failing.options.path;
    noProfile.options.colorProfileName = QStringLiteral("No Such Profile");
    noProfile.noDocumentProfile = true;
    EXPECT_EQ(noProfile.save(&mHost, doc.get(), request), 1026);
    EXPECT_EQ(noProfile.writes, 0);
}

TEST_F(SaveTest, ProfileFallsBackToTheDocumentsThenAdobeRgb)
{
    ZNRef<PCStackDocCtrlr> doc(makeDoc(40, 30, path(QStringLiteral("p.jpg"))));
    ZNColorProfileRef gray = ZNColorProfileCreateStandard(kZNColorProfileStandardGray);
    const QString grayName = ZNCFStringToQString(ZNColorProfileGetNameCopy(gray));
    ZNColorProfileRelease(gray);
    struct Case {
        QString asked;
        const char *used;
    } cases[] = {
        {QStringLiteral("No Such Profile"), "sRGB"},
        {QString(), "sRGB"},
        {QStringLiteral("Adobe RGB (1998)"), "1998"},
        // Grey cannot take the working space's colours.
        {grayName, "1998"},
    };
    for (const Case &c : cases) {
        TestExport exporter;
        exporter.options.path = ZNQtPath(path(QStringLiteral("out.jpg")));
        exporter.options.colorProfileName = c.asked;
        exporter.writeAnswer = 0;
        ELPluginSwitchInfo request;
        ASSERT_EQ(exporter.save(&mHost, doc.get(), request), 0) << c.asked.toStdString();
        EXPECT_TRUE(exporter.savedProfile.contains(QString::fromLatin1(c.used), Qt::CaseInsensitive))
            << c.asked.toStdString() << " gave " << exporter.savedProfile.toStdString();
        EXPECT_EQ(exporter.counted, 1);
    }
}

TEST_F(SaveTest, WritesThePhotoInEachFormat)
{
    ZNRef<PCStackDocCtrlr> doc(makeDoc(64, 48, path(QStringLiteral("p.jpg"))));
    struct Case {
        const char *name;
        int type;
        int depth;
    } cases[] = {
        {"out.jpg", 2, 8},
        {"out.tif", 3, 16},
        {"out.jxl", 13, 8},
    };
    for (const Case &c : cases) {
        TestExport exporter;
        exporter.options.path = ZNQtPath(path(QString::fromLatin1(c.name)));
        exporter.options.fileType = c.type;
        exporter.options.bitDepth = c.depth;
        exporter.options.jpegQuality = 77;
        exporter.options.flattenLayers = true;
        ELPluginSwitchInfo request;
        ASSERT_EQ(exporter.save(&mHost, doc.get(), request), 0) << c.name;
        EXPECT_EQ(exporter.savedType, c.type);
        EXPECT_EQ(exporter.savedDepth, c.depth);
        EXPECT_EQ(exporter.savedQuality, 77);
        EXPECT_FALSE(exporter.savedLayered);
        ZNDocRef written = nullptr;
        ASSERT_EQ(ZNImageFormatCreateDocFromFile(exporter.options.path.path(), nullptr, nullptr, &written), 0)
            << c.name;
        EXPECT_EQ(ZNDocGetBounds(written).width, 64) << c.name;
        if (c.type == 3)
            EXPECT_EQ(ZNDocGetDepth(written), 16);
        ZNDocRelease(written);
    }
}

TEST_F(SaveTest, PreparedDocumentIsWhatIsWritten)
{
    ZNRef<PCStackDocCtrlr> doc(makeDoc(40, 30, path(QStringLiteral("p.jpg"))));
    TestExport exporter;
    exporter.options.path = ZNQtPath(path(QStringLiteral("out.jpg")));
    exporter.writeAnswer = 0;
    exporter.needsPreparation = [](ZNCoreStackDocCtrlr *, ZNQtPath &, int type) { return type == 2; };
    exporter.prepare = [](ZNCoreStackDocCtrlr *, ZNQtPath &, ZNProgressRef, ZNCoreStackDocCtrlr **out) {
        *out = makeDoc(20, 10, QString());
        return 0;
    };
    ELPluginSwitchInfo request;
    ASSERT_EQ(exporter.save(&mHost, doc.get(), request), 0);
    EXPECT_EQ(exporter.writtenWidth, 20);
}

TEST_F(SaveTest, LargePhotoshopDocumentReplacesAPsbOnlyWhenAsked)
{
    ZNRef<PCStackDocCtrlr> doc(makeDoc(30001, 100, path(QStringLiteral("wide.tif"))));
    const QString psb = path(QStringLiteral("wide.psb"));
    {
        QFile file(psb);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    for (const bool agreed : {false, true}) {
        mBoxes.clear();
        TestExport exporter;
        exporter.options.path = ZNQtPath(path(QStringLiteral("wide.psd")));
        exporter.options.fileType = 4;
        exporter.options.bitDepth = 8;
        exporter.options.replaceLargeFormatFile = agreed;
        ELPluginSwitchInfo request;
        const int result = exporter.save(&mHost, doc.get(), request);
        if (!agreed) {
            EXPECT_EQ(result, 1001);
            EXPECT_EQ(mBoxes.size(), 1);
            QFile file(psb);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("keep"));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_GT(QFileInfo(psb).size(), 30001 * 100);
        }
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("wide.psd"))));
    }
}
