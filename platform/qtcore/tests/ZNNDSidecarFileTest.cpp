// Settings sidecars: the round trip of a shot's photos through one file,
// the refusal of damaged or hostile files without touching them, writers of
// one sidecar on two threads, and a writer killed in the middle of a write.

#include "platform/qtcore/services/ZNNDSidecarFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QPoint>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A sidecar holding the photos of one shot: a raw, its JPEG and a version
// of the raw, with settings of every kind of value and metadata.
ZNNDSidecarContents shotContents()
{
    QByteArray archive;
    for (int i = 0; i < 1000; ++i)
        archive.append(char(i * 7));

    ZNNDSidecarEntry raw;
    raw.guid = QStringLiteral("8C1D3A52-0F4B-4E0C-9E55-1F2A3B4C5D6E");
    raw.modified = utc(2024, 5, 6, 7, 8, 9);
    raw.settings.insert("com.corvel.develop.v12",
                        {{QStringLiteral("archive"), archive},
                         {QStringLiteral("presetID"), QStringLiteral("{preset-1}")},
                         {QStringLiteral("version"), 12},
                         {QStringLiteral("amount"), 0.35},
                         {QStringLiteral("enabled"), true},
                         {QStringLiteral("created"), utc(2023, 12, 31, 23, 59, 59)},
                         {QStringLiteral("layers"), QVariantList{QStringLiteral("base"), 2, false}},
                         {QStringLiteral("nested"), QVariantMap{{QStringLiteral("x"), -4}}}});
    raw.settings.insert("com.corvel.denoise.v3", {{QStringLiteral("archive"), QByteArray("\0\1\2", 3)}});
    raw.metadata = {{QStringLiteral("rating"), 4},
                    {QStringLiteral("label"), QStringLiteral("Red")},
                    {QStringLiteral("userFlag"), 4},
                    {QStringLiteral("keywords"), QVariantList{QStringLiteral("Grüße <&>"), QStringLiteral("box")}},
                    {QStringLiteral("title"), QStringLiteral("Tungsten")}};

    ZNNDSidecarEntry jpeg;
    jpeg.guid = QStringLiteral("0E0F5B44-93A1-4B1E-8D33-77C2E1D0A9B8");
    jpeg.modified = utc(2024, 5, 6, 7, 8, 10);
    jpeg.settings.insert("com.corvel.develop.v12", {{QStringLiteral("archive"), QByteArray("jpeg")}});
    jpeg.metadata = {{QStringLiteral("rating"), 1}, {QStringLiteral("caption"), QString()}};

    ZNNDSidecarEntry version = raw;
    version.guid = QStringLiteral("5A6B7C8D-0000-4000-8000-000000000002");
    version.settings.remove("com.corvel.denoise.v3");
    version.metadata = {{QStringLiteral("hierarchicalKeywords"), QVariantList{QStringLiteral("Places|Home")}}};

    ZNNDSidecarContents contents;
    contents.photos.insert(QStringLiteral("IMG_0042.CR2"), raw);
    contents.photos.insert(QStringLiteral("IMG_0042.JPG"), jpeg);
    contents.photos.insert(QStringLiteral("IMG_0042 (Version 2).CR2"), version);
    return contents;
}

void expectSameContents(const ZNNDSidecarContents &actual, const ZNNDSidecarContents &expected)
{
    ASSERT_EQ(actual.photos.keys(), expected.photos.keys());
    for (auto it = expected.photos.cbegin(); it != expected.photos.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const ZNNDSidecarEntry &a = actual.photos[it.key()];
        EXPECT_EQ(a.guid, it->guid);
        EXPECT_EQ(a.modified, it->modified);
        EXPECT_EQ(a.modified.timeSpec(), Qt::UTC);
        EXPECT_EQ(a.settings, it->settings);
        EXPECT_EQ(a.metadata, it->metadata);
    }
}

class SidecarFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
    QString file(const QString &name) const { return mDir.filePath(name); }
    ZNQtPath sidecar() const { return ZNQtPath(file(QStringLiteral("IMG_0042.corvel"))); }

    QTemporaryDir mDir;
};

