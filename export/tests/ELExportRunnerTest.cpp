// The export runner's records and stages: metadata choices, output naming,
// loading and the save stage's reporting, with the user log and the debug
// log as the user and a maintainer see them.

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "export/outside/ELExportDocumentLibrary.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunner.h"
#include "files/rename/ELRenameRules.h"
#include "platform/core/ZNLog.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNExportCacheMgr.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include "ELExportServiceScopes.h"

#include <gtest/gtest.h>

namespace {

using SessionPtr = ELExportRunner::SessionPtr;
using PhotoPtr = ELExportRunner::PhotoPtr;
using ResultPtr = ELExportRunner::ResultPtr;

const QString kTestPhoto = QDir::cleanPath(QStringLiteral(HD_TESTDATA_DIR "/photos/th.jpg"));

QString jpegExtension()
{
    return ELExportDocumentLibrary::preferredExtension(ELExportParams2::kFileTypeJPEG);
}

ELRenameRules *makeRules(const QString &pattern, int start = 1, bool capitalize = false)
{
    auto *rules = new ELRenameRules;
    rules->enabled = true;
    rules->rename = pattern;
    rules->sequenceStart = start;
    rules->capitalizeExtension = capitalize;
    return rules;
}

class ELExportRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        ELExportRunner::setHooks({});
        ZNLogCapture::start();
        ZNLogCapture::clear();
    }
    void TearDown() override
    {
        ZNLogCapture::stop();
        ELExportRunner::setHooks({});
    }

    QString path(const QString &relative) const { return mDir.filePath(relative); }

    // An empty file at relative (its folders made).
    QString touch(const QString &relative)
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return full;
    }

    // A JPEG preset into the folder "out" (made).
    std::shared_ptr<ELExportParams2> preset(const QString &name = QStringLiteral("Web"))
    {
        QDir().mkpath(path(QStringLiteral("out")));
        auto params = std::make_shared<ELExportParams2>();
        params->name = name;
        params->dest = ELExportParams2::kDestFolder;
        params->destFolder = ZNQtPath(path(QStringLiteral("out")), true);
        params->fileType = ELExportParams2::kFileTypeJPEG;
        return params;
    }

    SessionPtr session(const std::shared_ptr<ELExportParams2> &params, int verbosity = 1, int photos = 3)
    {
        return std::make_shared<ELExportSession>(mCache, mLog, mLogLock, params, photos, nullptr, verbosity);
    }

    // A photo known by its file only.
    static PhotoPtr photoAt(const QString &file)
    {
        auto photo = std::make_shared<ELExportPhoto>();
        auto *location = new ZNPhotoLocation(ZNQtPath(file));
        photo->setPhotoLocation(location);
        location->release();
        return photo;
    }

    QString userLog() const { return mLogText; }
    static bool debugHas(const QString &text)
    {
        for (const QString &line : ZNLogCapture::lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    QTemporaryDir mDir;
    QString mLogText;
    std::shared_ptr<QTextStream> mLog = std::make_shared<QTextStream>(&mLogText);
    std::shared_ptr<std::mutex> mLogLock = std::make_shared<std::mutex>();
    std::shared_ptr<ELExportRunnerCache> mCache = std::make_shared<ELExportRunnerCache>();
};

using ELExportTestScopes::CatalogScope;
using ELExportTestScopes::SettingsScope;

// An edit cache holding one rendering of a fixed size for every photo.
class FixedEditCache : public ZNExportCacheMgr
{
public:
    FixedEditCache(int width, int height) : mWidth(width), mHeight(height) {}
    int getCachedSize(const QString &, int &width, int &height) override
    {
        width = mWidth;
        height = mHeight;
        return 0;
    }
    int copyCachedDoc(const QString &, ZNProgressRef, ZNDoc *&outDoc) override
    {
        ++copies;
        outDoc = ZNDocCreate();
        return 0;
    }
    int copies = 0;

private:
    int mWidth, mHeight;
};

} // namespace

// ---------------------------------------------------------------- records

TEST_F(ELExportRunnerTest, UserLogLinesEndOnceAndNeedALog)
{
    const auto params = preset();
    const SessionPtr withLog = session(params);
    withLog->writeLogLine(QStringLiteral("a"));
    withLog->writeLogLine(QStringLiteral("b\n"));
    EXPECT_EQ(userLog(), QStringLiteral("a\nb\n"));

    ELExportSession silent(mCache, nullptr, mLogLock, params, 1, nullptr, 0);
    silent.writeLogLine(QStringLiteral("nowhere"));   // no log: nothing, no crash
}

TEST_F(ELExportRunnerTest, StepTimersKeepOneEntryPerName)
{
    ELExportResult result;
    EXPECT_EQ(result.elapsed(), 0);
    result.stopStepTimer("Load");   // never started: nothing
    EXPECT_TRUE(result.stepTimers.isEmpty());
    result.startStepTimer("Load");
    const qint64 first = result.stepTimers.first().start;
    result.startStepTimer("Load");
    ASSERT_EQ(result.stepTimers.size(), 1);
    EXPECT_GE(result.stepTimers.first().start, first);
    result.stopStepTimer("Load");
    result.startStepTimer("Save");
    result.stopStepTimer("Save");
    EXPECT_EQ(result.elapsed(), result.stepTimers.last().end - result.stepTimers.first().start);
    EXPECT_EQ(result.firstStart(), result.stepTimers.first().start);
    EXPECT_EQ(result.lastEnd(), result.stepTimers.last().end);
}

