#include "platform/document/ZNDocInProgress.h"

#include "platform/core/ZNProcess.h"
#include "platform/document/ZNDocImageReader.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QStringList recovered()
{
    QStringList paths;
    for (CFIndex i = 0; i < ZNDocGetLastCrashInProgressCount(); ++i) {
        const char *path = nullptr;
        EXPECT_TRUE(ZNDocGetLastCrashInProgress(i, &path));
        paths.append(QString::fromUtf8(path));
    }
    return paths;
}

// A reader thread that opens files and then waits, as a decoder does while
// it crashes.
class Reader {
public:
    explicit Reader(const QList<QByteArray> &open, const QList<QByteArray> &closed = {})
    {
        mThread = QThread::create([this, open, closed] {
            mThreadID = ZNProcessGetCurrentThreadID();
            for (const QByteArray &path : open)
                ZNDocBeginFileInProgress(path.constData());
            for (const QByteArray &path : closed)
                ZNDocEndFileInProgress(path.constData());
            mReady.release();
            mDone.acquire();
            for (const QByteArray &path : open)
                ZNDocEndFileInProgress(path.constData());
        });
        mThread->start();
        mReady.acquire();
    }
    ~Reader()
    {
        mDone.release();
        mThread->wait();
        delete mThread;
    }
    uint32_t threadID() const { return mThreadID; }

private:
    QThread *mThread = nullptr;
    std::atomic<uint32_t> mThreadID{0};
    QSemaphore mReady;
    QSemaphore mDone;
};

class ZNDocInProgress : public ::testing::Test {
protected:
    void TearDown() override { ZNDocStopInProgressPersistence(); }
    QTemporaryDir dir;
    QByteArray folder() const { return QFile::encodeName(dir.path()); }
};

} // namespace

TEST_F(ZNDocInProgress, CrashOfAReaderIsFoundAtTheNextStartOnce)
{
    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    EXPECT_EQ(ZNDocGetLastCrashInProgressCount(), 0) << "no record: the last run did not crash";
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);

    {
        const QByteArray photo = QString::fromUtf8("/photos/Ström/IMG_1.CR3").toUtf8();
        Reader crashing({photo, "/photos/IMG_2.jpg", "/photos/IMG_3.tif"}, {"/photos/IMG_2.jpg"});
        Reader bystander({"/photos/other.jpg"});
        ZNDocMarkCrashedThread(crashing.threadID());
    }
    ZNDocStopInProgressPersistence();

    // Next start: the files open on the crashing thread, and only those.
    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    EXPECT_EQ(recovered(), (QStringList{QString::fromUtf8("/photos/Ström/IMG_1.CR3"), QStringLiteral("/photos/IMG_3.tif")}));

    // Starting again clears the record, so the run after reports nothing.
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);
    ZNDocStopInProgressPersistence();
    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    EXPECT_EQ(ZNDocGetLastCrashInProgressCount(), 0);
}

TEST_F(ZNDocInProgress, NothingIsRecordedWhilePersistenceIsOff)
{
    {
        Reader before({"/photos/early.jpg"});
        ZNDocMarkCrashedThread(before.threadID());
    }
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);
    ZNDocStopInProgressPersistence();
    {
        Reader after({"/photos/late.jpg"});
        ZNDocMarkCrashedThread(after.threadID());
    }
    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    EXPECT_EQ(ZNDocGetLastCrashInProgressCount(), 0);
}

TEST_F(ZNDocInProgress, ArgumentsAndOutOfRangeReads)
{
    EXPECT_EQ(ZNDocRecoverLastCrashInProgress(nullptr), 1026);
    EXPECT_EQ(ZNDocStartInProgressPersistence(""), 1026);
    const char *path = "unchanged";
    EXPECT_FALSE(ZNDocGetLastCrashInProgress(0, &path));
    EXPECT_FALSE(ZNDocGetLastCrashInProgress(-1, &path));
    EXPECT_STREQ(path, "unchanged");

    // A folder that does not exist yet is made at start.
    const QByteArray nested = QFile::encodeName(dir.filePath(QStringLiteral("a/b")));
    EXPECT_EQ(ZNDocStartInProgressPersistence(nested), 0);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("a/b"))).exists());
}

