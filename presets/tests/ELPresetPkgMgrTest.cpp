#include "presets/packages/ELPresetPkgMgr.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// ---------------------------------------------------------------------------
// A small ZIP writer for fixture packages.

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool deflate = true;
    uint16_t method = 0xffff;   // set to write a method number of choice
    bool corruptData = false;   // flip a byte of the stored data
    bool symlink = false;       // mark as a link in the Unix attributes
};

void put16(QByteArray &out, uint16_t value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray makeZip(const QList<ZipEntry> &entries)
{
    QByteArray archive;
    QByteArray directory;
    for (const ZipEntry &entry : entries) {
        const bool folder = entry.name.endsWith('/');
        const bool deflated = entry.deflate && !folder;
        QByteArray stored = deflated ? rawDeflate(entry.data) : entry.data;
        if (entry.corruptData && !stored.isEmpty())
            stored[stored.size() / 2] = char(stored.at(stored.size() / 2) ^ 0x5a);
        const uint16_t method = entry.method != 0xffff ? entry.method : (deflated ? 8 : 0);
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()),
                                            uInt(entry.data.size())));
        const uint32_t offset = uint32_t(archive.size());

        auto common = [&](QByteArray &out) {
            put16(out, 20);     // version needed
            put16(out, 0x0800); // UTF-8 names
            put16(out, method);
            put16(out, 0);      // time
            put16(out, 0x21);   // date
            put32(out, crc);
            put32(out, uint32_t(stored.size()));
            put32(out, uint32_t(entry.data.size()));
            put16(out, uint16_t(entry.name.size()));
            put16(out, 0);      // extra
        };
        put32(archive, 0x04034b50);
        common(archive);
        archive += entry.name;
        archive += stored;

        put32(directory, 0x02014b50);
        put16(directory, uint16_t((3 << 8) | 20)); // made on Unix
        common(directory);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        const uint32_t mode = entry.symlink ? 0120777 : (folder ? 040755 : 0100644);
        put32(directory, mode << 16);
        put32(directory, offset);
        directory += entry.name;
    }
    const uint32_t directoryOffset = uint32_t(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, uint16_t(entries.size()));
    put16(archive, uint16_t(entries.size()));
    put32(archive, uint32_t(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

// Preset contents large enough to span several read chunks.
QByteArray presetBytes(const QByteArray &seed)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < 200 * 1024; ++i)
        bytes += seed + QByteArray::number(i * 7919 % 1000003) + '\n';
    return bytes;
}

// ---------------------------------------------------------------------------

QString supportFile(CFStringRef productName, int type, const QString &category, const QString &name)
{
    CFStringRef cfCategory = category.isEmpty() ? nullptr : ZNCFStringCreateFromQString(category);
    CFStringRef cfName = ZNCFStringCreateFromQString(name);
    CFURLRef url = nullptr;
    ZNProductGetSupportFileUrlCopy(ZNProductGetProduct(productName, nullptr), 1, type, cfCategory, cfName, false, &url);
    const QString path = ZNQtPath::fromUrl(url).path();
    for (CFTypeRef value : {CFTypeRef(cfCategory), CFTypeRef(cfName), CFTypeRef(url)}) {
        if (value)
            CFRelease(value);
    }
    return path;
}

QString hushPreset(const QString &category, const QString &name)
{
    return supportFile(kZNProductHushline, kZNProductSupportPresets, category, name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray kGoodPreset = presetBytes("good preset ");

class ELPresetPkgMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mMgr->setProductName(ZNCFStringToQString(kZNProductHushline));
        mMgr->setPluginExtensionsProvider([] { return QStringList{QStringLiteral("CVHUSH")}; });
        mMgr->setShowLogHandler([this] { ++mShowLogCalls; });
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            mRequests.append(request);
            if (mOnRequest)
                mOnRequest(request);
            if (request.kind == VemoMessageBoxRequest::Question && request.standardButtons & QMessageBox::Yes)
                return int(mAnswers.isEmpty() ? QMessageBox::Yes : mAnswers.takeFirst());
            return request.defaultButton;
        });
        ZNLogCapture::start();
        ZNLogCapture::clear();
    }

    void TearDown() override
    {
        ZNLogCapture::stop();
        VemoMessageBox::setTestResponder(nullptr);
        mMgr->setShowLogHandler(nullptr);
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Corvel"))
            .removeRecursively();
    }

    QString package(const QString &fileName, const QList<ZipEntry> &entries)
    {
        const QString path = mDir.filePath(fileName);
        writeFile(path, makeZip(entries));
        return path;
    }

    // A package whose only content is one good preset, plus the extra entries.
    QString packageWithGoodPreset(const QString &fileName, const QList<ZipEntry> &extra)
    {
        QList<ZipEntry> entries{{"Pack/", {}}, {"Pack/Presets/Portraits/Good.cvhush", kGoodPreset}};
        entries += extra;
        return package(fileName, entries);
    }

    QStringList texts(VemoMessageBoxRequest::Kind kind) const
    {
        QStringList out;
        for (const VemoMessageBoxRequest &request : mRequests) {
            if (request.kind == kind)
                out.append(request.text);
        }
        return out;
    }

    bool logged(const QString &text) const
    {
        for (const QString &line : ZNLogCapture::lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    ELPresetPkgMgr *mMgr = ELPresetPkgMgr::sharedInstance();
    QTemporaryDir mDir;
    QList<VemoMessageBoxRequest> mRequests;
    QList<QMessageBox::StandardButton> mAnswers;
    std::function<void(VemoMessageBoxRequest &)> mOnRequest;
    int mShowLogCalls = 0;
};

} // namespace