TEST_F(ELExportRunnerTest, SequencesStartAtTheirRulesOnlyWhenEnabled)
{
    auto params = preset();
    ELRenameRules *files = makeRules(QStringLiteral("{seq_n}"), 7);
    files->enabled = false;
    params->setFileNameRules(files);
    files->Release();
    ELRenameRules *folders = makeRules(QStringLiteral("{seq_n}"), 5);
    params->setRenameRules(folders);
    folders->Release();
    const SessionPtr s = session(params, 0, 4);
    EXPECT_EQ(s->fileSequence->sequence.load(), 1);
    EXPECT_EQ(s->folderSequence->sequence.load(), 5);
    EXPECT_EQ(s->fileSequence->total, 4);
}

TEST_F(ELExportRunnerTest, OutputsHoldTheirDocumentsUntilReleased)
{
    ZNDocRef doc = ZNDocCreate();
    ELExportResult result;
    result.setDocument(doc);
    result.setProcessedDocument(doc);
    result.addOutput(doc, QString());
    result.setOutput(doc, QStringLiteral("C1R2"));   // replaces, the same document kept alive
    EXPECT_EQ(result.outputCount(), 1);
    ZNDoc *first = nullptr;
    ASSERT_TRUE(result.firstOutput(first));
    EXPECT_EQ(first, doc);
    ZNDocRelease(first);
    result.releaseDocuments();
    EXPECT_EQ(result.outputCount(), 0);
    EXPECT_FALSE(result.hasDocument());
    ZNDocRelease(doc);
}

// ---------------------------------------------------------------- stages

TEST_F(ELExportRunnerTest, EmptyPhotoNameEndsTheBeginStage)
{
    const SessionPtr s = session(preset());
    auto photo = std::make_shared<ELExportPhoto>();   // nothing names it
    ResultPtr result;
    ELExportRunner::beginPhoto(s, photo, result);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, 1059);
    EXPECT_EQ(userLog(), QStringLiteral("Source file  is missing.\n"));
    EXPECT_TRUE(debugHas(QStringLiteral("Event 1059 (ELExportRunner:")));
    EXPECT_TRUE(debugHas(QStringLiteral("Export: Error exporting . Error code: 1059")));
    ASSERT_EQ(result->stepTimers.size(), 1);
    EXPECT_EQ(result->stepTimers.first().name, QByteArray("Metadata"));
    EXPECT_GT(result->stepTimers.first().end, 0);
}

TEST_F(ELExportRunnerTest, MissingMetadataTemplateFailsWith1016)
{
    SettingsScope settings(path(QStringLiteral("nd")));
    ASSERT_TRUE(settings.started());
    auto params = preset();
    params->metadataParams()->enabled = true;
    params->metadataParams()->presetGuid = "no-such-template";
    const SessionPtr s = session(params, 0);
    ResultPtr result;
    ELExportRunner::beginPhoto(s, photoAt(touch(QStringLiteral("in/IMG_1.CR3"))), result);
    EXPECT_EQ(result->error, 1016);
    // Written at every level.
    EXPECT_TRUE(debugHas(QStringLiteral("Export: Could not find the metadata template: no-such-template.")));
    EXPECT_EQ(userLog(), QStringLiteral("Error 1016 exporting IMG_1.CR3\n"));
}