TEST_F(SidecarFileTest, ShotWithRawJpegAndVersionRoundTrips)
{
    const ZNNDSidecarContents contents = shotContents();

    // Entry by entry, as the settings service writes them.
    for (auto it = contents.photos.cbegin(); it != contents.photos.cend(); ++it) {
        const ZNNDSidecarEntry wanted = it.value();
        ASSERT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), it.key(),
                                               [&](ZNNDSidecarEntry &entry, bool &) { entry = wanted; }),
                  0);
    }
    ZNNDSidecarContents back;
    ASSERT_EQ(ZNNDSidecarFile::read(sidecar(), back), 0);
    expectSameContents(back, contents);
    const QByteArray onDisk = fileBytes(sidecar().path());
    EXPECT_TRUE(onDisk.startsWith("<?xml")) << onDisk.left(100).constData();
    EXPECT_TRUE(onDisk.contains("<key>IMG_0042.JPG</key>"));

    // Written whole, the same contents give the same bytes.
    const ZNQtPath copy(file(QStringLiteral("copy.corvel")));
    ASSERT_EQ(ZNNDSidecarFile::write(copy, back), 0);
    EXPECT_EQ(fileBytes(copy.path()), onDisk);
    ZNNDSidecarContents parsed;
    ASSERT_EQ(ZNNDSidecarFile::parse(onDisk, parsed), 0);
    expectSameContents(parsed, contents);

    // Changing the JPEG's entry keeps the others; an edit that does not set
    // the modification time gets the current one, in whole seconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), QStringLiteral("IMG_0042.JPG"),
                                           [](ZNNDSidecarEntry &entry, bool &) {
                                               entry.settings["com.corvel.develop.v12"][QStringLiteral("amount")] = 2;
                                           }),
              0);
    ASSERT_EQ(ZNNDSidecarFile::read(sidecar(), back), 0);
    const ZNNDSidecarEntry jpeg = back.photos.value(QStringLiteral("IMG_0042.JPG"));
    EXPECT_EQ(jpeg.settings.value("com.corvel.develop.v12").value(QStringLiteral("amount")), 2);
    EXPECT_EQ(jpeg.settings.value("com.corvel.develop.v12").value(QStringLiteral("archive")), QByteArray("jpeg"));
    EXPECT_GE(jpeg.modified, before);
    EXPECT_LE(jpeg.modified, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(jpeg.modified.time().msec(), 0);
    EXPECT_EQ(back.photos.value(QStringLiteral("IMG_0042.CR2")).settings,
              contents.photos.value(QStringLiteral("IMG_0042.CR2")).settings);

    // Dropping entries one by one; the last one takes the file with it.
    for (const QString &name : contents.photos.keys()) {
        ASSERT_TRUE(QFileInfo::exists(sidecar().path()));
        ASSERT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), name,
                                               [](ZNNDSidecarEntry &, bool &remove) { remove = true; }),
                  0);
    }
    EXPECT_FALSE(QFileInfo::exists(sidecar().path()));
    EXPECT_EQ(ZNNDSidecarFile::read(sidecar(), back), 1059);
    EXPECT_TRUE(back.photos.isEmpty());
    // Removing from no sidecar writes none.
    EXPECT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), QStringLiteral("IMG_0042.JPG"),
                                           [](ZNNDSidecarEntry &, bool &remove) { remove = true; }),
              0);
    EXPECT_FALSE(QFileInfo::exists(sidecar().path()));
    EXPECT_EQ(ZNNDSidecarFile::heldPathCount(), 0);
}

// --- Refused files.

QByteArray plist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// A well-formed sidecar with one photo whose entry body is given.
QByteArray withEntry(const QByteArray &entry)
{
    return plist("<dict><key>Format</key><integer>1</integer><key>Photos</key><dict>"
                 "<key>IMG_1.JPG</key>" + entry + "</dict></dict>");
}

QByteArray withEntryFields(const QByteArray &fields)
{
    return withEntry("<dict><key>GUID</key><string>G</string>" + fields + "</dict>");
}

struct BadFile {
    const char *name;
    QByteArray bytes;
};