TEST_F(ELPresetPkgMgrTest, ValidPackageInstallsEachKindWhereItsProductKeepsIt)
{
    const QByteArray border = "large border";
    const QByteArray smallBorder = "small border";
    const QByteArray texture = "effects texture";
    const QByteArray advisor = "advisor data";
    // Folder entries are listed for some folders and only implied for others.
    const QString path = package(QStringLiteral("Autumn Pack.znpreset"),
                                 {
                                     {"Pack/", {}},
                                     {"Pack/Presets/", {}},
                                     {"Pack/Presets/Portraits/", {}},
                                     {"Pack/Presets/Portraits/Soft.cvhush", kGoodPreset},
                                     {"Pack/Presets/Portraits/Plain.cvhush", "stored", false},
                                     {"Pack/Presets/Portraits/Notes.unknown", "no product takes this"},
                                     {"Pack/Borders/Frames/Large/a.png", border, false},
                                     {"Pack/Borders/Frames/Small/b.png", smallBorder},
                                     {"Pack/Global/Effects/Content/Textures/Grunge/t.jpg", texture},
                                     {"Pack/StyleAdvisor/model.bin", advisor},
                                 });
    // An older preset of the same name is replaced.
    writeFile(hushPreset("Portraits", "Soft.cvhush"), "older version");

    mMgr->installPresetPackages({path}, true);

    EXPECT_EQ(readFile(hushPreset("Portraits", "Soft.cvhush")), kGoodPreset);
    EXPECT_EQ(readFile(hushPreset("Portraits", "Plain.cvhush")), QByteArray("stored"));
    EXPECT_FALSE(QFile::exists(hushPreset("Portraits", "Notes.unknown")));
    EXPECT_EQ(readFile(supportFile(kZNProductHushline, kZNProductSupportBorders, "Frames", "a.png")), border);
    EXPECT_EQ(readFile(supportFile(kZNProductHushline, kZNProductSupportBordersSmall, "Frames", "b.png")),
              smallBorder);
    EXPECT_EQ(readFile(supportFile(kZNProductExactoEffects, kZNProductSupportTextures, "Grunge", "t.jpg")), texture);
    const QString advisorFile = QDir(supportFile(kZNProductHushline, kZNProductSupportExtras, QString(), QString()))
                                    .filePath(QStringLiteral("StyleAdvisor/model.bin"));
    EXPECT_EQ(readFile(advisorFile), advisor);

    // Asked first with the file's name; then the results, where the file no
    // product takes counts as installed and the style-advisor data does not.
    ASSERT_EQ(mRequests.size(), 2);
    EXPECT_EQ(mRequests.at(0).title, QStringLiteral("Install Preset Package"));
    EXPECT_TRUE(mRequests.at(0).text.contains(QStringLiteral("\"Autumn Pack.znpreset\"")));
    EXPECT_EQ(mRequests.at(1).text, QStringLiteral("The preset package \"Autumn Pack\" has installed 6 new "
                                                   "files.\n\nThere were no errors."));
    EXPECT_FALSE(mMgr->isInstalling());
}

