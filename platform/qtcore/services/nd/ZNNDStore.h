#pragma once

// The settings service's SQLite store: the photo settings by (photo GUID,
// settings key) with every field of their records, and per photo the time
// its settings last changed.
//
// One writer connection, used by one writer at a time, and a reader
// connection per thread (WAL journal, so readers never wait for the
// writer). Values reach SQL only through bound parameters. pause makes
// writers wait until resume, with the whole store checkpointed into its
// main file so that it can be copied meanwhile.

#include "platform/qtcore/services/ZNNDPresetWrapper.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

class ZNNDStore {
public:
    static const int kSchemaVersion;

    // Result codes: 1002 cannot open or write, 1082 damaged, 1084 newer
    // program's store.
    static constexpr int kErrCannotOpen = 1002;
    static constexpr int kErrDamaged = 1082;
    static constexpr int kErrTooNew = 1084;

    // A stored record with its key.
    using Entry = std::pair<QByteArray, ZNNDPresetWrapper *>;   // one reference each

    // Opens or makes the store file. A file that is no sound database is
    // moved aside (".damaged-<time>") and made anew; restored then tells.
    // readOnly opens an existing file only, with no writer.
    static int open(const QString &file, bool readOnly, std::shared_ptr<ZNNDStore> &out, bool *restored);
    // quick_check of a store file; sane false when missing or damaged.
    static int verify(const QString &file, bool &sane);

    ~ZNNDStore();
    ZNNDStore(const ZNNDStore &) = delete;
    ZNNDStore &operator=(const ZNNDStore &) = delete;

    const QString &file() const { return mFile; }

    // --- reads, on the calling thread's connection ---
    // out null when absent; not-loadable records come marked.
    int read(const QString &guid, const QByteArray &key, ZNNDPresetWrapper *&out);
    int readAll(const QString &guid, QList<Entry> &out);
    int keys(const QString &guid, QList<QByteArray> &out);
    // Milliseconds since 1970 UTC, 0 when never (or forgotten).
    int photoChanged(const QString &guid, qint64 &changedMs);

    // --- writes, each one transaction ---
    int put(const QString &guid, const QByteArray &key, const ZNNDPresetWrapper &record, qint64 nowMs);
    // removed receives the record that was there (null when none).
    int remove(const QString &guid, const QByteArray &key, qint64 nowMs, ZNNDPresetWrapper *&removed);
    int removeAll(const QString &guid, QList<Entry> &removed);
    // Replaces all of the photo's records by records, with the sidecar
    // entry's time as the change time; removed receives the keys that went.
    int replaceAll(const QString &guid, const QList<Entry> &records, qint64 sidecarMs, QList<QByteArray> &removed);
    int quarantine(const QString &guid, int &count);
    // Forgets every change time, so that every sidecar entry counts as newer.
    int clearChangeTimes();

    // For the store's other tables (ZNNDPresetStore): body runs on the
    // calling thread's reader connection, or inside one write transaction on
    // the writer connection (rolled back when body fails).
    int withReader(const std::function<int(sqlite3 *)> &body);
    int withWriter(const std::function<int(sqlite3 *)> &body);

    int pause();
    int resume();

    static void releaseEntries(QList<Entry> &entries);

private:
    struct Connection;
    class Statement;

    ZNNDStore() = default;
    int openWriter();
    Connection *reader();
    // Runs body in a transaction on the writer connection, waiting while
    // paused; rolled back when body fails.
    int write(const std::function<int(Connection &)> &body);

    QString mFile;
    bool mReadOnly = false;

    std::mutex mWriteMutex;
    std::condition_variable mResumed;
    bool mPaused = false;
    std::unique_ptr<Connection> mWriter;

    std::mutex mReadersMutex;
    std::unordered_map<std::thread::id, std::unique_ptr<Connection>> mReaders;
};