TEST_F(SidecarFileTest, DamagedOrMistypedFilesAreRefusedAndLeftAlone)
{
    // The base form of the cases parses: each case breaks one thing.
    ZNNDSidecarContents good;
    ASSERT_EQ(ZNNDSidecarFile::parse(withEntryFields("<key>Settings</key><dict><key>k</key><dict/></dict>"
                                                     "<key>Metadata</key><dict><key>rating</key><integer>2</integer>"
                                                     "</dict><key>Modified</key><date>2024-01-02T03:04:05Z</date>"),
                                     good),
              0);
    ASSERT_EQ(good.photos.size(), 1);

    const QByteArray valid = ZNNDSidecarFile::serialize(shotContents());
    ASSERT_FALSE(valid.isEmpty());
    const BadFile cases[] = {
        {"empty file", QByteArray()},
        {"plain text", "IMG_1.JPG rating=5\n"},
        {"JSON", "{\"Format\": 1, \"Photos\": {}}"},
        {"binary junk", QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10)},
        {"truncated", valid.left(valid.size() / 2)},
        {"cut before the end tag", valid.left(valid.lastIndexOf("</plist>"))},
        {"two values", plist("<dict/><dict/>")},
        {"root is an array", plist("<array><dict/></array>")},
        {"format missing", plist("<dict><key>Photos</key><dict/></dict>")},
        {"format is a string", plist("<dict><key>Format</key><string>1</string><key>Photos</key><dict/></dict>")},
        {"format is a real", plist("<dict><key>Format</key><real>1</real><key>Photos</key><dict/></dict>")},
        {"format from a newer version",
         plist("<dict><key>Format</key><integer>2</integer><key>Photos</key><dict/></dict>")},
        {"photos missing", plist("<dict><key>Format</key><integer>1</integer></dict>")},
        {"photos is an array",
         plist("<dict><key>Format</key><integer>1</integer><key>Photos</key><array/></dict>")},
        {"entry is a string", withEntry("<string>G</string>")},
        {"GUID missing", withEntry("<dict><key>Settings</key><dict/></dict>")},
        {"GUID is an integer", withEntry("<dict><key>GUID</key><integer>7</integer></dict>")},
        {"modified is a string", withEntryFields("<key>Modified</key><string>yesterday</string>")},
        {"modified is a bad date", withEntryFields("<key>Modified</key><date>2024-13-45T99:00:00Z</date>")},
        {"settings is an array", withEntryFields("<key>Settings</key><array/>")},
        {"settings record is data", withEntryFields("<key>Settings</key><dict><key>k</key><data>AAEC</data></dict>")},
        {"settings key empty", withEntryFields("<key>Settings</key><dict><key></key><dict/></dict>")},
        {"settings record with bad base64",
         withEntryFields("<key>Settings</key><dict><key>k</key><dict><key>a</key><data>@@@</data></dict></dict>")},
        {"metadata is a string", withEntryFields("<key>Metadata</key><string>5 stars</string>")},
        {"rating is a string", withEntryFields("<key>Metadata</key><dict><key>rating</key><string>5</string></dict>")},
        {"rating out of range", withEntryFields("<key>Metadata</key><dict><key>rating</key><integer>99</integer></dict>")},
        {"keyword is a number",
         withEntryFields("<key>Metadata</key><dict><key>keywords</key><array><integer>1</integer></array></dict>")},
        {"photo name leads elsewhere",
         plist("<dict><key>Format</key><integer>1</integer><key>Photos</key><dict>"
               "<key>../../.bashrc</key><dict><key>GUID</key><string>G</string></dict></dict></dict>")},
        {"photo name is empty",
         plist("<dict><key>Format</key><integer>1</integer><key>Photos</key><dict>"
               "<key></key><dict><key>GUID</key><string>G</string></dict></dict></dict>")},
    };

    for (const BadFile &c : cases) {
        SCOPED_TRACE(c.name);
        ZNNDSidecarContents out = shotContents();
        EXPECT_EQ(ZNNDSidecarFile::parse(c.bytes, out), 1001);
        EXPECT_TRUE(out.photos.isEmpty());

        writeBytes(sidecar().path(), c.bytes);
        out = shotContents();
        EXPECT_EQ(ZNNDSidecarFile::read(sidecar(), out), 1001);
        EXPECT_TRUE(out.photos.isEmpty());
        EXPECT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), QStringLiteral("IMG_1.JPG"),
                                               [](ZNNDSidecarEntry &entry, bool &) { entry.guid = QStringLiteral("new"); }),
                  1001);
        EXPECT_EQ(fileBytes(sidecar().path()), c.bytes);
    }
}