TEST_F(ELExportRunnerTest, MetadataTemplateFillsAndFilterClears)
{
    SettingsScope settings(path(QStringLiteral("nd")));
    ASSERT_TRUE(settings.started());
    ZNExploreMetadataProperties tmpl;
    tmpl.setCopyright(QStringLiteral("(c) Studio"));
    tmpl.setKeywords({QStringLiteral("studio")});
    tmpl.setHeadline(QString());   // empty: leaves the photo's headline
    auto *stored = new ZNNDPresetWrapper;
    stored->setUUID(QByteArray("tmpl-1"));
    stored->setName(QStringLiteral("Studio"));
    stored->setData(QJsonDocument(tmpl.toJson()).toJson());
    ASSERT_EQ(settings.service()->savePreset(stored, 0, QString()), 0);
    stored->Release();

    struct Case {
        const char *what;
        bool ELExportMetadataFilter::*off;
        std::function<bool(const ZNExploreMetadataProperties &)> cleared;
    };
    const Case cases[] = {
        {"keywords", &ELExportMetadataFilter::keywords,
         [](const auto &p) { return p.keywords().isEmpty() && p.hierarchicalKeywords().isEmpty(); }},
        {"descriptions", &ELExportMetadataFilter::descriptions,
         [](const auto &p) { return p.caption().isEmpty() && p.descriptionWriter().isEmpty(); }},
        {"ratings and labels", &ELExportMetadataFilter::ratingsLabels,
         [](const auto &p) { return p.rating() == -1 && p.userFlag() == 0 && p.label().isEmpty(); }},
        {"user comments", &ELExportMetadataFilter::EXIF_UserComments,
         [](const auto &p) { return !p.isSet(ZNExploreMetadataProperties::kUserComments); }},
        {"GPS", &ELExportMetadataFilter::EXIF_GPS, [](const auto &p) { return !p.hasLocation(); }},
        {"camera", &ELExportMetadataFilter::cameraInfo,
         [](const auto &p) {
             return p.make().isEmpty() && p.cameraSN().isEmpty() && p.iso() == 0 && p.fNumber() == 0
                    && p.flash() == -1;
         }},
        {"contact", &ELExportMetadataFilter::IPTC_Contact,
         [](const auto &p) { return p.artists().isEmpty() && p.contactEmail().isEmpty(); }},
        {"content", &ELExportMetadataFilter::IPTC_Content,
         [](const auto &p) { return p.headline().isEmpty() && p.subjectCode().isEmpty(); }},
        {"image", &ELExportMetadataFilter::IPTC_Image,
         [](const auto &p) { return p.locationCity().isEmpty() && p.sceneCode().isEmpty(); }},
        {"status", &ELExportMetadataFilter::IPTC_Status,
         [](const auto &p) { return p.title().isEmpty() && p.instructions().isEmpty(); }},
        {"copyright", &ELExportMetadataFilter::IPTC_Copyright,
         [](const auto &p) { return p.copyright().isEmpty() && p.usageTerms().isEmpty(); }},
    };
    const QString source = touch(QStringLiteral("in/IMG_1.CR3"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto params = preset();
        auto choices = params->metadataParams();
        choices->enabled = true;
        choices->presetGuid = "tmpl-1";
        choices->filter = ELExportMetadataFilter{};   // all on
        choices->filter.*c.off = false;

        PhotoPtr photo = photoAt(source);
        auto *values = new ZNExploreMetadataProperties;
        values->setKeywords({QStringLiteral("bird")});
        values->setHierarchicalKeywords({QStringLiteral("Animals|bird")});
        values->setCaption(QStringLiteral("A bird"));
        values->setDescriptionWriter(QStringLiteral("Ann"));
        values->setRating(4);
        values->setUserFlag(4);
        values->setLabel(QStringLiteral("Red"));
        values->setUserComments(QStringLiteral("note"));
        values->setLocation(48.8, 2.3);
        values->setMake(QStringLiteral("Canon"));
        values->setCameraSN(QStringLiteral("123"));
        values->setIso(400);
        values->setFNumber(2.8);
        values->setFlash(16);
        values->setArtists({QStringLiteral("Ann")});
        values->setContactEmail(QStringLiteral("ann@example.org"));
        values->setHeadline(QStringLiteral("Bird"));
        values->setSubjectCode({QStringLiteral("04000000")});
        values->setLocationCity(QStringLiteral("Paris"));
        values->setSceneCode({QStringLiteral("011200")});
        values->setTitle(QStringLiteral("Bird"));
        values->setInstructions(QStringLiteral("none"));
        values->setUsageTerms(QStringLiteral("ask"));
        photo->setMetadata(values);
        values->Release();

        ResultPtr result;
        ELExportRunner::beginPhoto(session(params, 0), photo, result);
        ASSERT_EQ(result->error, 0);
        const ZNExploreMetadataProperties &out = *result->metadata();
        EXPECT_TRUE(c.cleared(out));
        // The template's copyright is laid over unless copyright is off;
        // its empty headline never wipes the photo's.
        if (c.off != &ELExportMetadataFilter::IPTC_Copyright)
            EXPECT_EQ(out.copyright(), QStringLiteral("(c) Studio"));
        if (c.off != &ELExportMetadataFilter::IPTC_Content)
            EXPECT_EQ(out.headline(), QStringLiteral("Bird"));
        if (c.off != &ELExportMetadataFilter::keywords)
            EXPECT_EQ(out.keywords(), (QStringList{QStringLiteral("bird"), QStringLiteral("studio")}));
        // The photo's own values stay for the next preset.
        EXPECT_EQ(photo->metadata()->make(), QStringLiteral("Canon"));
        EXPECT_TRUE(photo->metadata()->copyright().isEmpty());
    }
}

TEST_F(ELExportRunnerTest, SkipDecidedAtBeginIsNeverLoaded)
{
    auto params = preset();
    params->collisionAction = 1;
    touch(QStringLiteral("out/IMG_1.") + jpegExtension());
    const SessionPtr s = session(params, 1);
    PhotoPtr photo = photoAt(touch(QStringLiteral("in/IMG_1.CR3")));
    ResultPtr result;
    ELExportRunner::beginPhoto(s, photo, result);
    ASSERT_EQ(result->error, 0);
    EXPECT_TRUE(result->skipped);
    ELExportRunner::loadPhoto(s, photo, result);
    ELExportRunner::savePhoto(s, photo, result);
    EXPECT_EQ(userLog(), QStringLiteral("Skipping export of IMG_1.CR3\n"));
    EXPECT_TRUE(debugHas(QStringLiteral("Export: By policy, skipping export of file IMG_1.CR3.")));
    for (const auto &timer : result->stepTimers)
        EXPECT_TRUE(timer.name == "Metadata") << timer.name.constData();
}

TEST_F(ELExportRunnerTest, SaveStageReportsByTheWritersCode)
{
    struct Case {
        const char *what;
        int code;
        int paths;
        int error;
        bool fatal;
        QString log;   // %1 is the output folder
        bool eventLogged;
    };
    const Case cases[] = {
        {"one file", 0, 1, 0, false, QStringLiteral("%1/a.jpg is 2.50 MB.\n"), false},
        {"tiles: no size line", 0, 2, 0, false, QString(), false},
        {"disk full", 112, 1, 1079, true, QStringLiteral("Out of space writing to %1\nError 1079 exporting IMG_1.CR3\n"), true},
        {"disk full, nothing written", 512, 0, 1079, true, QStringLiteral("Error 1079 exporting IMG_1.CR3\n"), true},
        {"cancel", 1007, 0, 1007, false, QStringLiteral("Export cancelled.\n"), false},
        {"other failure", 1085, 0, 1085, false, QStringLiteral("Error 1085 exporting IMG_1.CR3\n"), true},
    };
    const QString source = touch(QStringLiteral("in/IMG_1.CR3"));
    const QString out = QDir::toNativeSeparators(path(QStringLiteral("out")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mLogText.clear();
        ZNLogCapture::clear();
        ELExportRunner::Hooks hooks;
        hooks.save = [&c, this](const SessionPtr &, const PhotoPtr &, const ResultPtr &result) {
            for (int i = 0; i < c.paths; ++i)
                result->writtenPaths.append(ZNQtPath(path(QStringLiteral("out/%1.jpg").arg(QChar('a' + i)))));
            result->fileSize = 2500000;
            return c.code;
        };
        ELExportRunner::setHooks(hooks);
        const SessionPtr s = session(preset(), 1);
        PhotoPtr photo = photoAt(source);
        ResultPtr result;
        ELExportRunner::beginPhoto(s, photo, result);
        mLogText.clear();
        ZNDocRef doc = ZNDocCreate();
        result->setDocument(doc);
        ZNDocRelease(doc);
        ELExportRunner::savePhoto(s, photo, result);
        EXPECT_EQ(result->error, c.error);
        EXPECT_EQ(result->fatal, c.fatal);
        EXPECT_EQ(userLog(), c.log.contains(QLatin1String("%1")) ? c.log.arg(out) : c.log);
        EXPECT_EQ(debugHas(QStringLiteral("Event %1 (ELExportRunner").arg(c.error)), c.eventLogged);
        EXPECT_FALSE(result->hasDocument());
        EXPECT_TRUE(debugHas(QStringLiteral("Export: Benchmarks for IMG_1.CR3:")));
    }
}

TEST_F(ELExportRunnerTest, QuietRunWritesNoBenchmarks)
{
    ELExportRunner::Hooks hooks;
    hooks.save = [](const SessionPtr &, const PhotoPtr &, const ResultPtr &) { return 0; };
    ELExportRunner::setHooks(hooks);
    const SessionPtr s = session(preset(), 0);
    PhotoPtr photo = photoAt(touch(QStringLiteral("in/IMG_1.CR3")));
    ResultPtr result;
    ELExportRunner::beginPhoto(s, photo, result);
    ELExportRunner::savePhoto(s, photo, result);
    EXPECT_FALSE(debugHas(QStringLiteral("Benchmarks")));
    EXPECT_FALSE(debugHas(QStringLiteral("Export: Starting export")));
}

// ---------------------------------------------------------------- naming

TEST_F(ELExportRunnerTest, DestinationKinds)
{
    QDir().mkpath(ZNQtPathUtils::desktopPath().toString());
    const QString source = touch(QStringLiteral("in/IMG_1.CR3"));
    const QString jpg = QStringLiteral("IMG_1.") + jpegExtension();
    struct Case {
        const char *what;
        std::function<void(ELExportParams2 &)> setUp;
        int error;
        QString folder;
        QString alwaysLine;
    };
    const Case cases[] = {
        {"beside the source", [](ELExportParams2 &p) { p.dest = 0; }, 0, path(QStringLiteral("in")), {}},
        {"chosen folder", [](ELExportParams2 &) {}, 0, path(QStringLiteral("out")), {}},
        {"desktop", [](ELExportParams2 &p) { p.dest = 2; }, 0, ZNQtPathUtils::desktopPath().toString(), {}},
        {"no folder chosen", [](ELExportParams2 &p) { p.destFolder = ZNQtPath(); }, 1034, {}, {}},
        {"folder gone",
         [this](ELExportParams2 &p) { p.destFolder = ZNQtPath(path(QStringLiteral("gone")), true); }, 1113, {},
         QStringLiteral("Export: Export path does not exist %1.").arg(path(QStringLiteral("gone")))},
        {"ask reaching the runner", [](ELExportParams2 &p) { p.dest = 3; }, 1025, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZNLogCapture::clear();
        auto params = preset();
        c.setUp(*params);
        ResultPtr result;
        ELExportRunner::beginPhoto(session(params, 0), photoAt(source), result);
        EXPECT_EQ(result->error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(result->folder.toString(), c.folder);
            EXPECT_EQ(result->fileName, jpg);
        }
        if (!c.alwaysLine.isEmpty())
            EXPECT_TRUE(debugHas(c.alwaysLine));
    }
}

TEST_F(ELExportRunnerTest, RoundTripKeepsItsStoredFolderAndName)
{
    auto params = preset();
    params->dest = ELExportParams2::kDestRoundTrip;
    params->destFolder = ZNQtPath(path(QStringLiteral("nowhere")), true);   // not checked
    params->destFileName = QStringLiteral("edit");
    ResultPtr result;
    ELExportRunner::beginPhoto(session(params, 2), photoAt(touch(QStringLiteral("in/IMG_1.CR3"))), result);
    ASSERT_EQ(result->error, 0);
    EXPECT_EQ(result->folder.toString(), path(QStringLiteral("nowhere")));
    EXPECT_EQ(result->fileName, QStringLiteral("edit"));
    EXPECT_TRUE(debugHas(QStringLiteral("Export: Round trip path set to %1/edit.%2.")
                             .arg(path(QStringLiteral("nowhere")), jpegExtension())));
}

TEST_F(ELExportRunnerTest, FixedSubfolderWhoseParentIsMissingIsStillUsed)
{
    auto params = preset();
    params->subfolderEnabled = true;
    params->subfolder = QStringLiteral("a/b");
    ResultPtr result;
    ELExportRunner::beginPhoto(session(params, 0), photoAt(touch(QStringLiteral("in/IMG_1.CR3"))), result);
    EXPECT_EQ(result->error, 0);
    EXPECT_EQ(result->folder.toString(), path(QStringLiteral("out/a/b")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/a"))));
    EXPECT_TRUE(debugHas(QStringLiteral("Export: Creating subfolder failed. May not be fatal.  %1.")
                             .arg(path(QStringLiteral("out/a/b")))));
}

TEST_F(ELExportRunnerTest, GeneratedSubfoldersAreMadeOncePerRun)
{
    auto params = preset();
    ELRenameRules *rules = makeRules(QStringLiteral("2024/05"));
    params->setRenameRules(rules);
    rules->Release();
    const SessionPtr s = session(params, 1);
    const QString source = touch(QStringLiteral("in/IMG_1.CR3"));
    ResultPtr first;
    ELExportRunner::beginPhoto(s, photoAt(source), first);
    ASSERT_EQ(first->error, 0);
    EXPECT_EQ(first->folder.toString(), path(QStringLiteral("out/2024/05")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("out/2024/05"))).isDir());

    // The run remembers both levels: the next photo does not look at the
    // disk for them again, not even when they went away meanwhile.
    ASSERT_TRUE(QDir(path(QStringLiteral("out/2024"))).removeRecursively());
    ZNLogCapture::clear();
    ResultPtr second;
    ELExportRunner::beginPhoto(s, photoAt(source), second);
    EXPECT_EQ(second->folder.toString(), path(QStringLiteral("out/2024/05")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/2024"))));
    EXPECT_FALSE(debugHas(QStringLiteral("Creating output folder")));

    // Another run makes them again.
    ResultPtr third;
    ELExportRunner::beginPhoto(std::make_shared<ELExportSession>(std::make_shared<ELExportRunnerCache>(), mLog,
                                                                 mLogLock, params, 1, nullptr, 0),
                               photoAt(source), third);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("out/2024/05"))).isDir());
}

TEST_F(ELExportRunnerTest, FileNames)
{
    const QString source = touch(QStringLiteral("in/IMG_1.CR3"));
    const QString ext = jpegExtension();
    struct Case {
        const char *what;
        std::function<void(ELExportParams2 &)> setUp;
        QStringList names;   // for two photos in a row
    };
    const Case cases[] = {
        {"photo's base name", [](ELExportParams2 &) {}, {"IMG_1." + ext, "IMG_1." + ext}},
        {"stored name", [](ELExportParams2 &p) { p.destFileName = QStringLiteral("cover"); },
         {"cover." + ext, "cover." + ext}},
        {"rules count from their start",
         [](ELExportParams2 &p) {
             ELRenameRules *rules = makeRules(QStringLiteral("trip-{seq_n}"), 41);
             p.setFileNameRules(rules);
             rules->Release();
         },
         {"trip-41." + ext, "trip-42." + ext}},
        {"capitals from rules",
         [](ELExportParams2 &p) {
             ELRenameRules *rules = makeRules(QStringLiteral("shot"), 1, true);
             p.setFileNameRules(rules);
             rules->Release();
         },
         {"shot." + ext.toUpper(), "shot." + ext.toUpper()}},
        {"original keeps its suffix", [](ELExportParams2 &p) { p.setExportOriginal(true); },
         {"IMG_1.CR3", "IMG_1.CR3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto params = preset();
        c.setUp(*params);
        const SessionPtr s = session(params, 0);
        for (const QString &expected : c.names) {
            ResultPtr result;
            ELExportRunner::beginPhoto(s, photoAt(source), result);
            EXPECT_EQ(result->error, 0);
            EXPECT_EQ(result->fileName, expected);
        }
    }
}

TEST_F(ELExportRunnerTest, EachPresetCountsItsOwnSequence)
{
    const QString source = touch(QStringLiteral("in/IMG_1.CR3"));
    auto one = preset(QStringLiteral("One"));
    auto two = preset(QStringLiteral("Two"));
    for (const auto &params : {one, two}) {
        ELRenameRules *rules = makeRules(QStringLiteral("{seq_n}"), params == one ? 1 : 100);
        params->setFileNameRules(rules);
        rules->Release();
    }
    const SessionPtr first = session(one, 0);
    const SessionPtr second = session(two, 0);
    QStringList names;
    for (int photo = 0; photo < 2; ++photo) {
        for (const SessionPtr &s : {first, second}) {
            ResultPtr result;
            ELExportRunner::beginPhoto(s, photoAt(source), result);
            names << result->fileName;
        }
    }
    const QString ext = jpegExtension();
    EXPECT_EQ(names, (QStringList{"1." + ext, "100." + ext, "2." + ext, "101." + ext}));
}

TEST_F(ELExportRunnerTest, OutputsStayInsideTheChosenFolder)
{
    const QString source = touch(QStringLiteral("in/IMG_1.CR3"));
    struct Case {
        const char *what;
        std::function<void(ELExportParams2 &)> setUp;
    };
    const Case cases[] = {
        {"subfolder climbing out",
         [](ELExportParams2 &p) {
             p.subfolderEnabled = true;
             p.subfolder = QStringLiteral("x/../../escape");
         }},
        {"absolute subfolder",
         [this](ELExportParams2 &p) {
             p.subfolderEnabled = true;
             p.subfolder = path(QStringLiteral("elsewhere"));
         }},
        {"generated folder climbing out",
         [](ELExportParams2 &p) {
             ELRenameRules *rules = makeRules(QStringLiteral("../escape"));
             p.setRenameRules(rules);
             rules->Release();
         }},
        {"stored name with a folder", [](ELExportParams2 &p) { p.destFileName = QStringLiteral("../escape"); }},
        {"rules name with a folder",
         [](ELExportParams2 &p) {
             ELRenameRules *rules = makeRules(QStringLiteral("a/b"));
             p.setFileNameRules(rules);
             rules->Release();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mLogText.clear();
        auto params = preset();
        c.setUp(*params);
        ResultPtr result;
        ELExportRunner::beginPhoto(session(params, 0), photoAt(source), result);
        EXPECT_EQ(result->error, 1005);
        EXPECT_EQ(userLog(), QStringLiteral("Error 1005 exporting IMG_1.CR3\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("elsewhere"))));
}

TEST_F(ELExportRunnerTest, CollisionsNumberSkipOrReplace)
{
    const QString ext = jpegExtension();
    touch(QStringLiteral("out/IMG_1.") + ext);
    touch(QStringLiteral("out/IMG_1C1R2.") + ext);
    const QString source = touch(QStringLiteral("in/IMG_1.CR3"));

    auto params = preset();
    const SessionPtr s = session(params, 1);
    ResultPtr result;
    ELExportRunner::beginPhoto(s, photoAt(source), result);
    ASSERT_EQ(result->error, 0);
    const auto resolved = [&](const QString &suffix) {
        ZNQtPath final;
        EXPECT_EQ(ELExportRunner::resolveCollision(s, nullptr, result, {nullptr, suffix}, final), 0);
        return final.fileName();
    };
    EXPECT_EQ(resolved(QString()), "IMG_1 1." + ext);
    touch(QStringLiteral("out/IMG_1 1.") + ext);
    EXPECT_EQ(resolved(QString()), "IMG_1 2." + ext);
    EXPECT_EQ(resolved(QStringLiteral("C1R2")), "IMG_1C1R2 1." + ext);
    EXPECT_EQ(resolved(QStringLiteral("C2R2")), "IMG_1C2R2." + ext);

    mLogText.clear();
    params->collisionAction = 2;
    EXPECT_EQ(resolved(QString()), "IMG_1." + ext);
    // Replaced only when the new file is moved over it.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out/IMG_1.") + ext)));
    EXPECT_TRUE(userLog().startsWith(QStringLiteral("Export: Replacing existing file: file://")));

    touch(QStringLiteral("out/IMG_1.") + ext);
    mLogText.clear();
    params->collisionAction = 1;
    EXPECT_EQ(resolved(QString()), "IMG_1." + ext);
    EXPECT_TRUE(result->skipped);
    EXPECT_EQ(userLog(), QStringLiteral("Export: Skipping existing file: %1 .\n").arg(path("out/IMG_1." + ext)));
}

TEST_F(ELExportRunnerTest, TokenExpansion)
{
    auto params = preset(QStringLiteral("Web large"));
    const SessionPtr s = session(params, 0);
    auto result = std::make_shared<ELExportResult>();
    const auto expanded = [&](const QString &text) {
        QString copy = text;
        EXPECT_EQ(ELExportRunner::expandTokens(s, nullptr, result, copy), 0);
        return copy;
    };
    // Nothing written yet; no catalog item.
    EXPECT_EQ(expanded(QStringLiteral("[%filename%][%rating%][%userflag%]")), QStringLiteral("[][0][]"));
    result->writtenPaths = {ZNQtPath(path(QStringLiteral("out/my photo.jpg"))), ZNQtPath(path("out/b.jpg"))};
    result->guid = QStringLiteral("G-1");
    result->fileSize = 1234;
    EXPECT_EQ(expanded(QStringLiteral("run %filepath% %filename%")),
              QStringLiteral("run \"%1\" \"my photo.jpg\"")
                  .arg(QDir::toNativeSeparators(path(QStringLiteral("out/my photo.jpg")))));
    EXPECT_EQ(expanded(QStringLiteral("%guid%:%size%:%preset%:%Preset%:%unknown%:%guid%")),
              QStringLiteral("G-1:1234:Web large:%Preset%:%unknown%:G-1"));
}

// ---------------------------------------------------------------- loading

class ELExportRunnerLoadTest : public ELExportRunnerTest
{
protected:
    void SetUp() override
    {
        ELExportRunnerTest::SetUp();
        mCatalog = std::make_unique<CatalogScope>(path(QStringLiteral("catalog")));
        ASSERT_TRUE(mCatalog->started());
        // The builder asks the settings service for the photos' settings.
        mSettings = std::make_unique<SettingsScope>(path(QStringLiteral("nd")));
        ASSERT_TRUE(mSettings->started());
    }
    void TearDown() override
    {
        ZNExportCacheMgr::setSharedInstanceForTesting(nullptr);
        mSettings.reset();
        mCatalog.reset();
        ELExportRunnerTest::TearDown();
    }

    // A copy of the small test photo, catalogued, under name.
    PhotoPtr cataloguedPhoto(const QString &name)
    {
        const QString file = path(QStringLiteral("in/") + name);
        QDir().mkpath(path(QStringLiteral("in")));
        EXPECT_TRUE(QFile::copy(kTestPhoto, file));
        auto photo = std::make_shared<ELExportPhoto>();
        photo->key = CatalogScope::keyOf(file);
        EXPECT_TRUE(photo->key.isValid());
        return photo;
    }

    // The builder hands out a new empty document with code 0.
    static void builderMakes(int code)
    {
        ELExportRunner::Hooks hooks;
        hooks.loadBuilder = [code](ELPhotoBuilder &builder, const ZNQtPath &, const ZNExploreKey &) {
            if (code == 0) {
                ZNDocRef doc = ZNDocCreate();
                builder.setDoc(doc);
                ZNDocRelease(doc);
            }
            return code;
        };
        ELExportRunner::setHooks(hooks);
    }

    std::unique_ptr<CatalogScope> mCatalog;
    std::unique_ptr<SettingsScope> mSettings;
};

TEST_F(ELExportRunnerLoadTest, EditCacheIsUsedOnlyWhenItCoversTheTarget)
{
    if (!QFile::exists(kTestPhoto))
        GTEST_SKIP() << "test photo missing";
    FixedEditCache cache(4000, 3000);
    ZNExportCacheMgr::setSharedInstanceForTesting(&cache);
    builderMakes(0);
    PhotoPtr photo = cataloguedPhoto(QStringLiteral("IMG_1.jpg"));
    struct Case {
        const char *what;
        ZNRect target;
        int fileType;
        bool cached;
    };
    const Case cases[] = {
        {"smaller target", {0, 0, 4000, 2000}, ELExportParams2::kFileTypeJPEG, true},
        {"equal target", {0, 0, 4000, 3000}, ELExportParams2::kFileTypeJPEG, true},
        {"one pixel wider", {0, 0, 4001, 3000}, ELExportParams2::kFileTypeJPEG, false},
        {"PNG output never", {0, 0, 100, 100}, ELExportParams2::kFileTypePNG, false},
        {"PSD output never", {0, 0, 100, 100}, ELExportParams2::kFileTypePSD, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cache.copies = 0;
        photo->outputRect = c.target;
        auto params = preset();
        params->fileType = c.fileType;
        const SessionPtr s = session(params, 0);
        ResultPtr result;
        ELExportRunner::beginPhoto(s, photo, result);
        ELExportRunner::loadPhoto(s, photo, result);
        EXPECT_EQ(result->error, 0);
        EXPECT_EQ(result->fromEditCache, c.cached);
        EXPECT_EQ(cache.copies, c.cached ? 1 : 0);
        EXPECT_EQ(result->outputCount(), c.cached ? 1 : 0);
        EXPECT_TRUE(result->hasDocument());
    }
}

TEST_F(ELExportRunnerLoadTest, BuilderFailuresBecomeUserLogLines)
{
    if (!QFile::exists(kTestPhoto))
        GTEST_SKIP() << "test photo missing";
    PhotoPtr photo = cataloguedPhoto(QStringLiteral("IMG_1.jpg"));
    struct Case {
        int builderCode;
        int error;
        QString log;
    };
    const Case cases[] = {
        {2, 1059, QStringLiteral("File is missing IMG_1.jpg\nSource file IMG_1.jpg is missing.\n")},
        {3, 1059, QStringLiteral("File is missing IMG_1.jpg\nSource file IMG_1.jpg is missing.\n")},
        {1059, 1059, QStringLiteral("File is missing IMG_1.jpg\nSource file IMG_1.jpg is missing.\n")},
        {1, 1, QStringLiteral("Do not have permissions to load IMG_1.jpg\nError 1 exporting IMG_1.jpg\n")},
        {1007, 1007, QStringLiteral("Export cancelled.\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.builderCode);
        builderMakes(c.builderCode);
        const SessionPtr s = session(preset(), 0);
        ResultPtr result;
        ELExportRunner::beginPhoto(s, photo, result);
        mLogText.clear();
        ZNLogCapture::clear();
        ELExportRunner::loadPhoto(s, photo, result);
        EXPECT_EQ(result->error, c.error);
        EXPECT_EQ(userLog(), QStringLiteral("Exporting IMG_1.jpg\n") + c.log);
        EXPECT_FALSE(result->hasDocument());
        if (c.error == 1007)
            EXPECT_FALSE(debugHas(QStringLiteral("Event 1007")));
    }
}

TEST_F(ELExportRunnerLoadTest, PhotoWithoutFileOrKeyAndOriginalExport)
{
    // Neither location nor key: 1026 before anything is read.
    auto nothing = std::make_shared<ELExportPhoto>();
    auto result = std::make_shared<ELExportResult>();
    result->name = "ghost";
    const SessionPtr s = session(preset(), 0);
    ZNDoc *doc = nullptr;
    EXPECT_EQ(ELExportRunner::runPhotoBuilder(s, nothing, result, doc), 1026);
    EXPECT_EQ(doc, nullptr);

    // The original is copied later: nothing is loaded.
    auto params = preset();
    params->setExportOriginal(true);
    const SessionPtr original = session(params, 0);
    PhotoPtr photo = photoAt(touch(QStringLiteral("in/IMG_1.CR3")));
    ResultPtr begun;
    ELExportRunner::beginPhoto(original, photo, begun);
    mLogText.clear();
    ELExportRunner::loadPhoto(original, photo, begun);
    EXPECT_EQ(begun->error, 0);
    EXPECT_FALSE(begun->hasDocument());
    EXPECT_EQ(userLog(), QStringLiteral("Exporting IMG_1.CR3\n"));
}

// ---------------------------------------------------------------- a run

// Three photos with two presets, stage after stage as the export loop runs
// them, writing by copying the source into place.
TEST_F(ELExportRunnerLoadTest, ThreePhotosTwoPresets)
{
    if (!QFile::exists(kTestPhoto))
        GTEST_SKIP() << "test photo missing";
    const QString ext = jpegExtension();
    QList<PhotoPtr> photos = {cataloguedPhoto(QStringLiteral("A.jpg")), cataloguedPhoto(QStringLiteral("B b.jpg")),
                              cataloguedPhoto(QStringLiteral("C.jpg"))};

    // Preset one: into out/<preset name>, keeping both on collisions.
    auto web = preset(QStringLiteral("Web"));
    web->subfolderEnabled = true;
    web->subfolder = QStringLiteral("%preset%");
    QDir().mkpath(path(QStringLiteral("out/Web")));
    touch(QStringLiteral("out/Web/A.") + ext);   // taken: A gets number 1
    // Preset two: generated folders and numbered names, skipping existing.
    auto print = preset(QStringLiteral("Print"));
    print->collisionAction = 1;
    ELRenameRules *folders = makeRules(QStringLiteral("2024/05"));
    print->setRenameRules(folders);
    folders->Release();
    ELRenameRules *names = makeRules(QStringLiteral("print-{seq_n}"), 10);
    print->setFileNameRules(names);
    names->Release();
    touch(QStringLiteral("out/2024/05/print-11.") + ext);   // B's output exists: skipped

    ELExportRunner::Hooks hooks;
    hooks.save = [](const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result) {
        ZNQtPath final;
        if (const int code = ELExportRunner::resolveCollision(session, photo, result, {nullptr, QString()}, final))
            return code;
        ZNQtPath source;
        photo->sourcePath(source);
        if (!QFile::copy(source.toString(), final.toString()))
            return 1085;
        result->writtenPaths.append(final);
        result->fileSize = quint64(QFileInfo(final.toString()).size());
        return 0;
    };
    ELExportRunner::setHooks(hooks);

    const QList<SessionPtr> sessions = {session(web, 0), session(print, 0)};
    QList<ResultPtr> results;
    for (const PhotoPtr &photo : photos) {
        for (const SessionPtr &s : sessions) {
            ResultPtr result;
            ELExportRunner::beginPhoto(s, photo, result);
            ASSERT_EQ(result->error, 0);
            ELExportRunner::loadPhoto(s, photo, result);
            ASSERT_EQ(result->error, 0);
            if (!result->skipped) {
                EXPECT_TRUE(result->hasDocument());
                ELExportRunner::savePhoto(s, photo, result);
            }
            results << result;
        }
    }

    const QString mb = QString::number(double(QFileInfo(kTestPhoto).size()) / 1000000.0, 'f', 2);
    const auto written = [&](const QString &relative) {
        return QStringLiteral("%1 is %2 MB.\n").arg(QDir::toNativeSeparators(path(relative)), mb);
    };
    const QString expected = QStringLiteral("Exporting A.jpg\n") + written("out/Web/A 1." + ext)
                             + QStringLiteral("Exporting A.jpg\n") + written("out/2024/05/print-10." + ext)
                             + QStringLiteral("Exporting B b.jpg\n") + written("out/Web/B b." + ext)
                             + QStringLiteral("Skipping export of B b.jpg\n")
                             + QStringLiteral("Exporting C.jpg\n") + written("out/Web/C." + ext)
                             + QStringLiteral("Exporting C.jpg\n") + written("out/2024/05/print-12." + ext);
    EXPECT_EQ(userLog(), expected);

    ASSERT_EQ(results.size(), 6);
    for (const ResultPtr &result : results) {
        EXPECT_EQ(result->error, 0);
        EXPECT_FALSE(result->hasDocument());   // released after saving (or never loaded)
    }
    EXPECT_TRUE(results[3]->skipped);
    EXPECT_EQ(results[3]->writtenPaths.size(), 0);
    EXPECT_EQ(results[2]->fileName, "B b." + ext);
    EXPECT_EQ(results[5]->fileName, "print-12." + ext);
    EXPECT_EQ(results[5]->sequence->sequence.load(), 12);

    QStringList made;
    for (const QString &entry : QDir(path(QStringLiteral("out"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        made << entry;
    EXPECT_EQ(made, (QStringList{QStringLiteral("2024"), QStringLiteral("Web")}));
    EXPECT_EQ(QDir(path(QStringLiteral("out/2024/05"))).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir(path(QStringLiteral("out/Web"))).entryList(QDir::Files).size(), 4);
}