TEST_F(ZNDocInProgress, EachBeginHoldsItsOwnSlotUntilItsEnd)
{
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);
    // Many more reads than slots, each ended: freed slots are taken again.
    for (int i = 0; i < 1000; ++i) {
        const QByteArray path = "/photos/pass/" + QByteArray::number(i) + ".jpg";
        ZNDocBeginFileInProgress(path.constData());
        ZNDocEndFileInProgress(path.constData());
    }
    // The same file open twice: one End leaves the outer read recorded.
    const uint32_t self = ZNProcessGetCurrentThreadID();
    ZNDocBeginFileInProgress("/photos/twice.jpg");
    ZNDocBeginFileInProgress("/photos/twice.jpg");
    ZNDocEndFileInProgress("/photos/twice.jpg");
    // A path longer than a slot is cut before a character that would not
    // fit whole, and its End still finds it.
    const QByteArray longPath = "/photos/" + QByteArray(1014, 'a') + QString::fromUtf8("ééé.jpg").toUtf8();
    ASSERT_GT(longPath.size(), 1024);
    ZNDocBeginFileInProgress(longPath.constData());
    ZNDocBeginFileInProgress("/photos/last.jpg");
    ZNDocEndFileInProgress("/photos/last.jpg");
    ZNDocMarkCrashedThread(self);
    ZNDocEndFileInProgress(longPath.constData());  // marked slots stay marked
    ZNDocEndFileInProgress("/photos/twice.jpg");
    ZNDocStopInProgressPersistence();

    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    const QStringList paths = recovered();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], QStringLiteral("/photos/twice.jpg"));
    const QByteArray cut = paths[1].toUtf8();
    EXPECT_EQ(cut, longPath.left(1022)) << "the first 'é' (bytes 1022-1023) does not fit whole before the NUL";
}

TEST_F(ZNDocInProgress, AFullRecordNeitherBlocksNorDisturbsTheHeldSlots)
{
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);
    const uint32_t self = ZNProcessGetCurrentThreadID();

    // A thread nests deeper than it keeps track of: the innermost Begins go
    // unrecorded, and their Ends do not free the outer reads.
    for (int i = 0; i < 40; ++i)
        ZNDocBeginFileInProgress(("/photos/deep/" + QByteArray::number(i)).constData());
    for (int i = 39; i >= 32; --i)
        ZNDocEndFileInProgress(("/photos/deep/" + QByteArray::number(i)).constData());

    // Seven more readers take the rest of the 256 slots.
    std::vector<std::unique_ptr<Reader>> readers;
    for (int r = 0; r < 7; ++r) {
        QList<QByteArray> open;
        for (int i = 0; i < 32; ++i)
            open.append("/photos/r" + QByteArray::number(r) + "/" + QByteArray::number(i));
        readers.push_back(std::make_unique<Reader>(open));
    }
    // Every slot is held: another read goes unrecorded at once.
    Reader late({"/photos/late.jpg"});
    ZNDocMarkCrashedThread(late.threadID());
    ZNDocMarkCrashedThread(self);
    for (int i = 31; i >= 0; --i)
        ZNDocEndFileInProgress(("/photos/deep/" + QByteArray::number(i)).constData());
    readers.clear();
    ZNDocStopInProgressPersistence();

    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    QStringList expected;
    for (int i = 0; i < 32; ++i)
        expected.append(QStringLiteral("/photos/deep/%1").arg(i));
    QStringList paths = recovered();
    paths.sort();
    expected.sort();
    EXPECT_EQ(paths, expected);
}

TEST_F(ZNDocInProgress, ARecordThatIsNotOneIsReportedAndReplaced)
{
    QFile old(dir.filePath(QStringLiteral("ZNDocCrashInProgress.log")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("/photos/IMG_1.CR3\n");
    old.close();
    EXPECT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 1002);
    EXPECT_EQ(ZNDocGetLastCrashInProgressCount(), 0);
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);
    ZNDocStopInProgressPersistence();
    EXPECT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
}