TEST_F(SidecarFileTest, OversizedSpecialAndLinkedFilesAreRefusedWithoutReading)
{
    // Oversized: a valid sidecar padded (sparsely) past the cap.
    const QByteArray valid = ZNNDSidecarFile::serialize(shotContents());
    writeBytes(sidecar().path(), valid);
    {
        QFile f(sidecar().path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(ZNNDSidecarFile::kMaxSize + 1));
    }
    const QDateTime modifiedBefore = QFileInfo(sidecar().path()).lastModified();
    ZNNDSidecarContents out;
    EXPECT_EQ(ZNNDSidecarFile::read(sidecar(), out), 1001);
    EXPECT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), QStringLiteral("IMG_1.JPG"), [](ZNNDSidecarEntry &, bool &) {}),
              1001);
    EXPECT_EQ(QFileInfo(sidecar().path()).size(), ZNNDSidecarFile::kMaxSize + 1);
    EXPECT_EQ(QFileInfo(sidecar().path()).lastModified(), modifiedBefore);

    // Exactly at the cap a sidecar is still read.
    QByteArray atCap = valid;
    atCap.append(QByteArray(ZNNDSidecarFile::kMaxSize - valid.size(), '\n'));
    writeBytes(sidecar().path(), atCap);
    EXPECT_EQ(ZNNDSidecarFile::read(sidecar(), out), 0);
    EXPECT_EQ(out.photos.size(), 3);
    // One byte more is refused, valid as the file is.
    writeBytes(sidecar().path(), atCap + '\n');
    EXPECT_EQ(ZNNDSidecarFile::read(sidecar(), out), 1001);
    EXPECT_TRUE(out.photos.isEmpty());
    EXPECT_EQ(ZNNDSidecarFile::parse(atCap + '\n', out), 1001);

    // A pipe would block a reader for good.
    const QString fifo = file(QStringLiteral("IMG_2.corvel"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ZNNDSidecarFile::read(ZNQtPath(fifo), out), 1001);
    EXPECT_EQ(ZNNDSidecarFile::updateEntry(ZNQtPath(fifo), QStringLiteral("IMG_2.JPG"), [](ZNNDSidecarEntry &, bool &) {}),
              1001);

    // A sidecar that is a link to another file of the user's: neither read
    // nor written through, even when the target is a valid sidecar.
    const QString target = file(QStringLiteral("precious.corvel"));
    writeBytes(target, valid);
    const QString link = file(QStringLiteral("IMG_3.corvel"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(ZNNDSidecarFile::read(ZNQtPath(link), out), 1001);
    EXPECT_EQ(ZNNDSidecarFile::updateEntry(ZNQtPath(link), QStringLiteral("IMG_3.JPG"), [](ZNNDSidecarEntry &, bool &) {}),
              1001);
    EXPECT_EQ(ZNNDSidecarFile::write(ZNQtPath(link), shotContents()), 1001);
    EXPECT_EQ(fileBytes(target), valid);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ZNNDSidecarFile::heldPathCount(), 0);
}

TEST_F(SidecarFileTest, WritesThatCannotHappenReportAndKeepTheOldFile)
{
    // A folder that cannot be written: a path inside a file, and one in
    // the kernel's process folder (not writeable even by root).
    const QString plainFile = file(QStringLiteral("not-a-folder"));
    writeBytes(plainFile, "x");
    for (const QString &path : {plainFile + QStringLiteral("/IMG_1.corvel"), QStringLiteral("/proc/self/IMG_1.corvel")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(ZNNDSidecarFile::write(ZNQtPath(path), shotContents()), 1001);
        EXPECT_EQ(ZNNDSidecarFile::updateEntry(ZNQtPath(path), QStringLiteral("IMG_1.JPG"),
                                               [](ZNNDSidecarEntry &e, bool &) { e.guid = QStringLiteral("G"); }),
                  1001);
        EXPECT_FALSE(QFileInfo::exists(path));
    }

    // Contents no sidecar can hold are refused whole, not written in part.
    ASSERT_EQ(ZNNDSidecarFile::write(sidecar(), shotContents()), 0);
    const QByteArray before = fileBytes(sidecar().path());
    struct Refused {
        const char *name;
        std::function<void(ZNNDSidecarEntry &)> spoil;
    };
    const Refused refused[] = {
        {"a value no property list holds",
         [](ZNNDSidecarEntry &e) { e.settings["k"][QStringLiteral("p")] = QPoint(1, 2); }},
        {"a null value", [](ZNNDSidecarEntry &e) { e.settings["k"][QStringLiteral("p")] = QVariant(); }},
        {"a control character", [](ZNNDSidecarEntry &e) { e.guid = QStringLiteral("a\x01z"); }},
        {"an empty settings key", [](ZNNDSidecarEntry &e) { e.settings[""] = {}; }},
        {"a mistyped rating",
         [](ZNNDSidecarEntry &e) { e.metadata[QStringLiteral("rating")] = QStringLiteral("five"); }},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        ZNNDSidecarContents contents = shotContents();
        r.spoil(contents.photos[QStringLiteral("IMG_0042.JPG")]);
        EXPECT_TRUE(ZNNDSidecarFile::serialize(contents).isEmpty());
        EXPECT_EQ(ZNNDSidecarFile::write(sidecar(), contents), 1001);
        EXPECT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), QStringLiteral("IMG_0042.JPG"),
                                               [&](ZNNDSidecarEntry &e, bool &) { r.spoil(e); }),
                  1001);
        EXPECT_EQ(fileBytes(sidecar().path()), before);
    }

    // Bad arguments.
    const auto keep = [](ZNNDSidecarEntry &, bool &) {};
    EXPECT_EQ(ZNNDSidecarFile::updateEntry(ZNQtPath(), QStringLiteral("IMG_1.JPG"), keep), 1005);
    EXPECT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), QString(), keep), 1005);
    EXPECT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), QStringLiteral("IMG_1.JPG"), nullptr), 1005);
    EXPECT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), QStringLiteral("../IMG_1.JPG"), keep), 1001);
    EXPECT_EQ(fileBytes(sidecar().path()), before);
    EXPECT_EQ(ZNNDSidecarFile::heldPathCount(), 0);
}