TEST_F(ELPresetPkgMgrTest, FileThatCannotBePlacedCountsAsErrorAndOffersTheLog)
{
    // A folder where the preset should go makes its installation fail.
    QDir().mkpath(hushPreset("Portraits", "Good.cvhush"));
    const QString path =
        packageWithGoodPreset(QStringLiteral("Pack.znpreset"), {{"Pack/Presets/Portraits/Fine.cvhush", "fine"}});
    mOnRequest = [](VemoMessageBoxRequest &request) {
        if (request.text.contains(QStringLiteral("errors")))
            request.defaultButton = request.answerFor(QStringLiteral("Show Log"));
    };

    mMgr->installPresetPackages({path}, false);

    EXPECT_EQ(readFile(hushPreset("Portraits", "Fine.cvhush")), QByteArray("fine"));
    ASSERT_EQ(mRequests.size(), 1);
    EXPECT_EQ(mRequests.at(0).text, QStringLiteral("The preset package \"Pack\" has installed 1 new files.\n\n"
                                                   "There were 1 errors. Press the Show Log button to see the "
                                                   "errors."));
    EXPECT_EQ(mRequests.at(0).customButtons, (QStringList{QStringLiteral("Close"), QStringLiteral("Show Log")}));
    EXPECT_EQ(mShowLogCalls, 1);
    EXPECT_TRUE(logged(QStringLiteral("Install Failed - ")));
}

// Packages that are refused as a whole: a message says why and nothing is
// written, not even the good preset listed before the fault.
struct RefusedCase {
    const char *label;
    std::function<QByteArray()> bytes; // null: no file at all
    const char *reason;                // part of the message
};

class ELPresetPkgMgrRefusedTest : public ELPresetPkgMgrTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(ELPresetPkgMgrRefusedTest, RefusesAndInstallsNothing)
{
    const RefusedCase &c = GetParam();
    const QString existing = hushPreset("Portraits", "Kept.cvhush");
    writeFile(existing, "installed earlier");
    const QString path = mDir.filePath(QStringLiteral("Bad.znpreset"));
    if (c.bytes)
        writeFile(path, c.bytes());

    mMgr->installPresetPackages({path}, false);

    EXPECT_FALSE(QFile::exists(hushPreset("Portraits", "Good.cvhush")));
    EXPECT_EQ(readFile(existing), QByteArray("installed earlier"));
    const QStringList warnings = texts(VemoMessageBoxRequest::Warning);
    ASSERT_EQ(mRequests.size(), 1);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("The preset package \"Bad.znpreset\" could not be "
                                                           "installed: ")))
        << warnings.first().toStdString();
    EXPECT_TRUE(warnings.first().contains(QString::fromUtf8(c.reason))) << warnings.first().toStdString();
    EXPECT_TRUE(warnings.first().endsWith(QStringLiteral("Nothing was installed.")));
    // Nothing of the package is left behind in the working folder either.
    QDirIterator files(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        EXPECT_TRUE(file == existing) << file.toStdString();
    }
}

QByteArray goodThenCorrupt()
{
    return makeZip({{"Pack/", {}},
                    {"Pack/Presets/Portraits/Good.cvhush", kGoodPreset},
                    {"Pack/Presets/Portraits/Bad.cvhush", presetBytes("bad"), true, 0xffff, true}});
}

INSTANTIATE_TEST_SUITE_P(
    Broken, ELPresetPkgMgrRefusedTest,
    ::testing::Values(
        RefusedCase{"Missing", nullptr, "was not found"},
        RefusedCase{"NotAZip", [] { return QByteArray("just some text, not an archive"); }, "not a preset package"},
        RefusedCase{"Truncated", [] { return goodThenCorrupt().left(goodThenCorrupt().size() / 2); },
                    "not a preset package"},
        RefusedCase{"CorruptEntryAfterGoodOne", goodThenCorrupt, "damaged (\"Pack/Presets/Portraits/Bad.cvhush\""},
        RefusedCase{"UnknownCompression",
                    [] { return makeZip({{"Pack/", {}}, {"Pack/Presets/Portraits/Good.cvhush", "x", false, 12}}); },
                    "cannot read"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.label); });

// Entry names that could write outside the destination folders.
QByteArray withEntry(const QByteArray &name, bool symlink = false)
{
    return makeZip({{"Pack/", {}},
                    {"Pack/Presets/Portraits/Good.cvhush", kGoodPreset},
                    {name, "escaped", true, 0xffff, false, symlink}});
}