namespace {

std::atomic<bool> gChildMarks{false};

void childCrashHandler(int signal)
{
    if (gChildMarks)
        ZNDocMarkCrashedThread(ZNProcessGetCurrentThreadID());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The child: two threads read a file each; the first one aborts. Only
// async-signal-safe calls run after the abort, as in a real crash.
[[noreturn]] void crashingChild(const QByteArray &folder, bool crashHandlerMarks)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::alarm(20);  // a hung child fails the test instead of hanging it
    gChildMarks = crashHandlerMarks;
    std::signal(SIGABRT, childCrashHandler);
    if (ZNDocStartInProgressPersistence(folder.constData()) != 0)
        ::_exit(3);
    std::atomic<int> reading{0};
    std::thread second([&] {
        ZNDocBeginFileInProgress("/photos/B.jpg");
        ++reading;
        for (;;)
            ::pause();
    });
    std::thread first([&] {
        ZNDocBeginFileInProgress("/photos/A.CR3");
        ++reading;
        while (reading.load() < 2)
            std::this_thread::yield();
        std::abort();
    });
    first.join();
    ::_exit(4);
}

} // namespace

// The child is a fresh start of this test program (the threadsafe style of
// death tests): a fork of this process, which may already run other
// threads, could not safely start threads of its own. It learns the
// parent's folder from the environment.
TEST(ZNDocInProgressCrash, AChildThatAbortsWhileReadingIsFoundByTheNextRun)
{
    constexpr const char *kFolderVariable = "HD_TEST_CRASH_RECORD_FOLDER";
    std::optional<QTemporaryDir> dir;
    if (!qEnvironmentVariableIsSet(kFolderVariable)) {
        dir.emplace();
        qputenv(kFolderVariable, QFile::encodeName(dir->path()));
    }
    const QByteArray folder = qgetenv(kFolderVariable);
    struct Restore {
        std::string style = GTEST_FLAG_GET(death_test_style);
        bool parent;
        ~Restore()
        {
            GTEST_FLAG_SET(death_test_style, style);
            if (parent)
                qunsetenv("HD_TEST_CRASH_RECORD_FOLDER");
        }
    } restore{GTEST_FLAG_GET(death_test_style), dir.has_value()};
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    struct Case {
        const char *name;
        bool crashHandlerMarks;
        QStringList expected;
    };
    const Case cases[] = {
        {"the crash handler marks the aborting reader", true, {QStringLiteral("/photos/A.CR3")}},
        {"a death without the crash handler names nothing", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(crashingChild(folder, c.crashHandlerMarks), ::testing::KilledBySignal(SIGABRT), "");
        ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder.constData()), 0);
        EXPECT_EQ(recovered(), c.expected);
    }
}

namespace {

void markReadingThread(int, const char *)
{
    ZNDocMarkCrashedThread(ZNProcessGetCurrentThreadID());
}

// exiv2 warns about this truncated raw while the reader takes its preview
// out; a handler that marks the thread then stands in for a crash in the
// middle of decoding.
struct MarkOnExiv2Warning {
    MarkOnExiv2Warning()
    {
        ZNDocSetUpExiv2();
        Exiv2::LogMsg::setHandler(markReadingThread);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
    }
    ~MarkOnExiv2Warning()
    {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(Exiv2::LogMsg::defaultHandler);
    }
};

} // namespace

TEST_F(ZNDocInProgress, TheImageReaderHoldsTheFileOnlyWhileItDecodes)
{
    const QString raw = QStringLiteral(HD_TESTDATA_DIR "/raw/partial/canon_eos-1ds_mk3_head.cr2");
    const QString jpeg = dir.filePath(QStringLiteral("plain.jpg"));
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(Qt::gray);
    if (!QFile::exists(raw) || !pixels.save(jpeg, "JPEG"))
        GTEST_SKIP() << "no test raws";
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);
    QImage out;
    {
        const MarkOnExiv2Warning marking;
        EXPECT_EQ(ZNDocReadImage(raw, QSize(), out), 0);
    }
    // Read and done: marking the thread afterwards names nothing more.
    EXPECT_EQ(ZNDocReadImage(jpeg, QSize(), out), 0);
    ZNDocMarkCrashedThread(ZNProcessGetCurrentThreadID());
    ZNDocStopInProgressPersistence();

    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    EXPECT_EQ(recovered(), QStringList{raw});
}