// --- Writers on two threads.

TEST_F(SidecarFileTest, TwoThreadsUpdatingOneSidecarLoseNothing)
{
    // The second thread reaches the same file through a linked folder, as
    // a catalog may hold it under another path.
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("shot"))));
    ASSERT_TRUE(QFile::link(file(QStringLiteral("shot")), file(QStringLiteral("alias"))));
    const ZNQtPath direct(file(QStringLiteral("shot/IMG_7.corvel")));
    const ZNQtPath viaLink(file(QStringLiteral("alias/IMG_7.corvel")));
    constexpr int kUpdates = 200;

    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    auto writer = [&](const ZNQtPath &path, const QString &photo) {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < kUpdates; ++i) {
            const int result = ZNNDSidecarFile::updateEntry(path, photo, [&](ZNNDSidecarEntry &entry, bool &) {
                entry.guid = photo;
                entry.settings.insert("key" + QByteArray::number(i), {{QStringLiteral("step"), i}});
                entry.metadata[QStringLiteral("rating")] = i % 6;
            });
            if (result != 0)
                ++failures;
        }
    };
    std::thread raw(writer, direct, QStringLiteral("IMG_7.CR2"));
    std::thread jpeg(writer, viaLink, QStringLiteral("IMG_7.JPG"));
    go = true;
    raw.join();
    jpeg.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ZNNDSidecarFile::heldPathCount(), 0);

    ZNNDSidecarContents contents;
    ASSERT_EQ(ZNNDSidecarFile::read(direct, contents), 0);
    ASSERT_EQ(contents.photos.size(), 2);
    for (const QString &photo : {QStringLiteral("IMG_7.CR2"), QStringLiteral("IMG_7.JPG")}) {
        SCOPED_TRACE(photo.toStdString());
        const ZNNDSidecarEntry entry = contents.photos.value(photo);
        EXPECT_EQ(entry.guid, photo);
        ASSERT_EQ(entry.settings.size(), kUpdates);
        for (int i = 0; i < kUpdates; ++i)
            EXPECT_EQ(entry.settings.value("key" + QByteArray::number(i)).value(QStringLiteral("step")), i);
        EXPECT_EQ(entry.metadata.value(QStringLiteral("rating")), (kUpdates - 1) % 6);
    }
}