INSTANTIATE_TEST_SUITE_P(
    PathEscapes, ELPresetPkgMgrRefusedTest,
    ::testing::Values(
        RefusedCase{"ParentAtStart", [] { return withEntry("../evil.cvhush"); }, "\"../evil.cvhush\""},
        RefusedCase{"ParentInside", [] { return withEntry("Pack/Presets/../../../evil.cvhush"); },
                    "\"Pack/Presets/../../../evil.cvhush\""},
        RefusedCase{"ParentAsCategory", [] { return withEntry("Pack/Presets/../"); }, "\"Pack/Presets/../\""},
        RefusedCase{"Absolute", [] { return withEntry("/tmp/evil.cvhush"); }, "\"/tmp/evil.cvhush\""},
        RefusedCase{"BackSlashes", [] { return withEntry("Pack\\..\\..\\evil.cvhush"); }, "evil.cvhush"},
        RefusedCase{"DriveLetter", [] { return withEntry("C:/evil.cvhush"); }, "\"C:/evil.cvhush\""},
        RefusedCase{"CurrentFolder", [] { return withEntry("Pack/Presets/./Portraits/evil.cvhush"); },
                    "\"Pack/Presets/./Portraits/evil.cvhush\""},
        RefusedCase{"Link", [] { return withEntry("Pack/Presets/Portraits/link.cvhush", true); },
                    "\"Pack/Presets/Portraits/link.cvhush\""}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.label); });

TEST_F(ELPresetPkgMgrTest, DeclinedPackageInstallsNothingAndNextIsStillAsked)
{
    const QString first = packageWithGoodPreset(QStringLiteral("First.znpreset"), {});
    const QString second =
        package(QStringLiteral("Second.znpreset"), {{"Pack/", {}}, {"Pack/Presets/Portraits/Other.cvhush", "other"}});
    mAnswers = {QMessageBox::No, QMessageBox::Yes};

    mMgr->installPresetPackages({first, second}, true);

    EXPECT_FALSE(QFile::exists(hushPreset("Portraits", "Good.cvhush")));
    EXPECT_EQ(readFile(hushPreset("Portraits", "Other.cvhush")), QByteArray("other"));
    // Question, question, results of the second only.
    ASSERT_EQ(mRequests.size(), 3);
    EXPECT_TRUE(mRequests.at(0).text.contains(QStringLiteral("\"First.znpreset\"")));
    EXPECT_TRUE(mRequests.at(1).text.contains(QStringLiteral("\"Second.znpreset\"")));
    EXPECT_TRUE(mRequests.at(2).text.contains(QStringLiteral("\"Second\" has installed 1 new files")));
    for (const QString &line : ZNLogCapture::lines())
        EXPECT_FALSE(line.contains(QStringLiteral("Event")) || line.contains(QStringLiteral("refused")))
            << line.toStdString();
}

TEST_F(ELPresetPkgMgrTest, RequestWhileInstallingIsDropped)
{
    const QString first = packageWithGoodPreset(QStringLiteral("First.znpreset"), {});
    const QString second =
        package(QStringLiteral("Second.znpreset"), {{"Pack/", {}}, {"Pack/Presets/Portraits/Other.cvhush", "other"}});
    bool wasInstalling = false;
    bool asked = false;
    // The question runs inside the first batch, as a request over the local
    // server would.
    mOnRequest = [&](VemoMessageBoxRequest &request) {
        if (asked || request.kind != VemoMessageBoxRequest::Question || !(request.standardButtons & QMessageBox::Yes))
            return;
        asked = true;
        wasInstalling = mMgr->isInstalling();
        mMgr->installPresetPackages({second}, false);
    };

    mMgr->installPresetPackages({first}, true);

    EXPECT_TRUE(wasInstalling);
    EXPECT_TRUE(QFile::exists(hushPreset("Portraits", "Good.cvhush")));
    EXPECT_FALSE(QFile::exists(hushPreset("Portraits", "Other.cvhush")));
    EXPECT_EQ(mRequests.size(), 2); // the first package's question and results
    EXPECT_FALSE(mMgr->isInstalling());

    // Once the batch is over, requests are served again.
    mMgr->installPresetPackages({second}, false);
    EXPECT_TRUE(QFile::exists(hushPreset("Portraits", "Other.cvhush")));
}

TEST_F(ELPresetPkgMgrTest, LaterInstallsOnlyTheLastDroppedList)
{
    const QString first = packageWithGoodPreset(QStringLiteral("First.znpreset"), {});
    const QString second =
        package(QStringLiteral("Second.znpreset"), {{"Pack/", {}}, {"Pack/Presets/Portraits/Other.cvhush", "other"}});

    mMgr->installPackagesLater({ZNQtPath(first)});
    mMgr->installPackagesLater({ZNQtPath(second)});
    EXPECT_TRUE(mRequests.isEmpty());
    QEventLoop loop;
    QTimer::singleShot(700, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_FALSE(QFile::exists(hushPreset("Portraits", "Good.cvhush")));
    EXPECT_EQ(readFile(hushPreset("Portraits", "Other.cvhush")), QByteArray("other"));
    // Drops are always asked about.
    ASSERT_EQ(mRequests.size(), 2);
    EXPECT_TRUE(mRequests.at(0).text.contains(QStringLiteral("\"Second.znpreset\"")));
}