// --- A writer killed mid-write.

// Runs the child, which writes the large sidecar, and kills it: at a byte
// count (the child's file-size limit stops it inside the write, and the
// child then kills itself with SIGKILL), or from here after a delay.
// Returns the child's end status.
int killWriter(const std::function<void()> &write, qint64 cutAfterBytes, int delayMs)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::close(ready[0]);
        if (cutAfterBytes > 0) {
            struct sigaction action {};
            action.sa_handler = [](int) { ::raise(SIGKILL); };
            ::sigaction(SIGXFSZ, &action, nullptr);
            const rlimit limit{rlim_t(cutAfterBytes), rlim_t(cutAfterBytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const char c = 'w';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(4);
        write();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    pollfd pfd{ready[0], POLLIN, 0};
    if (::poll(&pfd, 1, 60000) == 1 && ::read(ready[0], &c, 1) == 1 && cutAfterBytes <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
    }
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(SidecarFileTest, WriterKilledMidWriteLeavesTheOldSidecar)
{
    const ZNNDSidecarContents old = shotContents();
    ASSERT_EQ(ZNNDSidecarFile::write(sidecar(), old), 0);
    const QByteArray oldBytes = fileBytes(sidecar().path());

    ZNNDSidecarContents big = old;
    QByteArray blob(8 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < blob.size(); ++i)
        blob[i] = char((i * 131) >> 3);
    big.photos[QStringLiteral("IMG_0042.CR2")].settings["com.corvel.develop.v12"][QStringLiteral("archive")] = blob;
    big.photos[QStringLiteral("IMG_0042.CR2")].guid = QStringLiteral("new");
    const qint64 newSize = ZNNDSidecarFile::serialize(big).size();
    ASSERT_GT(newSize, blob.size());

    struct Kill {
        const char *where;
        qint64 cutAfterBytes;   // 0: killed from outside after delayMs
        int delayMs;
    };
    const Kill kills[] = {
        {"after the first block", 4096, 0},
        {"half way", newSize / 2, 0},
        {"one byte short of the end", newSize - 1, 0},
        {"from outside, early", 0, 20},
        {"from outside, later", 0, 150},
    };
    for (const Kill &k : kills) {
        SCOPED_TRACE(k.where);
        // Killed from outside, the child keeps writing so that the kill
        // never comes after its last write, however fast the build.
        const int status = killWriter(
            [&] {
                for (int i = 0; i < (k.cutAfterBytes > 0 ? 1 : 1000); ++i)
                    ZNNDSidecarFile::write(sidecar(), big);
            },
            k.cutAfterBytes, k.delayMs);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with status " << status;

        // The sidecar is whole: the old one, or (killed from outside after
        // a write had finished) the new one.
        ZNNDSidecarContents read;
        ASSERT_EQ(ZNNDSidecarFile::read(sidecar(), read), 0);
        if (k.cutAfterBytes > 0 || read.photos.value(QStringLiteral("IMG_0042.CR2")).guid != QStringLiteral("new")) {
            EXPECT_EQ(fileBytes(sidecar().path()), oldBytes);
        } else {
            expectSameContents(read, big);
            ASSERT_EQ(ZNNDSidecarFile::write(sidecar(), old), 0);
        }
        // Later updates go on from the surviving file.
        ASSERT_EQ(ZNNDSidecarFile::updateEntry(sidecar(), QStringLiteral("IMG_0042.JPG"),
                                               [](ZNNDSidecarEntry &, bool &) {}),
                  0);
        ASSERT_EQ(ZNNDSidecarFile::write(sidecar(), old), 0);
    }
}

} // namespace
